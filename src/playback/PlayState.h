#pragma once

#include <QString>

#include "core/Observable.h"

// The play state shared by the queue, the players and the audio controller. Idle means
// nothingPlaying, stopped, endTrack or ready.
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

// The kind of one player event.
enum class PlayerEventType {
    position,
    playlist,
    subtitle,
    playing,
    paused,
    stopped,
    completed,
    duration,
    volume,
    pitch,
    rate,
    buffering,
    error,
    buffer,
    idle,
};

QString playStateName(PlayState state);
QString playerEventTypeName(PlayerEventType kind);

// The play state of the jukebox.
extern Observable<PlayState> playState;
bool isIdle(PlayState state);
