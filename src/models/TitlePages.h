#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/Observable.h"

// The page model of the title strips: one page of the title list laid out as strips of one
// or two titles. Slot n of the page shows title firstTitleIndex + n; strip s holds slot
// s x songsPerCard (side A) and, with two titles a strip, slot s x 2 + 1 (side B). The
// skin layout sizes the page, the page filler writes the records and the notifiers, and
// the cards draw what they hold.

// Paging.
extern int titlesPerPage; // title slots on a page: cardsPerPage x songsPerCard
extern int pageCount; // pages needed for trackCount titles
extern int firstTitleIndex; // the title shown in slot 0
// The slot of the focused title, counted from firstTitleIndex; -1 until the loading
// screen hands over to the home page.
extern Observable<int> selectionPointer;

// Asks for the page to be filled again from the title list (after a library load or
// scan, a page move, a skin change). It raises titleCardsRevision; the screen listens
// and fills the page.
extern Observable<int> titleCardsRevision;
void refreshAllCards();

// The layout of the loaded skin.
extern int songsPerCard; // 1 or 2
extern QString stripOrdering; // "V": slots run down the columns; "H": along the rows
// Insets of the title and artist texts inside a card (screen pixels).
extern double titleMarginX;
extern double titleMarginY;
extern double artistMarginX;
extern double artistMarginY;

// One strip of the shown page.
struct StripRecord
{
    QString titles[2]
        = { QStringLiteral(" "), QStringLiteral(" ") }; // sides A and B, quotes included
    QString artists[2] = { QStringLiteral(" "), QStringLiteral(" ") }; // B's only when it differs
    // The title index each side shows: none past the last title, -1 when the colouring
    // found no title for it.
    std::optional<int> trackIndexA;
    std::optional<int> trackIndexB;
    QString image; // the strip background file
    std::optional<QColor> titleColourA;
    std::optional<QColor> titleColourB;
};
extern QList<StripRecord> stripRecords;

// The change-notifying texts of the page, rebuilt by every layout: one title text and
// one title colour a slot, one artist line a strip, and each slot's selection code.
// A card listens only to its own entries, so a change redraws only the card it shows on.
extern std::vector<std::shared_ptr<Observable<QString>>> titleSlotTexts;
extern std::vector<std::shared_ptr<Observable<QColor>>> titleSlotColours;
extern std::vector<std::shared_ptr<Observable<QString>>> stripArtistTexts;
extern QStringList slotCodes;
// Raised after every layout, once the records and notifiers above are new.
extern Observable<int> stripLayoutRevision;

// The slot of (strip, side), sides counted from 1.
int slotFor(int strip, int side);
// The strip of a slot and its side (1 or 2).
int stripOfSlot(int slot);
int sideOfSlot(int slot);

// Where strip s stands on a grid of the given columns and rows: "V" down the columns,
// anything else along the rows.
struct GridCell
{
    int column = 0;
    int row = 0;
    bool operator==(const GridCell &) const = default;
};
GridCell stripCell(int strip, const QString &ordering, int columns, int rows);

// The selection code printed on slot n: the first symbol by n / |second| and the second
// by n mod |second|, both wrapping (also below 0) after a level-1 warning. An empty
// alphabet gives the empty code.
QString selectorCodeForSlot(int slot, const QString &firstKeys, const QString &secondKeys);

// New records, notifiers and codes for a page of the given strips (the old notifiers are
// dropped); raises stripLayoutRevision. A page of no strips has no slots.
void rebuildPageSlots(int strips, int titlesPerStrip, const QString &stripImage,
    const QString &firstKeys, const QString &secondKeys);

void resetTitlePagesForTesting();
