#include "playback/PlaybackModes.h"

#include "playback/Volume.h"
#include "settings/Settings.h"

bool shuffleMode = false;
bool popularMode = false;
bool queueExhausted = true;
Observable<PlayModes> playModes;

void publishPlayModes()
{
    playModes.set(
        PlayModes { shuffleMode, loopMode, radioMode, popularMode, freePlay, volumeMuted });
}

void resetPlaybackModesForTesting()
{
    shuffleMode = false;
    popularMode = false;
    queueExhausted = true;
    playModes.reset(PlayModes {});
}
