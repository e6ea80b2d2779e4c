#include "playback/PlaybackModes.h"

#include "core/StartValues.h"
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

namespace {

const StartValues startValues { shuffleMode, popularMode, queueExhausted, playModes };

} // namespace

void resetPlaybackModesForTesting() { startValues.restore(); }
