#include "playback/PlaybackDevices.h"

#include "core/StartValues.h"

PlaybackDevices playbackDevices;
PlaybackLimits playbackLimits;

namespace {

const StartValues startValues { playbackDevices, playbackLimits };

} // namespace

void resetPlaybackDevicesForTesting() { startValues.restore(); }
