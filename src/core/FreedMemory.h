#pragma once

// Hands back to the system the memory the heap holds free. A freed block stays resident in
// the arena it came from (malloc keeps one for each thread that allocated: the workers that
// decode pictures and video frames among them) until a block of its size is asked for
// there again; over hours of changing pictures that is tens of megabytes. With glibc,
// malloc_trim returns every free page of every arena; elsewhere this does nothing.
void handBackFreedMemory();
