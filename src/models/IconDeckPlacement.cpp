#include "models/IconDeckPlacement.h"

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

void resetIconDeckPlacementForTesting()
{
    iconDeckPosition.reset(QPointF(0, 0));
    iconDeckSize.reset(startSize);
    iconDeckGeometry.reset(IconDeckGeometry { QPointF(0, 0), startSize, 1.0, 1.0, QRectF() });
    iconDeckEnabled.reset(false);
    iconDeckColour.reset(QColor(Qt::transparent));
    iconDeckOpacity.reset(1.0);
    lastIconDeckGeometry.reset();
}
