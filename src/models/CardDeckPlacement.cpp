#include "models/CardDeckPlacement.h"

Observable<QPointF> cardDeckOffset(QPointF(0, 0));
Observable<QSizeF> cardDeckSize(QSizeF(500, 500));
Observable<bool> cardDeckEnabled(true);
Observable<QColor> cardDeckColour { QColor(Qt::transparent) };
Observable<double> cardDeckOpacity(0.0);
bool cardDeckMounted = false;

void setCardDeckEnabled(bool enabled) { cardDeckEnabled.set(enabled); }

void resetCardDeckPlacementForTesting()
{
    cardDeckOffset.reset(QPointF(0, 0));
    cardDeckSize.reset(QSizeF(500, 500));
    cardDeckEnabled.reset(true);
    cardDeckColour.reset(QColor(Qt::transparent));
    cardDeckOpacity.reset(0.0);
}
