/*
 * Works out from the loaded skin's settings how the page of title strips is arranged, and
 * publishes the result in globals. The main pass settles strip order, songs per card and margins,
 * then the page size, then the deck's size and place, and only then rebuilds the page slots. Deck
 * state is shared by all the placing code here, so a later call overwrites what an earlier one
 * set; the reset to a display-sized deck belongs before the layout pass, not after it. Slot codes
 * and the strips' look are read from the skin on request.
 */
#include "skins/StripGridLayout.h"

#include "colors/NamedColors.h"
#include "core/Log.h"
#include "display/ScreenSetup.h"
#include "models/CardDeckPlacement.h"
#include "models/TitlePages.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinModels.h"

namespace {

const QString gridTag = QStringLiteral("STRIPGRID:\t");

// A gap the skin leaves out is no gap.
int gap(int value) { return std::max(value, 0); }

// Pairs a colour's name with its resolved value. An unset colour stays unset, so the look still
// shows that the skin gave none.
std::optional<NamedTitleColour> titleColour(const std::optional<NamedColor> &colour)
{
    if (!colour) {
        return std::nullopt;
    }
    return NamedTitleColour { colour->name, namedColorToColor(*colour) };
}

} // namespace

// Each column and row carries its gap, the last one included: 4 columns of strips 200 wide with a
// colspace of 10 make (200 + 10) * 4 = 840. A colspace of -1 counts as 0 and gives 800.
QSizeF stripGridDeckSize()
{
    const StripGridSettings &grid = stripGridSettings;
    if (grid.cols < 1 || grid.rows < 1 || titleStripWidth < 1 || titleStripHeight < 1) {
        return QSizeF(0, 0);
    }
    // In reals: a skin's sizes and gaps may each be as large as an int holds.
    return QSizeF((double(titleStripWidth) + gap(grid.colspace)) * grid.cols,
        (double(titleStripHeight) + gap(grid.rowspace)) * grid.rows);
}

void placeCardDeck(const QSizeF &size)
{
    const QRectF primary = userPrimaryRect.value();
    // On a 1920 x 1080 display a deck of 840 x 600 lands at (540, 240). A deck larger than the
    // display gets a negative offset and overhangs both sides equally.
    cardDeckOffset
        = QPointF((primary.width() - size.width()) / 2.0, (primary.height() - size.height()) / 2.0);
    cardDeckSize = size;
    cardDeckColour = QColor(Qt::transparent);
    cardDeckEnabled = true;
    // The toggle comes after offset, size and colour are stored, so the rebuild finds the new
    // values. Without a mounted deck only the globals change.
    if (cardDeckMounted) {
        setCardDeckEnabled(false);
        setCardDeckEnabled(true);
    }
}

void resetCardDeck()
{
    placeCardDeck(userPrimaryRect.value().size());
    cardDeckOffset = QPointF(0, 0);
    // placeCardDeck leaves the opacity alone, so without this line the 0.2 that layoutStripGrid
    // gives a mounted deck would carry over.
    cardDeckOpacity = 1.0;
    cardDeckColour = QColor(Qt::transparent);
    cardDeckEnabled = true;
}

QString selectorCodeForSlot(int slot)
{
    // These are the same two alphabets that layoutStripGrid hands to rebuildPageSlots.
    return selectorCodeForSlot(slot, selectorFirstKeys, selectorSecondKeys);
}

StripLook stripLookFromSkin()
{
    StripLook look;
    // Without addQuotes the look keeps its default quote, even if the skin names a symbol.
    if (titleStripsSettings.addQuotes) {
        look.quote = fontSettings.titleQuoteSymbol.value_or(QString());
    }
    look.focusColour = titleColour(fontFocusColor);
    look.videoColour = titleColour(titleStripsSettings.videoColor);
    look.titleColour = titleColour(fontSettings.titleFontColor);
    look.currentTitleColour = titleColour(currentTitleFontColor);
    return look;
}

