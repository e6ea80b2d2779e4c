// Browsing the title list: the page buttons, the letter moves, the direction buttons on a
// grid, the wheel's notches and page limiter, and swipes.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/TitlePages.h"
#include "playback/Messages.h"
#include "screen/Browsing.h"
#include "screen/ButtonAction.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

using namespace std::chrono_literals;

class BrowsingTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        startupComplete = true;
        m_refreshes = titleCardsRevision.subscribe([this](int) { ++refreshes; });
        pageRumble = [this](int ms, bool left, bool right) {
            rumbles << QStringLiteral("%1%2%3").arg(ms).arg(left ? "L" : "").arg(right ? "R" : "");
        };
        Clock::setSource([this] { return now; });
        titles(45);
        grid(10, 2);
        selectionPointer = 0;
    }
    void TearDown() override
    {
        Clock::setSource({});
        homeDisposing = false; // set by the home page's clean-up
        m_refreshes.reset();
        AppFolderTest::TearDown();
    }
    // n titles by artists named after the letters (one a title), "x" past them.
    static void titles(int n, const QString &letters = QString())
    {
        mediaList.clear();
        for (int i = 0; i < n; ++i) {
            TrackRecord record;
            record.trackId = i + 1;
            record.artistName = i < letters.size()
                ? QString(letters.at(i)) + QStringLiteral(" band")
                : QStringLiteral("x");
            record.trackTitle = QStringLiteral("Title %1").arg(i);
            mediaList.append(record);
        }
        ++mediaListRevision; // as the library does after every change of the list
        trackCount = n;
    }
    static void grid(
        int strips, int perStrip, int rows = 5, int columns = 2, const QString &order = "V")
    {
        songsPerCard = perStrip;
        cardsPerPage = strips;
        titlesPerPage = strips * perStrip;
        stripGridRows = rows;
        stripGridColumns = columns;
        stripOrdering = order;
    }
    void press(const char *action) { runTask(ButtonAction(QString::fromLatin1(action))); }
    // firstTitleIndex and the pointer.
    static std::pair<int, int> at() { return { firstTitleIndex, selectionPointer.value() }; }
    int sounds(const QString &name) const
    {
        return int(logText().count(u'"' + name + u'"' + " sound not specified"));
    }

    int refreshes = 0;
    QStringList rumbles;
    Clock::TimePoint now = localTimePoint(2024, 5, 1, 20, 0, 0);

private:
    Subscription m_refreshes;
};

} // namespace

TEST_F(BrowsingTest, ThePageButtonsOnFortyFiveTitlesAtTwentyAPage)
{
    openLog(4);
    // The first page on the first page: nothing at all.
    selectionPointer = 7;
    press("BTN_FIRSTPG");
    EXPECT_EQ(at(), std::make_pair(0, 7));
    EXPECT_EQ(sounds("BTN_FIRSTPG"), 0);
    EXPECT_EQ(refreshes, 0);

    press("BTN_LASTPG");
    EXPECT_EQ(at(), std::make_pair(40, 0));
    EXPECT_EQ(sounds("BTN_LASTPG"), 1);
    EXPECT_EQ(rumbles, QStringList { "50LR" });
    // There is no page after the last: the focus stays.
    selectionPointer = 3;
    press("BTN_NEXTPG");
    EXPECT_EQ(at(), std::make_pair(40, 3));
    press("BTN_LASTPG");
    EXPECT_EQ(sounds("BTN_LASTPG"), 1);
    EXPECT_EQ(rumbles.size(), 1);

    // From the second page, slot 9, onto the last page: the focus falls on title 44.
    firstTitleIndex = 20;
    selectionPointer = 9;
    press("BTN_NEXTPG");
    EXPECT_EQ(at(), std::make_pair(40, 4));
    EXPECT_EQ(rumbles.last(), QStringLiteral("40R"));
    EXPECT_EQ(sounds("BTN_NEXTPG"), 0);

    press("BTN_PREVPG");
    EXPECT_EQ(at(), std::make_pair(20, 4));
    press("BTN_PREVPG");
    press("BTN_PREVPG"); // already on the first page
    EXPECT_EQ(at(), std::make_pair(0, 4));
    EXPECT_EQ(rumbles.size(), 4);
    press("BTN_FIRSTPG");
    EXPECT_EQ(sounds("BTN_FIRSTPG"), 0);

    firstTitleIndex = 20;
    press("BTN_FIRSTPG");
    EXPECT_EQ(at(), std::make_pair(0, 0));
    EXPECT_EQ(sounds("BTN_FIRSTPG"), 1);
    EXPECT_EQ(rumbles.last(), QStringLiteral("50LR"));
}

