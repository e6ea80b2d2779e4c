#pragma once

#include "core/Observable.h"

// Whether the file the track player is about to open is audio or video. The playback
// engine reads them; the library's GetMediaType sets them before each open.
extern Observable<bool> isAudioMedia;
extern Observable<bool> isVideoMedia;

void resetMediaKindFlagsForTesting();
