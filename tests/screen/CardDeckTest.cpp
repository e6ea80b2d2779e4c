// The card deck on screen: where it places the grid at the skin scale, the grid's cards by
// their pixels, the focus border on the focused title, the codes, and that a change
// repaints only the card it concerns.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "TestSupport.h"
#include "colors/NamedColors.h"
#include "core/Log.h"
#include "display/ScreenSetup.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/CardDeckPlacement.h"
#include "models/TitlePageFill.h"
#include "models/TitlePages.h"
#include "screen/Browsing.h"
#include "screen/CardDeck.h"
#include "screen/CardGrid.h"
#include "screen/FocusAnimation.h"
#include "screen/FocusBorder.h"
#include "screen/TapGesture.h"
#include "screen/TitleCard.h"
#include "screen/TitlePageRefresh.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinModels.h"
#include "skins/StripGridLayout.h"

namespace {

const QColor stripGreen(0x20, 0xC0, 0x40);
const QColor backdrop(0x10, 0x10, 0x10);

class CardDeckTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        screenSaverReady.reset(false);
        ensureColorRegistry();
        userPrimaryRect.reset(QRectF(0, 0, 1920, 1080));
        skinDesignSize.reset(QSizeF(1920, 1080));
        selectorFirstKeys = QStringLiteral("ABCD");
        selectorSecondKeys = QStringLiteral("12345678");
        fontSettings.titleFont = QStringLiteral("DejaVu Sans");
        fontSettings.titleFontSize = 20;
        fontSettings.titleFontColor = lookupColor(QStringLiteral("White"));
        fontSettings.artistFont = QStringLiteral("DejaVu Sans");
        fontSettings.artistFontSize = 16;
        fontSettings.artistFontColor = lookupColor(QStringLiteral("Yellow"));
        selectionNumberDisplayed = false;
        trackFocusBoxThickness = -1;
        QImage strip(40, 20, QImage::Format_RGB32);
        strip.fill(stripGreen);
        ASSERT_TRUE(strip.save(path("strip.png")));
        titleCardImage = path("strip.png");
    }
    void TearDown() override
    {
        m_window.reset();
        userPrimaryRect.reset(QRectF());
        AppFolderTest::TearDown();
    }

    // A skin's grid, laid out as the skin layout does.
    void layOut(int cols, int rows, int width, int height, int colspace, int rowspace,
        const QString &perStrip, const QString &order = QStringLiteral("Vertical"), int x = 100,
        int y = 50)
    {
        stripGridSettings = StripGridSettings { x, y, rows, cols, rowspace, colspace, order };
        stripGridRows = rows;
        stripGridColumns = cols;
        stripGridOrder = order;
        cardsPerPage = rows * cols;
        titleStripWidth = width;
        titleStripHeight = height;
        songsPerStrip = perStrip;
        resetCardDeck();
        layoutStripGrid();
    }
    CardDeck &showDeck(const QSize &size = QSize(1600, 900))
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        m_window->setAutoFillBackground(true);
        QPalette palette = m_window->palette();
        palette.setColor(QPalette::Window, backdrop);
        m_window->setPalette(palette);
        m_deck = new CardDeck(m_window.get());
        m_deck->setGeometry(m_window->rect());
        m_window->show();
        QCoreApplication::processEvents();
        return *m_deck;
    }
    QImage rendered() const
    {
        QImage image(m_window->size(), QImage::Format_RGB32);
        image.fill(backdrop);
        m_window->render(&image);
        return image;
    }
    // Titles "Title n" by "Artist n / 2" (two titles of a strip share an artist).
    static void fill(int count)
    {
        PageTitleSource titles;
        titles.count = count;
        titles.at = [](int index) {
            return PageTitle { QStringLiteral("Title %1").arg(index),
                QStringLiteral("Artist %1").arg(index / 2), index + 1, 1 };
        };
        fillPage(titles, StripLook());
    }

    std::unique_ptr<QWidget> m_window;
    CardDeck *m_deck = nullptr;
};

