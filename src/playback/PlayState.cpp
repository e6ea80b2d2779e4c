#include "playback/PlayState.h"

Observable<PlayState> playState(PlayState::nothingPlaying);

bool isIdle(PlayState state)
{
    return state == PlayState::nothingPlaying || state == PlayState::stopped
        || state == PlayState::endTrack || state == PlayState::ready;
}

const char *playStateName(PlayState state)
{
    switch (state) {
    case PlayState::nothingPlaying: return "nothingPlaying";
    case PlayState::stopped: return "stopped";
    case PlayState::paused: return "paused";
    case PlayState::playing: return "playing";
    case PlayState::scanForward: return "scanForward";
    case PlayState::scanReverse: return "scanReverse";
    case PlayState::scanBuffering: return "scanBuffering";
    case PlayState::scanWaiting: return "scanWaiting";
    case PlayState::endTrack: return "endTrack";
    case PlayState::transitioning: return "transitioning";
    case PlayState::ready: return "ready";
    case PlayState::reconnecting: return "reconnecting";
    }
    return "unknown";
}
