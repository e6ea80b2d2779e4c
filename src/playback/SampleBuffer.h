#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>

// Samples in a memory mapping of their own. A page is touched only when a sample is
// written to it, so nothing is zero-filled in advance; growing remaps the pages instead of
// copying them, and the unused tail is handed back to the system without a copy.
class SampleBuffer
{
public:
    SampleBuffer() = default;
    ~SampleBuffer();
    SampleBuffer(SampleBuffer &&other) noexcept;
    SampleBuffer &operator=(SampleBuffer &&other) noexcept;
    // Replaces the contents with a copy of samples.
    SampleBuffer &operator=(std::span<const std::int16_t> samples);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return m_capacity; }
    const std::int16_t *data() const { return m_data; }
    const std::int16_t *begin() const { return m_data; }
    const std::int16_t *end() const { return m_data + m_size; }
    std::int16_t operator[](std::size_t index) const { return m_data[index]; }

    // Room for at least count samples in all; false when the memory cannot be had.
    bool reserve(std::size_t count);
    // Writable room for count samples past the end, or nullptr when the memory cannot be
    // had. The samples count once commit is called.
    std::int16_t *appendSpace(std::size_t count);
    void commit(std::size_t count)
    {
        m_size += count;
        m_written.store(m_size, std::memory_order_relaxed);
    }
    // Maps the pages of the reserved room on a thread of its own, a little ahead of the
    // writer, so that the writer does not stop for page faults. The thread ends by itself
    // at the end of the room, or when the buffer grows, gives back slack or goes away.
    void mapAheadOfWriter();
    // Hands the whole pages past the end back to the system.
    void releaseSlack();

private:
    bool remap(std::size_t count);
    void mapPages(char *base, std::size_t mapped); // on the mapping thread
    void stopMapping();

    std::int16_t *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // samples the mapping holds
    std::thread m_mapper;
    std::atomic<bool> m_stopMapping { false };
    std::atomic<std::size_t> m_written { 0 }; // m_size, for the mapping thread
};