TEST_F(CardDeckTest, TheGridStandsAtTheDeckRectangleTimesTheSkinScale)
{
    openLog(5);
    layOut(4, 2, 200, 100, 10, 20, "1");
    cardDeckOffset = QPointF(100, 50);
    cardDeckSize = QSizeF(800, 400);
    skinScale = SkinScale { 1.5, 2.0 };
    CardDeck &deck = showDeck();
    EXPECT_EQ(deck.grid()->geometry(), QRect(150, 100, 1200, 800));
    EXPECT_TRUE(deck.grid()->isVisible());
    EXPECT_TRUE(logText().contains("[CARDDECK]: 🗃️🏗️ (Scaled):   "));
    // Only the grid's rectangle takes input; the rest of the deck lets it through.
    EXPECT_EQ(deck.mask(), QRegion(150, 100, 1200, 800));

    cardDeckEnabled = false;
    EXPECT_FALSE(deck.grid()->isVisible());
    EXPECT_TRUE(logText().contains("[CARDDECK]: 🗃️ 💢 Hidden or not ready"));
    cardDeckEnabled = true;
    EXPECT_TRUE(deck.grid()->isVisible());
    cardDeckSize = QSizeF(0, 0);
    EXPECT_FALSE(deck.grid()->isVisible());
    cardDeckSize = QSizeF(800, 400);
    screenSaverReady = true;
    EXPECT_FALSE(deck.grid()->isVisible()); // offstage while a saver shows
    screenSaverReady = false;
    EXPECT_TRUE(deck.grid()->isVisible());
}

TEST_F(CardDeckTest, CardsFlowDownTheColumnsAtANonUnitScale)
{
    // 4 columns by 2 rows of 200 x 100 strips, 10 between columns, 20 between rows: a deck
    // of 840 x 240 design pixels at (100, 50), drawn at 1.5 across and 2 down.
    skinScale.reset(SkinScale { 1.5, 2.0 });
    layOut(4, 2, 200, 100, 10, 20, "1");
    EXPECT_EQ(cardDeckSize.value(), QSizeF(840, 240));
    EXPECT_EQ(cardDeckOffset.value(), QPointF(100, 50));
    CardDeck &deck = showDeck(QSize(1600, 700));
    CardGrid *grid = deck.grid();
    ASSERT_EQ(grid->cards().size(), 8u);
    EXPECT_EQ(grid->geometry(), QRect(150, 100, 1260, 480));
    EXPECT_EQ(grid->cardSize(), QSizeF(300, 200));
    // "V": strip 3 is the second of the second column.
    EXPECT_EQ(grid->cards().at(3)->geometry(), QRect(315, 240, 300, 200));

    const QImage image = rendered();
    const auto pixel = [&image](int x, int y) { return image.pixelColor(x, y); };
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 2; ++row) {
            const int left = 150 + column * 315;
            const int top = 100 + row * 240;
            SCOPED_TRACE(QStringLiteral("card at %1,%2").arg(column).arg(row).toStdString());
            EXPECT_EQ(pixel(left + 1, top + 1), stripGreen);
            EXPECT_EQ(pixel(left + 298, top + 198), stripGreen);
            EXPECT_EQ(pixel(left + 150, top + 100), stripGreen);
            // The gaps: 15 pixels right of a card, 40 below it.
            EXPECT_EQ(pixel(left + 307, top + 100), backdrop);
            EXPECT_EQ(pixel(left + 150, top + 220), backdrop);
        }
    }
    EXPECT_EQ(pixel(149, 101), backdrop); // nothing outside the grid
    EXPECT_EQ(pixel(1411, 101), backdrop);
}

TEST_F(CardDeckTest, CardsFlowAlongTheRowsForAnyOtherOrder)
{
    layOut(3, 2, 200, 100, 0, 0, "1", QStringLiteral("vertical"));
    CardDeck &deck = showDeck();
    EXPECT_EQ(stripOrdering, QString("H"));
    EXPECT_EQ(deck.grid()->cards().at(3)->geometry(), QRect(0, 100, 200, 100));
    EXPECT_EQ(deck.grid()->cards().at(2)->geometry(), QRect(400, 0, 200, 100));
}

