#include "playback/SampleBuffer.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t sampleBytes = sizeof(std::int16_t);
// Small pages on purpose: large ones (MADV_HUGEPAGE) map a five-minute track in a few
// milliseconds only where the kernel has them ready; where it must first assemble them,
// the same 53 MB took 160 to 190 ms against some 20 ms in small pages.
// The mapping thread maps a megabyte at a time and stays at most 8 MB (some 45 seconds
// of stereo audio) ahead of the writer.
constexpr std::size_t mapAheadChunk = std::size_t(1) << 20;
constexpr std::size_t mapAheadLead = std::size_t(8) << 20;

std::size_t pageSize()
{
    static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t roundToPages(std::size_t bytes)
{
    const std::size_t page = pageSize();
    return (bytes + page - 1) / page * page;
}

} // namespace

SampleBuffer::~SampleBuffer()
{
    stopMapping();
    if (m_data) {
        munmap(m_data, m_capacity * sampleBytes);
    }
}

SampleBuffer::SampleBuffer(SampleBuffer &&other) noexcept { *this = std::move(other); }

SampleBuffer &SampleBuffer::operator=(SampleBuffer &&other) noexcept
{
    if (this != &other) {
        stopMapping();
        other.stopMapping();
        if (m_data) {
            munmap(m_data, m_capacity * sampleBytes);
        }
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_written = m_size;
    }
    return *this;
}

SampleBuffer &SampleBuffer::operator=(std::span<const std::int16_t> samples)
{
    m_size = 0;
    if (std::int16_t *room = appendSpace(samples.size())) {
        std::copy(samples.begin(), samples.end(), room);
        commit(samples.size());
    }
    return *this;
}

bool SampleBuffer::reserve(std::size_t count) { return count <= m_capacity || remap(count); }

std::int16_t *SampleBuffer::appendSpace(std::size_t count)
{
    const std::size_t needed = m_size + count;
    if (needed > m_capacity) {
        // Growth remaps pages without copying them, and pages never written take no
        // memory, so growing by half again costs little and keeps remapping rare.
        if (!remap(std::max(needed, m_capacity + m_capacity / 2))) {
            return nullptr;
        }
    }
    return m_data + m_size;
}

bool SampleBuffer::remap(std::size_t count)
{
    stopMapping(); // the pages may move

    const std::size_t bytes = roundToPages(std::max<std::size_t>(count, 1) * sampleBytes);
    void *address = nullptr;
    if (!m_data) {
        address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    } else {
        address = mremap(m_data, m_capacity * sampleBytes, bytes, MREMAP_MAYMOVE);
    }
    if (address == MAP_FAILED) {
        return false;
    }
    m_data = static_cast<std::int16_t *>(address);
    m_capacity = bytes / sampleBytes;
    return true;
}

void SampleBuffer::releaseSlack()
{
    stopMapping();
    if (!m_data) {
        return;
    }
    const std::size_t used = roundToPages(std::max<std::size_t>(m_size, 1) * sampleBytes);
    const std::size_t mapped = m_capacity * sampleBytes;
    if (used >= mapped) {
        return;
    }
    // Shrinking a mapping keeps it in place.
    if (mremap(m_data, mapped, used, 0) != MAP_FAILED) {
        m_capacity = used / sampleBytes;
    }
}

void SampleBuffer::mapAheadOfWriter()
{
#ifdef MADV_POPULATE_WRITE
    stopMapping();
    if (m_capacity * sampleBytes < 2 * mapAheadChunk) {
        return; // a short buffer maps faster than a thread starts
    }
    m_stopMapping = false;
    m_written = m_size;
    char *const base = reinterpret_cast<char *>(m_data);
    const std::size_t mapped = m_capacity * sampleBytes;
    try {
        m_mapper = std::thread([this, base, mapped] { mapPages(base, mapped); });
    } catch (const std::system_error &) {
        // No thread to spare: the writer maps the pages itself as it goes.
    }
#endif
}

void SampleBuffer::mapPages(char *base, std::size_t mapped)
{
#ifdef MADV_POPULATE_WRITE
    for (std::size_t offset = 0; offset < mapped && !m_stopMapping; offset += mapAheadChunk) {
        // Never far ahead: a container that claims more playing time than it holds must
        // not cost memory for the time it does not hold.
        while (offset > m_written.load(std::memory_order_relaxed) * sampleBytes + mapAheadLead) {
            if (m_stopMapping) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Maps the pages without changing what they hold, so the writer may be at work on
        // the same pages. A kernel without this advice refuses it.
        if (madvise(base + offset, std::min(mapAheadChunk, mapped - offset), MADV_POPULATE_WRITE)
            != 0) {
            return;
        }
    }
#else
    (void)base;
    (void)mapped;
#endif
}

void SampleBuffer::stopMapping()
{
    if (m_mapper.joinable()) {
        m_stopMapping = true;
        m_mapper.join();
    }
}
