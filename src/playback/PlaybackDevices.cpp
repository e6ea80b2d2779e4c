#include "playback/PlaybackDevices.h"

PlaybackDevices playbackDevices;
PlaybackLimits playbackLimits;