TEST_F(CardDeckTest, OnlyTheFocusedSideIsFramed)
{
    // Two titles a strip, the pointer at 5: side B of strip 2.
    trackFocusBoxThickness = 4;
    focusStyle = BorderStyleType::solid;
    focusColor = lookupColor(QStringLiteral("Red"));
    layOut(2, 2, 300, 120, 20, 20, "double");
    fill(8);
    selectionPointer = 5;
    CardDeck &deck = showDeck();
    CardGrid *grid = deck.grid();
    TitleCard *card = grid->cards().at(2);
    EXPECT_TRUE(card->focused(2));
    EXPECT_FALSE(card->focused(1));
    for (TitleCard *other : grid->cards()) {
        if (other != card) {
            EXPECT_FALSE(other->focused(1) || other->focused(2)) << other->strip();
        }
    }
    const QRectF framed = card->focusArea(2).translated(card->pos());
    ASSERT_TRUE(grid->focusBorder()->framedArea().has_value());
    EXPECT_EQ(*grid->focusBorder()->framedArea(), framed);

    const QImage image = rendered();
    const QPointF origin = grid->pos();
    const auto pixel = [&](double x, double y) {
        return image.pixelColor(QPointF(origin + QPointF(x, y)).toPoint());
    };
    const QColor red = namedColorToColor(*focusColor);
    EXPECT_EQ(pixel(framed.center().x(), framed.top()), red);
    EXPECT_EQ(pixel(framed.center().x(), framed.bottom() - 1), red);
    EXPECT_EQ(pixel(framed.left(), framed.center().y()), red);
    // Side A's area of the same strip has no frame.
    const QRectF sideA = card->focusArea(1).translated(card->pos());
    EXPECT_NE(pixel(sideA.center().x(), sideA.top()), red);

    // The frame follows the pointer.
    selectionPointer = 0;
    EXPECT_TRUE(grid->cards().at(0)->focused(1));
    EXPECT_FALSE(card->focused(2));
    EXPECT_EQ(*grid->focusBorder()->framedArea(),
        grid->cards().at(0)->focusArea(1).translated(grid->cards().at(0)->pos()));
}

TEST_F(CardDeckTest, CodesAreDrawnOnlyWhenTheSettingsAskForThem)
{
    selectionNumberColor = lookupColor(QStringLiteral("White")).value();
    selectionNumberSize = 20;
    layOut(2, 1, 300, 120, 0, 0, "1");
    showDeck();
    const QImage without = rendered();
    m_window.reset();
    selectionNumberDisplayed = true; // the new deck's cards draw the codes
    showDeck();
    const QImage with = rendered();
    // The codes sit at the top left of each title; nothing else differs.
    const QRect grid = m_deck->grid()->geometry();
    int changedInCode = 0;
    int changedElsewhere = 0;
    for (int y = grid.top(); y <= grid.bottom(); ++y) {
        for (int x = grid.left(); x <= grid.right(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                const int local = (x - grid.left()) % 300;
                (local < 80 && y - grid.top() < 60 ? changedInCode : changedElsewhere) += 1;
            }
        }
    }
    EXPECT_GT(changedInCode, 20);
    EXPECT_EQ(changedElsewhere, 0);
    EXPECT_EQ(slotCodes, QStringList({ "A1", "A2" }));
}

// However a title wraps, it keeps off its code: the code's column at the left of the
// title's box is the code's alone, on one-title and two-title strips alike.
TEST_F(CardDeckTest, ATitleNeverCoversItsSelectionCode)
{
    selectionNumberColor = lookupColor(QStringLiteral("White")).value();
    selectionNumberSize = 24;
    const auto fillWith = [](const QString &title) {
        PageTitleSource titles;
        titles.count = 2;
        titles.at = [title](int index) {
            return PageTitle { title, QStringLiteral("Artist"), index + 1, 1 };
        };
        fillPage(titles, StripLook());
    };
    // The pixels that differ clearly between two pictures (not the faint rim of the code's
    // shadow), as their range of columns.
    const auto inkColumns = [](const QImage &a, const QImage &b, const QRect &area) {
        int left = area.right() + 1;
        int right = area.left() - 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                        + std::abs(qBlue(p) - qBlue(q))
                    > 48) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair { left, right };
    };
    for (const QString &perStrip : { QString("1"), QString("2") }) {
        SCOPED_TRACE(perStrip.toStdString());
        layOut(1, 1, 360, 160, 0, 0, perStrip);
        selectionNumberDisplayed = true;
        fillWith(QString());
        showDeck();
        const QImage codesOnly = rendered();
        m_window.reset();
        selectionNumberDisplayed = false;
        showDeck();
        const QImage nothing = rendered();
        m_window.reset();
        selectionNumberDisplayed = true;
        fillWith(QStringLiteral("Wwww Wwww Wwww Wwww Wwww Wwww Wwww Wwww"));
        showDeck();
        const QImage withTitle = rendered();
        // The upper half of the first strip: side A's title and code (or the only ones).
        const QRect grid = m_deck->grid()->geometry();
        const QRect upper(grid.left(), grid.top(), 360, perStrip == "1" ? 80 : 53);
        const auto [codeLeft, codeRight] = inkColumns(codesOnly, nothing, upper);
        const auto [titleLeft, titleRight] = inkColumns(withTitle, codesOnly, upper);
        ASSERT_LE(codeLeft, codeRight) << "no code drawn";
        ASSERT_LE(titleLeft, titleRight) << "no title drawn";
        EXPECT_GT(codeLeft, grid.left()); // a gap in from the strip's edge
        EXPECT_GT(titleLeft, codeRight + 2); // and a gap between the code and the title
        m_window.reset();
    }
}

