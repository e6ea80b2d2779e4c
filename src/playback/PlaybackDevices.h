#pragma once

class AudioController;
class PlayerControl;
class SystemVolume;

// The devices the playback engine drives. The start-up points them at the media players,
// the audio controller and the system volume; the tests at fakes. A device left null is
// skipped.
struct PlaybackDevices
{
    PlayerControl *trackPlayer = nullptr;
    PlayerControl *effectsPlayer = nullptr;
    AudioController *audio = nullptr;
    SystemVolume *systemVolume = nullptr;
};
extern PlaybackDevices playbackDevices;

// Waits and limits of the engine's own mends; the tests shorten them.
struct PlaybackLimits
{
    int failureRetryDelayMs = 1500; // after a track that cannot be played, then move on
    int maxConsecutiveFailures = 5; // tracks in a row that failed; then wait for the user
    int visualizerWaitMs = 5000; // the longest wait for the visualizer view
};
extern PlaybackLimits playbackLimits;

// No devices and the built-in limits again; for tests.
void resetPlaybackDevicesForTesting();
