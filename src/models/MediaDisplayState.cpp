#include "models/MediaDisplayState.h"

Observable<bool> mediaDisplayVisible(false);
Observable<double> mediaOpacity(0.0);
Observable<QPointF> mediaDisplayPosition;
Observable<QSizeF> mediaDisplaySize(QSizeF(1, 1));
Observable<QColor> mediaDisplayBackColor(QColor(0, 0, 0, 0));
Observable<bool> playerExpanded(false);

void resetMediaDisplayStateForTesting()
{
    mediaDisplayVisible.reset(false);
    mediaOpacity.reset(0.0);
    mediaDisplayPosition.reset(QPointF());
    mediaDisplaySize.reset(QSizeF(1, 1));
    mediaDisplayBackColor.reset(QColor(0, 0, 0, 0));
    playerExpanded.reset(false);
}