class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched);
        }
        return false;
    }
    QSet<QObject *> painted;
};

TEST_F(CardDeckTest, AChangeRepaintsOnlyTheCardsItConcerns)
{
    trackFocusBoxThickness = 3;
    focusStyle = BorderStyleType::throb;
    layOut(4, 4, 200, 80, 20, 20, "double");
    fill(40);
    selectionPointer = 0;
    CardDeck &deck = showDeck();
    CardGrid *grid = deck.grid();
    QCoreApplication::processEvents();
    PaintCounter counter;
    for (TitleCard *card : grid->cards()) {
        card->installEventFilter(&counter);
    }
    // Paints everything asked for (the window system may deliver the request a little later).
    const auto flush = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };
    flush();
    counter.painted.clear();

    // One title changes: its card repaints, no other (but the focused one, whose frame
    // animates meanwhile).
    TitleCard *focused = grid->cards().at(0);
    titleSlotTexts.at(9)->set(QStringLiteral("Another title"));
    flush();
    counter.painted.remove(focused);
    EXPECT_EQ(counter.painted, QSet<QObject *>({ grid->cards().at(4) }));
    EXPECT_EQ(grid->cards().at(4)->titleText(2), QString("Another title"));

    // The focus moves within the page: the two cards and the frame between them.
    counter.painted.clear();
    selectionPointer = 9;
    flush();
    EXPECT_EQ(counter.painted, QSet<QObject *>({ focused, grid->cards().at(4) }));

    // The animation ticks: only what lies under the frame repaints.
    counter.painted.clear();
    FocusAnimation *animation = grid->focusAnimation();
    for (int frame = 1; frame <= 10; ++frame) {
        animation->advanceTo(frame * 16);
        flush();
    }
    EXPECT_EQ(counter.painted, QSet<QObject *>({ grid->cards().at(4) }));

    // A static style does not repaint at all on ticks.
    focusStyle = BorderStyleType::solid;
    stripLayoutRevision = stripLayoutRevision.value() + 1;
    fill(40);
    flush();
    for (TitleCard *card : grid->cards()) {
        card->installEventFilter(&counter);
    }
    counter.painted.clear();
    for (int frame = 1; frame <= 10; ++frame) {
        grid->focusAnimation()->advanceTo(frame * 16);
        flush();
    }
    EXPECT_TRUE(counter.painted.isEmpty());
}

