#pragma once

// Once at the start, before any other thread runs: large blocks (decoded pictures, text
// pictures, video frames) come straight from the system and go straight back to it when
// freed. glibc's own rule raises the size above which it does so to that of every large
// block freed, up to 32 MB, and with it the free space it keeps at the top of each arena
// to twice that: after the first cover picture of a few megabytes, each picture came from
// the arena of the worker thread that decoded it, and each of the program's thirty to fifty
// arenas (one for each thread that allocated: the picture decoders, the media players'
// threads) kept up to twice a picture's size resident, which malloc_trim does not hand back
// from the arenas of other threads than the first. Elsewhere this does nothing.
void boundHeapRetention();

// Hands back to the system the memory the heap holds free. A freed block stays resident in
// the arena it came from until a block of its size is asked for there again. With glibc,
// malloc_trim returns the free pages inside every arena and the top of the main one;
// elsewhere this does nothing.
void handBackFreedMemory();
