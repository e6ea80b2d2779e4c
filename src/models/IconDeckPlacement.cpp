/*
 * Defines the icon deck's globals and, below them, the list that lets a test put their start
 * values back.
 */
#include "models/IconDeckPlacement.h"

#include "core/StartValues.h"

namespace {
const QSizeF startSize(800, 600);
} // namespace

Observable<QPointF> iconDeckPosition(QPointF(0, 0));
Observable<QSizeF> iconDeckSize(startSize);
Observable<IconDeckGeometry> iconDeckGeometry(
    IconDeckGeometry { QPointF(0, 0), startSize, 1.0, 1.0, QRectF() });
Observable<bool> iconDeckEnabled(false);
Observable<QColor> iconDeckColour { QColor(Qt::transparent) };
Observable<double> iconDeckOpacity(1.0);
std::optional<IconDeckGeometry> lastIconDeckGeometry;

namespace {

// Must stay below the globals it names: initialisation within one file runs from top to bottom.
const StartValues startValues { iconDeckPosition, iconDeckSize, iconDeckGeometry, iconDeckEnabled,
    iconDeckColour, iconDeckOpacity, lastIconDeckGeometry };

} // namespace

void resetIconDeckPlacementForTesting() { startValues.restore(); }