// Nobody touching the jukebox: the border goes on moving, cycle after cycle, with no focus
// move and no page turn to wake it, as often as its picture changes; a screen saver over
// the page stops it, and it runs on when the saver ends.
TEST_F(CardDeckTest, AnUntouchedBorderKeepsMovingAndRestsOnlyUnderASaver)
{
    struct Case
    {
        BorderStyleType style;
        int periodMs;
        int tickMs; // as often as the picture changes, at most every leastTickMs
    };
    const Case cases[] = {
        { BorderStyleType::throb, 40, FocusBorder::leastTickMs },
        { BorderStyleType::rainbow, 3000, FocusBorder::leastTickMs },
        { BorderStyleType::throbsquare, 51000, 200 }, // 255 alpha levels a fade
        { BorderStyleType::rainbowthrob, 306000, 200 }, // 1,530 rainbow colours a run
        { BorderStyleType::marchingants, 160000, 200 }, // 800 pixels of ants a run
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(borderStyleName(c.style).toStdString());
        trackFocusBoxThickness = 4;
        focusStyle = c.style;
        focusColor = lookupColor(QStringLiteral("Red"));
        focusBorderDuration = c.periodMs;
        layOut(2, 2, 300, 120, 20, 20, "double");
        fill(8);
        selectionPointer = 1;
        CardDeck &deck = showDeck();
        FocusAnimation *animation = deck.grid()->focusAnimation();
        ASSERT_TRUE(waitUntil([&] { return animation->ticking(); }));
        EXPECT_EQ(animation->tickInterval(), c.tickMs);
        if (c.periodMs > 100) {
            continue;
        }
        // Many cycles later it still ticks and the ring still changes.
        int changes = 0;
        const auto counting = QObject::connect(
            animation, &FocusAnimation::valueChanged, [&changes](double) { ++changes; });
        ASSERT_TRUE(waitUntil([&] { return changes > 60; }, 20000));
        EXPECT_TRUE(animation->ticking());
        animation->advanceTo(0);
        const QImage first = rendered();
        animation->advanceTo(20);
        EXPECT_NE(rendered(), first);

        screenSaverActive = true;
        EXPECT_FALSE(animation->ticking());
        screenSaverActive = false;
        EXPECT_TRUE(animation->ticking());
        QObject::disconnect(counting);
    }
}

TEST_F(CardDeckTest, ATapOnATitleNamesItsSideAndTheHighlightFollowsTheSelection)
{
    layOut(2, 2, 300, 120, 20, 20, "double");
    fill(8);
    CardDeck &deck = showDeck();
    TitleCard *card = deck.grid()->cards().at(1);
    std::vector<std::pair<int, int>> taps;
    titleCardTapped
        = [&taps](TitleCard *tapped, int side) { taps.emplace_back(tapped->strip(), side); };
    quint64 time = 1000;
    const auto click = [card, &time](const QPointF &at, Qt::MouseButton button) {
        QMouseEvent press(
            QEvent::MouseButtonPress, at, card->mapToGlobal(at), button, button, Qt::NoModifier);
        press.setTimestamp(time += 50);
        QCoreApplication::sendEvent(card, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, card->mapToGlobal(at), button,
            Qt::NoButton, Qt::NoModifier);
        release.setTimestamp(time += 50);
        QCoreApplication::sendEvent(card, &release);
    };
    click(card->titleArea(2).center(), Qt::LeftButton);
    click(card->titleArea(1).center(), Qt::RightButton); // the options menu's, not a title's
    click(card->titleArea(1).center(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return taps.size() == 2 && !card->tapGesture()->pending(); }, 2000));
    titleCardTapped = nullptr;
    EXPECT_EQ(taps, (std::vector<std::pair<int, int>> { { 1, 2 }, { 1, 1 } }));

    card->setSelecting(2, true);
    EXPECT_TRUE(card->selecting(2));
    EXPECT_FALSE(card->selecting(1));
    EXPECT_TRUE(
        waitUntil([card] { return card->highlight(2) == TitleCard::selectingColour; }, 2000));
    card->setSelecting(2, false);
    EXPECT_TRUE(waitUntil([card] { return card->highlight(2).alpha() == 0; }, 2000));
}

TEST_F(CardDeckTest, AnEmptyPageOrAGridWithoutRowsHasNoCards)
{
    layOut(0, 0, 200, 100, 0, 0, "1");
    CardDeck &deck = showDeck();
    EXPECT_TRUE(deck.grid()->cards().empty());
    EXPECT_EQ(cardDeckSize.value(), QSizeF(0, 0));
    EXPECT_FALSE(deck.grid()->isVisible());
    EXPECT_TRUE(titleSlotTexts.empty());
}

