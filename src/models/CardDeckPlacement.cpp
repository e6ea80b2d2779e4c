/*
 * Keeps the card deck's place and look in global observables and puts their first values back for
 * tests. startValues stands below them because globals of one file are initialised in order.
 */
#include "models/CardDeckPlacement.h"

#include "core/StartValues.h"

Observable<QPointF> cardDeckOffset(QPointF(0, 0));
Observable<QSizeF> cardDeckSize(QSizeF(500, 500));
Observable<bool> cardDeckEnabled(true);
Observable<QColor> cardDeckColour { QColor(Qt::transparent) };
Observable<double> cardDeckOpacity(0.0);
bool cardDeckMounted = false;

void setCardDeckEnabled(bool enabled) { cardDeckEnabled.set(enabled); }

namespace {

const StartValues startValues { cardDeckOffset, cardDeckSize, cardDeckEnabled, cardDeckColour,
    cardDeckOpacity };

} // namespace

void resetCardDeckPlacementForTesting() { startValues.restore(); }
