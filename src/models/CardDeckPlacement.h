#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "core/Observable.h"

// Where the card deck (the title strips' grid) stands, in design pixels of the skin. The
// skin layout writes these; the deck listens and places the grid at them times the skin
// scale.
extern Observable<QPointF> cardDeckOffset; // top-left corner
extern Observable<QSizeF> cardDeckSize;
extern Observable<bool> cardDeckEnabled; // false: the deck shows nothing
// Set by the layout steps; the deck does not paint them, a change only rebuilds it.
extern Observable<QColor> cardDeckColour;
extern Observable<double> cardDeckOpacity; // the home page's start-up sets 1.0
// Whether a card deck is on screen (the deck sets it while it exists).
extern bool cardDeckMounted;

void setCardDeckEnabled(bool enabled);

void resetCardDeckPlacementForTesting();
