/*
 * Builds one card for each strip record, lays the cards out in columns and rows, and keeps a
 * throbbing border on the card under selectionPointer. A new strip layout rebuilds everything, a
 * pointer change only moves the focus, and a page turn wakes the border and restarts the
 * preparation of the neighbouring pages. Both rebuild and layoutCards end in followPointer, which
 * brings focus, border and preparation up to date. Cards hold raw pointers to the shared
 * resources, so they must go before the resources do.
 */
#include "screen/CardGrid.h"

#include "colors/NamedColors.h"
#include "models/CardDeckPlacement.h"
#include "models/TitlePages.h"
#include "screen/FocusAnimation.h"
#include "screen/FocusBorder.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinModels.h"

namespace {

QString familyFor(const QString &name) { return drawableFontFamily(name); }

QColor opaque(const std::optional<NamedColor> &colour, const QColor &fallback)
{
    return colour ? namedColorToColor(*colour) : fallback;
}

} // namespace

CardLook CardGrid::lookFromSkin()
{
    CardLook look;
    const bool twoTitles = songsPerCard == 2;
    look.stripImage = titleCardImage;
    look.titleStyle
        = { familyFor(fontSettings.titleFont), int(std::lround(fontSettings.titleFontSize)), 4, 3 };
    look.artistStyle = { familyFor(fontSettings.artistFont),
        int(std::lround(fontSettings.artistFontSize)), twoTitles ? 8 : 3, 2 };
    look.codeStyle = { familyFor(selectionNumberFont), int(std::lround(selectionNumberSize)),
        twoTitles ? 4 : 8, 0 };
    look.titleColour = opaque(fontSettings.titleFontColor, Qt::black);
    // The artist line follows the loaded skin's colour; one that does not resolve is black.
    look.artistColour = opaque(fontSettings.artistFontColor, Qt::black);
    look.codeColour = namedColorToColor(selectionNumberColor);
    // An alpha of 63 out of 255 draws the codes at about a quarter of full strength.
    look.codeColour.setAlpha(63);
    look.showCodes = selectionNumberDisplayed;

    const QSizeF design = skinDesignSize.value();
    const QSizeF deck = cardDeckSize.value();
    // The deck's share of the design canvas: a deck 960 wide on a canvas of 1920 gives 0.5, and a
    // title margin of 8 becomes 4. A canvas without a size gives 1.0 instead of a division by
    // zero.
    look.fx = design.width() > 0 ? deck.width() / design.width() : 1.0;
    look.fy = design.height() > 0 ? deck.height() / design.height() : 1.0;
    const double margin = std::max(titleStripsSettings.titleMargin, 0.0);
    look.titleMarginX = margin * look.fx;
    look.titleMarginY = margin * look.fy;
    look.artistMarginX = 0.0;
    look.artistMarginY = 0.0;
    return look;
}

CardGrid::CardGrid(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_animation = new FocusAnimation(focusBorderDuration, this);
    m_animation->run(FocusAnimation::Mode::backAndForth);
    m_listeners.follow(stripLayoutRevision, [this] { rebuild(); });
    m_listeners.follow(selectionPointer, [this] { followPointer(); });
    // A page turned: the border throbs again, and the pages beside the new one are
    // drawn ahead.
    m_listeners.follow(titleCardsRevision, [this] {
        m_animation->wake();
        prepareNeighbours();
    });
    rebuild();
}

// Leaving the cards to Qt's parent-child cleanup would be too late: m_resources, a member, is
// destroyed before the QWidget base deletes its children.
CardGrid::~CardGrid()
{
    // No change may reach the grid while its cards go.
    m_listeners.clear();
    m_preparer.setCards({});
    // The cards let go of the shared size groups before the resources go.
    for (TitleCard *card : m_cards) {
        delete card;
    }
    m_cards.clear();
}

void CardGrid::rebuild()
{
    // The preparer has to drop its card pointers before the cards are deleted.
    m_preparer.setCards({});
    for (TitleCard *card : m_cards) {
        delete card;
    }
    m_cards.clear();
    delete m_border;
    m_border = nullptr;
    m_focusedStrip = -1;
    // Replaced only now that the old cards are gone, since assigning the new object destroys the
    // one they pointed to.
    m_resources = std::make_unique<CardResources>();
    // An invalid size equals no real one, so if the grid has no area yet and layoutCards gives up,
    // the first proper resize event still lays out the cards.
    m_laidOutSize = QSize();

    m_columns = stripGridSettings.cols;
    m_rows = stripGridSettings.rows;
    m_animation->setPeriod(focusBorderDuration);

    const CardLook look = lookFromSkin();
    titleMarginX = look.titleMarginX;
    titleMarginY = look.titleMarginY;
    artistMarginX = look.artistMarginX;
    artistMarginY = look.artistMarginY;
    // All cards share this one constant look; a changed skin reaches them only through another
    // rebuild.
    auto shared = std::make_shared<const CardLook>(look);
    if (m_columns > 0 && m_rows > 0) {
        // The card count follows the strip records, not columns times rows. Cards are added in
        // strip order, so a card's index in m_cards equals its strip number, which followPointer
        // relies on.
        for (int strip = 0; strip < stripRecords.size(); ++strip) {
            TitleCard *card = songsPerCard == 2 ? static_cast<TitleCard *>(
                                  new DoubleTitleCard(strip, shared, m_resources.get(), this))
                                                : static_cast<TitleCard *>(new SingleTitleCard(
                                                    strip, shared, m_resources.get(), this));
            card->show();
            m_cards.push_back(card);
        }
    }
    QColor borderColour = focusColor ? namedColorToColor(*focusColor) : QColor(0x00, 0x00, 0xCD);
    m_border = new FocusBorder(focusStyle, m_animation, trackFocusBoxThickness, borderColour, this);
    m_border->setGeometry(rect());
    m_border->show();
    m_border->raise();
    // Comes before layoutCards, whose call to followPointer can restart the preparer, which then
    // needs the new cards.
    m_preparer.setCards(m_cards);
    layoutCards();
}

