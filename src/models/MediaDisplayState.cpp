/*
 * Holds the media display's shared state, which starts hidden, at opacity 0 and one by one in
 * size, with the list from which a test restores it.
 */
#include "models/MediaDisplayState.h"

#include "core/StartValues.h"

Observable<bool> mediaDisplayVisible(false);
Observable<double> mediaOpacity(0.0);
Observable<QPointF> mediaDisplayPosition;
Observable<QSizeF> mediaDisplaySize(QSizeF(1, 1));
Observable<QColor> mediaDisplayBackColor(QColor(0, 0, 0, 0));
Observable<bool> playerExpanded(false);

namespace {

const StartValues startValues { mediaDisplayVisible, mediaOpacity, mediaDisplayPosition,
    mediaDisplaySize, mediaDisplayBackColor, playerExpanded };

} // namespace

void resetMediaDisplayStateForTesting() { startValues.restore(); }