TEST_F(BrowsingTest, NothingMovesWithoutTitlesOrWithoutAPage)
{
    for (const auto &[count, perPage] : { std::pair(0, 20), std::pair(45, 0) }) {
        titles(count);
        titlesPerPage = perPage;
        firstTitleIndex = 0;
        selectionPointer = 0;
        for (const char *action :
            { "BTN_FIRSTPG", "BTN_LASTPG", "BTN_NEXTPG", "BTN_PREVPG", "BTN_NEXTALPHA",
                "BTN_PREVALPHA", "BTN_GUI_UP", "BTN_GUI_DOWN", "BTN_GUI_LEFT", "BTN_GUI_RIGHT" }) {
            press(action);
            EXPECT_EQ(at(), std::make_pair(0, 0))
                << action << " with " << count << " titles, " << perPage << " a page";
        }
        nextPageCommand();
        previousPageCommand();
        EXPECT_EQ(at(), std::make_pair(0, 0));
    }
    EXPECT_EQ(refreshes, 0);
}

TEST_F(BrowsingTest, TheLetterMovesGoByTheFirstLetterOfTheSortField)
{
    titles(6, QStringLiteral("aabbbc"));
    selectionPointer = 3;
    press("BTN_NEXTALPHA");
    EXPECT_EQ(at(), std::make_pair(0, 5));
    press("BTN_NEXTALPHA"); // from the last title to the first
    EXPECT_EQ(at(), std::make_pair(0, 0));
    press("BTN_PREVALPHA"); // from the first to the last
    EXPECT_EQ(at(), std::make_pair(0, 5));
    selectionPointer = 3;
    press("BTN_PREVALPHA"); // the last title of the previous letter
    EXPECT_EQ(at(), std::make_pair(0, 1));

    // Across pages, and by the letter of a symbol that is no code symbol.
    titles(45, QString(20, u'a') + QString(15, u'b') + QString(8, u'c') + QStringLiteral("dd"));
    selectionPointer = 0;
    press("BTN_NEXTALPHA");
    EXPECT_EQ(at(), std::make_pair(20, 0));
    JumpAlphaNumeric(QStringLiteral("D"));
    EXPECT_EQ(at(), std::make_pair(40, 3));
    JumpAlphaNumeric(QStringLiteral("z")); // no such letter: nothing moves
    EXPECT_EQ(at(), std::make_pair(40, 3));

    // Sorted by title: the titles' letters count.
    songSort = QStringLiteral("title");
    EXPECT_EQ(sortLetterOfTitle(0), QStringLiteral("t"));
    EXPECT_EQ(sortLetterOfTitle(45), std::nullopt);

    // Not before the start-up is complete.
    startupComplete = false;
    JumpAlphaNumeric(QStringLiteral("A"));
    press("BTN_NEXTALPHA");
    EXPECT_EQ(at(), std::make_pair(40, 3));
}