void CardGrid::prepareNeighbours()
{
    if (isVisible()) {
        m_preparer.restart();
    } else {
        m_preparer.stop();
    }
}

void CardGrid::layoutCards()
{
    if (m_border) {
        m_border->setGeometry(rect());
    }
    if (m_cards.empty() || m_columns < 1 || m_rows < 1 || width() <= 0 || height() <= 0) {
        // Even without a layout the focus flags and the border must match the pointer.
        followPointer();
        return;
    }
    const SkinScale scale = skinScale.value();
    m_spacing = QPointF(std::max(stripGridSettings.colspace, 0) * scale.across,
        std::max(stripGridSettings.rowspace, 0) * scale.down);
    const double width = double(this->width());
    const double height = double(this->height());
    // Every cell gives up one spacing, so a gap also follows the last column. With a width of
    // 1000, 2 columns and a spacing of 10, cards are 490 wide, start at 0 and 500, and the last
    // one ends at 990.
    m_cardSize = QSizeF(width / m_columns - m_spacing.x(), height / m_rows - m_spacing.y());
    m_laidOutSize = size();
    for (TitleCard *card : m_cards) {
        const GridCell cell = stripCell(card->strip(), stripOrdering, m_columns, m_rows);
        const double left = cell.column * (m_cardSize.width() + m_spacing.x());
        const double top = cell.row * (m_cardSize.height() + m_spacing.y());
        // Rounded by edges, so equal cards stay equal gaps apart.
        const QPoint topLeft(qRound(left), qRound(top));
        const QPoint bottomRight(
            qRound(left + m_cardSize.width()), qRound(top + m_cardSize.height()));
        card->setGeometry(
            QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y())));
    }
    // The border frames the focused card where it now stands.
    m_focusedStrip = -1;
    followPointer();
}

void CardGrid::followPointer()
{
    const int pointer = selectionPointer.value();
    const int perCard = std::max(songsPerCard, 1);
    int focusedStrip = -1;
    for (TitleCard *card : m_cards) {
        // The pointer counts titles across the strips. With two titles per card, strip 3 starts at
        // 6, so pointer 6 is its first side and pointer 7 its second.
        const int first = card->strip() * perCard;
        const bool sideA = first == pointer;
        const bool sideB = pointer == first + 1;
        if (card->focused(1) != sideA || card->focused(2) != (sideB && card->sides() == 2)) {
            card->setFocused(sideA, sideB);
        }
        // The check on sides matters for single cards: at pointer 5, strip 4 also matches first +
        // 1, but only strip 5 may take the border.
        if (sideA || (sideB && card->sides() == 2)) {
            focusedStrip = card->strip();
        }
    }
    if (!m_border) {
        return;
    }
    // Stays empty when no card holds the pointer or when the focused card has no area yet.
    std::optional<QRectF> area;
    if (focusedStrip >= 0 && focusedStrip < int(m_cards.size())) {
        TitleCard *card = m_cards[size_t(focusedStrip)];
        const int side = card->focused(2) ? 2 : 1;
        if (!card->geometry().isEmpty()) {
            // focusArea is relative to the card, while the border covers the whole grid, so the
            // card's position is added.
            area = card->focusArea(side).translated(card->pos());
        }
    }
    m_focusedStrip = focusedStrip;
    m_border->frame(area);
    m_animation->wake();
    // Has to follow frame, because it asks the border whether it is shown.
    updateTicking();
    // The focus colours the pages beside this one too.
    prepareNeighbours();
}

void CardGrid::updateTicking()
{
    // The animation counts as shown only while there is a visible border in a visible grid;
    // isVisible is also false when a parent is hidden.
    m_animation->setShown(m_border && m_border->shown() && isVisible());
}

void CardGrid::resizeEvent(QResizeEvent *)
{
    // A resize to the size already laid out needs no second pass.
    if (size() != m_laidOutSize) {
        layoutCards();
    }
}

void CardGrid::showEvent(QShowEvent *)
{
    updateTicking();
    prepareNeighbours();
}

void CardGrid::hideEvent(QHideEvent *)
{
    // The widget no longer counts as visible at this point, so the first call reports the
    // animation as not shown and the second stops the preparer.
    updateTicking();
    prepareNeighbours();
}
