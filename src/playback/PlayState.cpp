#include "playback/PlayState.h"

#include <array>

Observable<PlayState> playState(PlayState::nothingPlaying);

bool isIdle(PlayState state)
{
    return state == PlayState::nothingPlaying || state == PlayState::stopped
        || state == PlayState::endTrack || state == PlayState::ready;
}

QString playStateName(PlayState state)
{
    static const std::array<const char *, 12> names = {
        "nothingPlaying",
        "stopped",
        "paused",
        "playing",
        "scanForward",
        "scanReverse",
        "scanBuffering",
        "scanWaiting",
        "endTrack",
        "transitioning",
        "ready",
        "reconnecting",
    };
    return QString::fromLatin1(names.at(static_cast<size_t>(state)));
}

QString playerEventTypeName(PlayerEventType kind)
{
    static const std::array<const char *, 15> names = {
        "position",
        "playlist",
        "subtitle",
        "playing",
        "paused",
        "stopped",
        "completed",
        "duration",
        "volume",
        "pitch",
        "rate",
        "buffering",
        "error",
        "buffer",
        "idle",
    };
    return QString::fromLatin1(names.at(static_cast<size_t>(kind)));
}