// The letters are kept per list and sort order: they must follow a new order, a sort of the
// list and a list of the same length refilled, and compare letters, not characters.
TEST_F(BrowsingTest, TheLettersFollowTheListItsOrderAndItsSort)
{
    // Capital and small letters are one letter, accented ones another.
    titles(7, QString::fromUtf8("aAbBÉéc"));
    struct Move
    {
        int from;
        void (*action)();
        int to;
    };
    const Move moves[] = {
        { 0, nextLetterAction, 2 },
        { 2, nextLetterAction, 4 },
        { 4, nextLetterAction, 6 },
        { 5, previousLetterAction, 3 },
        { 3, previousLetterAction, 1 },
    };
    for (const Move &move : moves) {
        selectionPointer = move.from;
        move.action();
        EXPECT_EQ(selectionPointer.value(), move.to) << "from " << move.from;
    }
    JumpAlphaNumeric(QString::fromUtf8("É"));
    EXPECT_EQ(selectionPointer.value(), 4);
    EXPECT_EQ(sortLetterOfTitle(5), QString::fromUtf8("é"));

    // The same number of titles with other artists, in the same list.
    titles(7, QStringLiteral("zzzzzzy"));
    JumpAlphaNumeric(QStringLiteral("y"));
    EXPECT_EQ(selectionPointer.value(), 6);
    JumpAlphaNumeric(QStringLiteral("a")); // no longer there: nothing moves
    EXPECT_EQ(selectionPointer.value(), 6);

    // Another sort field, then the list sorted by it.
    songSort = QStringLiteral("title");
    EXPECT_EQ(sortLetterOfTitle(6), QStringLiteral("t"));
    for (int i = 0; i < 7; ++i) {
        mediaList[i].trackTitle = QString(QChar(u'g' - i)) + QStringLiteral(" title");
    }
    songSortEnabled = true;
    sortMediaList();
    ASSERT_EQ(mediaList.first().trackTitle, QStringLiteral("a title"));
    JumpAlphaNumeric(QStringLiteral("c"));
    EXPECT_EQ(selectionPointer.value(), 2);
    EXPECT_EQ(sortLetterOfTitle(0), QStringLiteral("a"));
}

TEST_F(BrowsingTest, TheDirectionButtonsStepAcrossAFourByTwoGrid)
{
    openLog(4);
    // Four rows and two columns of two-title strips down the columns: 16 slots a page.
    grid(8, 2, 4, 2, "V");
    titles(40);
    struct Step
    {
        const char *action;
        int first;
        int pointer;
    };
    const Step steps[] = {
        { "BTN_GUI_UP", 0, 0 }, // slot 0 of the first page: nothing
        { "BTN_GUI_DOWN", 0, 1 }, // down the column: the next slot
        { "BTN_GUI_RIGHT", 0, 9 }, // the next column: 4 rows x 2
        { "BTN_GUI_RIGHT", 16, 9 }, // past the last column: the next page, the same slot
        { "BTN_GUI_LEFT", 16, 1 },
        { "BTN_GUI_LEFT", 0, 1 }, // before the first column: the page before
        { "BTN_GUI_UP", 0, 0 },
        { "BTN_GUI_LEFT", 0, 0 },
    };
    for (const Step &step : steps) {
        press(step.action);
        EXPECT_EQ(at(), std::make_pair(step.first, step.pointer)) << step.action;
    }
    EXPECT_EQ(sounds("BTN_GUI_UP"), 1); // only for the move
    EXPECT_EQ(sounds("BTN_GUI_LEFT"), 1); // for the move; the page turn plays BTN_PREVPG
    EXPECT_EQ(sounds("BTN_PREVPG"), 1);
    EXPECT_EQ(sounds("BTN_GUI_RIGHT"), 0);
    EXPECT_EQ(sounds("BTN_GUI_DOWN"), 0);

    // On the last page (32 to 39): the last title stays put going down, and a page turn
    // onto a slot without a title falls back on one.
    firstTitleIndex = 32;
    selectionPointer = 7;
    press("BTN_GUI_DOWN");
    EXPECT_EQ(at(), std::make_pair(32, 7));
    firstTitleIndex = 16;
    selectionPointer = 15;
    press("BTN_GUI_DOWN"); // slot 16 is past the page: the next page, slot 15 is past title 39
    EXPECT_EQ(at(), std::make_pair(32, 7));
    EXPECT_EQ(sounds("BTN_NEXTPG"), 1);
    firstTitleIndex = 16;
    selectionPointer = 9;
    press("BTN_GUI_RIGHT"); // slot 17: the next page, slot 9 is past title 39
    EXPECT_EQ(at(), std::make_pair(32, 0));

    // Along the rows the steps swap: right is the next slot, down a row of 2 x 2.
    stripOrdering = QStringLiteral("H");
    firstTitleIndex = 0;
    selectionPointer = 0;
    press("BTN_GUI_RIGHT");
    EXPECT_EQ(at(), std::make_pair(0, 1));
    press("BTN_GUI_DOWN");
    EXPECT_EQ(at(), std::make_pair(0, 5));
}

