/*
 * Defines the shared canvas state of the skin and restores its starting values.
 */
#include "skins/SkinCanvas.h"

Observable<QSizeF> skinDesignSize(QSizeF(1600, 1200));
QString skinBackgroundPath;
bool wallpaperIsVideo = false;

void resetSkinCanvasForTesting()
{
    skinDesignSize.reset(QSizeF(1600, 1200));
    skinBackgroundPath.clear();
    wallpaperIsVideo = false;
}
