#pragma once

// At every change of the title playing, the heap hands back the memory it holds free
// (handBackFreedMemory): each title brings new cover pictures, text pictures and video
// frames, made on the event loop, on the decoding workers and on the media players' own
// threads, and what the last title's freed would otherwise stay resident in their arenas.
void trimMemoryAtTitleChanges();
void stopTrimmingMemory();