void layoutStripGrid()
{
    const StripGridSettings &grid = stripGridSettings;
    logAtLevel(gridTag + QStringLiteral("Begin Layout."), 4);
    logAtLevel(5, [&] {
        return QStringList {
            gridTag + QStringLiteral("Using Title Card image:\t") + quoted(titleCardImage),
            gridTag + QStringLiteral("Title Cards will be organised as:\t")
                + QString::number(grid.cols) + QStringLiteral("\t columns by \t")
                + QString::number(grid.rows) + QStringLiteral("\trows."),
            gridTag + QStringLiteral("Title Card dimensions (unscaled):\t")
                + QString::number(titleStripWidth) + QStringLiteral(" x ")
                + QString::number(titleStripHeight),
        };
    });

    // Only the exact, case-sensitive text "Vertical" selects columns first; anything else, an
    // unset order included, means horizontal.
    stripOrdering
        = stripGridOrder == QStringLiteral("Vertical") ? QStringLiteral("V") : QStringLiteral("H");
    if (stripOrdering == QStringLiteral("V")) {
        logAtLevel(gridTag + QStringLiteral("(V)ertical card ordering - Draw ")
                + QString::number(grid.cols) + QStringLiteral(" columns of ")
                + QString::number(grid.rows) + QStringLiteral(" rows."),
            4);
    } else {
        logAtLevel(gridTag + QStringLiteral("(H)orizontal card ordering - Draw ")
                + QString::number(grid.rows) + QStringLiteral(" rows of ")
                + QString::number(grid.cols) + QStringLiteral(" columns."),
            4);
    }

    songsPerCard = songsPerCardFor(songsPerStrip);
    logAtLevel(songsPerCard == 2
            ? gridTag + QStringLiteral("DoubleStrip (two songs per card) layout mode selected.")
            : gridTag + QStringLiteral("SingleStrip (one song per card) layout mode selected."),
        4);

    const SkinScale scale = skinScale.value();
    titleMarginX = titleMargin * scale.across;
    artistMarginX = artistMargin * scale.down;
    titleMarginY = 0.0;
    artistMarginY = 0.0;
    logAtLevel(gridTag + QStringLiteral("Title card margins: \tX:") + realText(titleMarginX)
            + QStringLiteral(" \tY:") + realText(titleMarginY),
        4);
    logAtLevel(gridTag + QStringLiteral("Artist card margins:\tX:") + realText(artistMarginX)
            + QStringLiteral(" \tY:") + realText(artistMarginY),
        4);

    // Needs songsPerCard from above: 10 cards with two songs each give 20 titles. cardsPerPage is
    // only read here.
    titlesPerPage = cardsPerPage * songsPerCard;
    // The card area sums below are made in qint64 because a strip size plus its gap may exceed an
    // int.
    logAtLevel(5, [&] {
        return QStringList {
            gridTag + QStringLiteral("Display:\t") + QString::number(titlesPerPage)
                + QStringLiteral(" media titles."),
            gridTag + QStringLiteral("Total area size:\tX:") + realText(stripGridWidth)
                + QStringLiteral("\tY:") + realText(stripGridHeight),
            gridTag + QStringLiteral("Area start position:\tX:") + QString::number(grid.x)
                + QStringLiteral("\tY:") + QString::number(grid.y),
            gridTag + QStringLiteral("Card Column/Row area size: \tX:")
                + QString::number(qint64(titleStripWidth) + gap(grid.colspace))
                + QStringLiteral("\tY:")
                + QString::number(qint64(titleStripHeight) + gap(grid.rowspace)),
        };
    });

    // The deck's size first: the cards built for the new page take their margins from it.
    const QSizeF deckSize = stripGridDeckSize();
    // This also centres the deck and toggles a mounted one; the skin's own position is applied
    // just below.
    placeCardDeck(deckSize);
    cardDeckColour = QColor(Qt::transparent);
    cardDeckSize = deckSize;
    // A -1 in either coordinate drops the whole position: x = -1 with y = 50 gives (0, 0), not (0,
    // 50). Either way the centred offset from placeCardDeck is replaced.
    cardDeckOffset = grid.x == -1 || grid.y == -1 ? QPointF(0, 0) : QPointF(grid.x, grid.y);

    // Gets the same cardsPerPage and songsPerCard that titlesPerPage was computed from, so the
    // slots and the page size agree.
    rebuildPageSlots(
        cardsPerPage, songsPerCard, titleCardImage, selectorFirstKeys, selectorSecondKeys);
    logAtLevel(QStringLiteral("\n\n\t\t\t****** StripGrid Calculations Complete. ******\n"), 5);
    // Only a mounted deck is tinted; otherwise the transparent colour set above and the current
    // opacity stay.
    if (cardDeckMounted) {
        setCardDeckEnabled(true);
        cardDeckColour = QColor(Qt::black);
        cardDeckOpacity = 0.2;
    }
    logAtLevel(gridTag + QStringLiteral("End Layout."), 4);
}