// A skin may make its strips far larger than any screen: a card draws the part the screen
// can show, no picture larger than the screen, and the grid's extent never wraps around,
// even with gaps as large as an int holds.
TEST_F(CardDeckTest, CardsLargerThanTheScreenShowTheirTopLeftPart)
{
    layOut(3, 2, 100000, 100000, 2147483647, 2147483647, "2");
    fill(12);
    CardDeck &deck = showDeck();
    EXPECT_EQ(deck.grid()->geometry().topLeft(), QPoint(100, 50));
    EXPECT_GT(deck.grid()->geometry().width(), 0);
    EXPECT_GT(deck.grid()->geometry().height(), 0);
    m_window.reset();

    layOut(3, 2, 100000, 100000, 0, 0, "2");
    fill(12);
    CardGrid *grid = showDeck().grid();
    ASSERT_EQ(grid->cards().size(), 6u);
    EXPECT_EQ(grid->geometry().topLeft(), QPoint(100, 50));
    const QImage image = rendered();
    EXPECT_EQ(image.pixelColor(110, 60), stripGreen);
    EXPECT_EQ(image.pixelColor(1590, 890), stripGreen);
    EXPECT_EQ(image.pixelColor(90, 40), backdrop);
}

} // namespace

namespace {

// A page turn repaints every card and what lies beneath them in one pass, into pictures the
// cards keep from the page before: the window then shows what a deck that never showed another
// page shows, with nothing left of the old page's longer texts.
TEST_F(CardDeckTest, ATurnedPageShowsWhatAFreshDeckShows)
{
    trackFocusBoxThickness = 3;
    focusStyle = BorderStyleType::solid;
    selectionNumberDisplayed = true;
    selectionNumberColor = lookupColor(QStringLiteral("White")).value();
    selectionNumberSize = 16;
    layOut(3, 3, 300, 110, 24, 12, "double");
    const auto fillWith = [](const QString &title, const QString &artist) {
        PageTitleSource titles;
        titles.count = 200;
        titles.at = [title, artist](int index) {
            return PageTitle { title.arg(index), artist.arg(index / 2), index + 1,
                index % 7 == 0 ? 2 : 1 };
        };
        fillPage(titles, StripLook());
    };
    // What the window shows once every card has painted since the counting began.
    PaintCounter counter;
    const auto countPaints = [&] {
        for (TitleCard *card : m_deck->grid()->cards()) {
            card->installEventFilter(&counter);
        }
        counter.painted.clear();
    };
    const auto shownOnceAllPainted = [&] {
        EXPECT_TRUE(waitUntil(
            [&] { return size_t(counter.painted.size()) == m_deck->grid()->cards().size(); }));
        return m_window->screen()
            ->grabWindow(m_window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    fillWith(QStringLiteral("A long first-page title that wraps %1"),
        QStringLiteral("The first page's artist %1"));
    selectionPointer = 0;
    showDeck(QSize(1200, 600));
    countPaints();
    m_window->update();
    const QImage firstPage = shownOnceAllPainted();

    countPaints();
    firstTitleIndex = titlesPerPage;
    fillWith(QStringLiteral("Short %1"), QStringLiteral("B %1"));
    const QImage turned = shownOnceAllPainted();
    // The same page on a deck that never showed another.
    m_window.reset();
    showDeck(QSize(1200, 600));
    countPaints();
    m_window->update();
    const QImage fresh = shownOnceAllPainted();

    ASSERT_EQ(turned.size(), fresh.size());
    EXPECT_NE(turned, firstPage);
    EXPECT_EQ(
        m_deck->grid()->cards().at(0)->titleText(1), QStringLiteral("Short %1").arg(titlesPerPage));
    int differing = 0;
    for (int y = 0; y < turned.height(); ++y) {
        for (int x = 0; x < turned.width(); ++x) {
            differing += turned.pixel(x, y) != fresh.pixel(x, y);
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace

namespace {

// Page moves as a player makes them, the event loop idle in between so that the grid draws
// the pages either side ahead: the window then shows exactly what a deck that never showed
// another page shows, and the cards showed the pictures drawn ahead where the move went to a
// neighbouring page.
TEST_F(CardDeckTest, PagesDrawnAheadShowWhatAFreshDeckShows)
{
    struct Case
    {
        const char *name;
        const char *perStrip;
        int firstPage;
        int pointer;
        // '+' a page on, '-' a page back, 'j' a jump to title 60, each once the grid is idle
        // and painted through the event loop; '>' a page on and '<' a page back, each painted
        // at once with no event loop run between them; 'w' the grid left idle
        const char *moves;
        int movesToNeighbours; // those that find the pictures drawn ahead
    };
    const Case cases[] = {
        { "a page on", "double", 0, 0, "+", 1 },
        { "on twice and back to the page shown before", "double", 0, 4, "++-", 3 },
        { "back with one title a card", "single", 2, 2, "-", 1 },
        { "onto the short last page, the focus moved to its last title", "double", 0, 17, "+++",
            3 },
        { "a jump past the neighbours draws as before", "double", 0, 0, "+j", 1 },
        { "on and at once back finds the page shown before", "double", 1, 3, "w><", 2 },
    };
    trackFocusBoxThickness = 3;
    focusStyle = BorderStyleType::solid;
    selectionNumberDisplayed = true;
    selectionNumberColor = lookupColor(QStringLiteral("White")).value();
    selectionNumberSize = 16;
    fontFocusColor = lookupColor(QStringLiteral("Red"));
    titleStripsSettings.videoColor = lookupColor(QStringLiteral("Cyan"));
    // 70 titles: three full pages of 18 and a short one; one title a page is long, so the
    // size the titles share differs from page to page.
    mediaList.clear();
    for (int i = 0; i < 70; ++i) {
        TrackRecord track;
        track.trackId = i + 1;
        track.trackTitle = i % 18 == 5 + i / 18
            ? QStringLiteral("A title long enough to wrap onto more lines than the box has %1")
                  .arg(i)
            : QStringLiteral("Title %1").arg(i);
        track.artistName = QStringLiteral("Artist %1").arg(i / 3);
        track.mediaTypeId = i % 7 == 0 ? 2 : 1;
        mediaList.append(track);
    }
    ++mediaListRevision;
    trackCount = int(mediaList.size());
    connectTitlePageRefresh();

    PaintCounter counter;
    const auto countPaints = [&] {
        for (TitleCard *card : m_deck->grid()->cards()) {
            card->installEventFilter(&counter);
        }
        counter.painted.clear();
    };
    const auto allPainted = [&] {
        return waitUntil(
            [&] { return size_t(counter.painted.size()) == m_deck->grid()->cards().size(); });
    };
    const auto shown = [&] {
        return m_window->screen()
            ->grabWindow(m_window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto shownAhead = [&] {
        int count = 0;
        for (const TitleCard *card : m_deck->grid()->cards()) {
            count += card->preparedPicturesShown();
        }
        return count;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layOut(3, 3, 300, 110, 24, 12, c.perStrip);
        firstTitleIndex = c.firstPage * titlesPerPage;
        selectionPointer = c.pointer;
        refreshAllCards();
        showDeck(QSize(1200, 600));
        countPaints();
        m_window->update();
        ASSERT_TRUE(allPainted());
        for (const char *move = c.moves; *move; ++move) {
            if (*move == '>' || *move == '<') {
                countPaints();
                *move == '>' ? pageRightAction() : pageLeftAction();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
                ASSERT_EQ(size_t(counter.painted.size()), m_deck->grid()->cards().size());
                continue;
            }
            ASSERT_TRUE(waitUntil([&] { return m_deck->grid()->neighboursReady(); }));
            if (*move == 'w') {
                continue;
            }
            countPaints();
            if (*move == '+') {
                pageRightAction();
            } else if (*move == '-') {
                pageLeftAction();
            } else {
                moveSelectionPointer(60);
            }
            ASSERT_TRUE(allPainted());
        }
        const int cards = int(m_deck->grid()->cards().size());
        EXPECT_EQ(shownAhead(), cards * c.movesToNeighbours);
        const QImage moved = shown();
        const int first = firstTitleIndex;
        const int pointer = selectionPointer.value();

        m_window.reset();
        showDeck(QSize(1200, 600));
        countPaints();
        m_window->update();
        ASSERT_TRUE(allPainted());
        const QImage fresh = shown();
        EXPECT_EQ(firstTitleIndex, first);
        EXPECT_EQ(selectionPointer.value(), pointer);
        ASSERT_EQ(moved.size(), fresh.size());
        int differing = 0;
        for (int y = 0; y < moved.height(); ++y) {
            for (int x = 0; x < moved.width(); ++x) {
                differing += moved.pixel(x, y) != fresh.pixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0);
        m_window.reset();
    }
}

} // namespace
