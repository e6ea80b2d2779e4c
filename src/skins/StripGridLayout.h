#pragma once

#include <QSizeF>
#include <QString>

#include "models/TitlePageFill.h"

// The title strips' layout for the loaded skin: the page size, the strip order, the
// records and codes of the page and where the card deck stands.

// Lays the strip grid out for the loaded skin (run by the skin layout right after
// resetCardDeck): strip order and titles a strip, titlesPerPage, new page records and
// codes, the deck's size and place.
void layoutStripGrid();

// Centres a deck of the given size (design pixels) on the user's primary display and
// shows it; an existing deck is switched off and on again, so it rebuilds.
void placeCardDeck(const QSizeF &size);
// The deck back to the size of the user's primary display at (0, 0), shown, no colour.
void resetCardDeck();

// The deck's size for the skin: (strip width + colspace) x cols by (strip height +
// rowspace) x rows; empty without a usable grid or strip size.
QSizeF stripGridDeckSize();

// The selection code of slot n in the skin's alphabets.
QString selectorCodeForSlot(int slot);

// The loaded skin's look of the titles: quote symbol and colours.
StripLook stripLookFromSkin();