TEST_F(BrowsingTest, EveryWheelNotchTurnsAPageAndASidewaysTiltWaitsForTheLimiter)
{
    // Notches turn pages however quickly they come; parts of a notch add up, and a turn
    // the other way starts afresh.
    openLog(4);
    WheelNotches notches;
    notches.add(120);
    EXPECT_EQ(at(), std::make_pair(20, 0));
    EXPECT_EQ(currentMessageName, QStringLiteral("CMD_NEXTPG"));
    notches.add(240); // two notches in one step
    EXPECT_EQ(at(), std::make_pair(40, 0)); // and no page after the last
    EXPECT_EQ(sounds("CMD_NEXTPG"), 3);
    notches.add(-60);
    EXPECT_EQ(at(), std::make_pair(40, 0));
    notches.add(-60);
    EXPECT_EQ(at(), std::make_pair(20, 0));
    notches.add(90);
    notches.add(-120); // the other way: the 90 do not eat into it
    EXPECT_EQ(at(), std::make_pair(0, 0));
    EXPECT_EQ(currentMessageName, QStringLiteral("CMD_PREVPG"));

    // A tilt sideways has no notches: to the left a page, within the limiter.
    keyRepeatRate = 5;
    WheelPageLimiter limiter(keyRepeatRate);
    EXPECT_EQ(limiter.interval(), 200ms);
    const ScrollInput left { -120, 0 };
    handlePointerScroll(left, limiter);
    EXPECT_EQ(at(), std::make_pair(20, 0));
    now += 10ms;
    handlePointerScroll(left, limiter); // refused
    EXPECT_EQ(at(), std::make_pair(20, 0));
    now += 190ms; // exactly the interval after the first: still refused
    handlePointerScroll(left, limiter);
    EXPECT_EQ(at(), std::make_pair(20, 0));
    now += 1ms;
    handlePointerScroll(left, limiter);
    EXPECT_EQ(at(), std::make_pair(40, 0));
    now += 1s;
    firstTitleIndex = 0;
    handlePointerScroll(ScrollInput { 30, 0 }, limiter); // to the right: nothing
    EXPECT_EQ(at(), std::make_pair(0, 0));
    now += 1s;
    handlePointerScroll(
        ScrollInput { -30, 120 }, limiter); // a notch's own turn is not the limiter's
    EXPECT_EQ(at(), std::make_pair(0, 0));
    EXPECT_TRUE(rumbles.isEmpty());
}

TEST_F(BrowsingTest, TheNextPageCommandKeepsTheFocusOnATitle)
{
    firstTitleIndex = 20;
    selectionPointer = 9;
    nextPageCommand();
    EXPECT_EQ(at(), std::make_pair(40, 4));
    handleSwipe(SwipeDirection::right);
    EXPECT_EQ(at(), std::make_pair(20, 4));
    EXPECT_EQ(currentMessageName, QStringLiteral("CMD_PREVPG"));
    handleSwipe(SwipeDirection::right);
    openLog(4);
    handleSwipe(SwipeDirection::right); // the first page: only the sound
    EXPECT_EQ(at(), std::make_pair(0, 4));
    EXPECT_EQ(sounds("CMD_PREVPG"), 1);
    handleSwipe(SwipeDirection::left);
    EXPECT_EQ(at(), std::make_pair(20, 4));
}
