// The heap's retention: pictures freed on worker threads leave no memory behind in their
// threads' arenas.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "core/FreedMemory.h"

#ifdef __GLIBC__

namespace {

// Where each block is shown to the world, so that the compiler keeps its allocation.
char *volatile lastBlock = nullptr;

// What all the arenas hold from the system, in use or free (blocks mapped on their own
// apart).
std::size_t arenaBytes() { return mallinfo2().arena; }

// Each of a few threads at once takes a block the size of a decoded cover picture, writes
// it and frees it: each thread has an arena of its own, as the picture decoders do.
void decodeOnWorkers(std::size_t bytes)
{
    constexpr int workers = 4;
    std::barrier allTaken(workers);
    std::vector<std::thread> threads;
    for (int n = 0; n < workers; ++n) {
        threads.emplace_back([&] {
            auto *block = static_cast<char *>(std::malloc(bytes));
            std::memset(block, 1, bytes);
            lastBlock = block;
            allTaken.arrive_and_wait();
            std::free(block);
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
}

} // namespace

// Left to itself glibc maps a large picture on its own, then, once it is freed, takes every
// smaller one from the thread's arena and keeps it there when freed.
TEST(FreedMemory, PicturesFreedOnWorkersLeaveTheirArenasAsTheyWere)
{
    boundHeapRetention();
    constexpr std::size_t frame = 1920u * 1080u * 4u; // a video frame
    constexpr std::size_t cover = 810u * 810u * 4u; // a cover fitted to the saver's box
    decodeOnWorkers(1024); // the workers' arenas made
    handBackFreedMemory();
    const std::size_t before = arenaBytes();
    decodeOnWorkers(frame);
    for (int title = 0; title < 5; ++title) {
        decodeOnWorkers(cover - title * 4096);
        handBackFreedMemory();
    }
    EXPECT_LT(arenaBytes(), before + cover / 2) << "the arenas grew from " << before;
}

#endif
