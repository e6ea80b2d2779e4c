#include "core/FreedMemory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Blocks this large or larger are mapped on their own. glibc starts at 128 KB; a little
// more keeps the text pictures of a line or two, made anew at every change of their text,
// in the heap.
constexpr int ownMappingBytes = 256 * 1024;

} // namespace

void boundHeapRetention()
{
#ifdef __GLIBC__
    // Setting the size fixes it: glibc no longer raises it, nor the trim threshold with it.
    mallopt(M_MMAP_THRESHOLD, ownMappingBytes);
#endif
}

void handBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
