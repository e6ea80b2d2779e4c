#pragma once

// Restores every global of the playback engine to its start value (tests only): the queue,
// credits, modes, selector, messages, writers, the now-playing record, the play state.
void resetPlaybackEngineForTesting();

// Puts every global of this floor back to its start value (tests only): the engine's as
// above, the devices and limits, the audio controller's, the beat detector's and the
// visualizer processing's.
void resetPlaybackFloorForTesting();
