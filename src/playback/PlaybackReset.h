#pragma once

// Restores every global of the playback engine to its start value (tests only): the queue,
// credits, modes, selector, messages, writers, the now-playing record, the play state.
void resetPlaybackEngineForTesting();
