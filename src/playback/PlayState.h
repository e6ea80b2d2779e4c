#pragma once

#include "core/Observable.h"

enum class PlayState {
    nothingPlaying,
    stopped,
    paused,
    playing,
    scanForward,
    scanReverse,
    scanBuffering,
    scanWaiting,
    endTrack,
    transitioning,
    ready,
    reconnecting,
};

// The play state of the jukebox; idle means nothingPlaying, stopped, endTrack or ready.
extern Observable<PlayState> playState;
bool isIdle(PlayState state);
const char *playStateName(PlayState state);
