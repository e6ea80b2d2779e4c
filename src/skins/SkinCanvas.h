#pragma once

#include <QSizeF>
#include <QString>

#include "core/Observable.h"

// The skin's design canvas and background file, as the skin loader leaves them after each
// skin file is read. The wallpaper controller follows the design size.

// The size of the skin's design canvas: 1600 x 1200 until a skin is loaded, then the size
// of the skin's background picture or video.
extern Observable<QSizeF> skinDesignSize;
// Full path of the skin's background file; empty when the skin names none or it was not
// found.
extern QString skinBackgroundPath;
// Whether the background file is a video (its extension is a supported video extension).
extern bool wallpaperIsVideo;

void resetSkinCanvasForTesting();
