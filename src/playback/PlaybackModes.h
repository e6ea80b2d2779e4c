#pragma once

#include "core/Observable.h"

// The play modes. loopMode, radioMode and freePlay start from jukebox.ini (settings);
// shuffle and popular mode start off. Every button that flips one publishes playModes,
// which the screen follows.
extern bool shuffleMode;
extern bool popularMode; // display 2 shows the most-played titles instead of the queue
extern bool queueExhausted; // the last advance found nothing to play (true at start)

struct PlayModes
{
    bool shuffle = false;
    bool loop = false;
    bool radio = false;
    bool popular = false;
    bool freePlay = false;
    bool muted = false;

    bool operator==(const PlayModes &) const = default;
};
extern Observable<PlayModes> playModes;
void publishPlayModes();

void resetPlaybackModesForTesting();
