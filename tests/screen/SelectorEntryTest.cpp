// Choosing titles: codes typed with the symbol buttons under the skin's selection methods,
// the select buttons on the focused title, and taps on the cards.
#include <gtest/gtest.h>

#include <QMouseEvent>

#include "TestSupport.h"
#include "core/Async.h"
#include "core/StartupSignals.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/DisplayLines.h"
#include "models/TitlePages.h"
#include "playback/PlayQueue.h"
#include "playback/PlayState.h"
#include "playback/PlaybackReset.h"
#include "playback/SelectorState.h"
#include "screen/ButtonAction.h"
#include "screen/SelectorEntry.h"
#include "screen/TitleCard.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

class SelectorEntryTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        setDisplayLineCounts(5, 3);
        startupComplete = true;
        useSelection(QStringLiteral("alphanumeric"), QStringLiteral("ABCDEFGH"),
            QStringLiteral("12345678"), 2);
        highNumber = QStringLiteral("8");
        // Every selection is free and only queued: something is playing.
        freePlay = true;
        playState.set(PlayState::playing);
    }
    void TearDown() override
    {
        titleCardTapped = nullptr;
        AppFolderTest::TearDown();
    }
    static void useSelection(
        const QString &method, const QString &first, const QString &second, int length)
    {
        selectionMethod = method;
        selectorFirstKeys = first;
        selectorSecondKeys = second;
        validSelectorKeys = first + second;
        selectorCodeLength = length;
    }
    // A page of the given strips whose slot n shows title offset + n, of a list of titles
    // by artists whose names start with the letters given (one letter a title).
    void page(
        int strips, int perStrip, int titles, int offset = 0, const QString &letters = QString())
    {
        for (int i = 0; i < titles; ++i) {
            TrackRecord record;
            record.trackId = i + 1;
            record.trackTitle = QStringLiteral("Title %1").arg(i);
            record.artistName
                = (i < letters.size() ? QString(letters.at(i)) : QStringLiteral("x")) + "band";
            record.filename = path(QStringLiteral("t%1.mp3").arg(i));
            mediaList.append(record);
        }
        ++mediaListRevision; // as the library does after every change of the list
        trackCount = titles;
        songsPerCard = perStrip;
        titlesPerPage = strips * perStrip;
        firstTitleIndex = offset;
        selectionPointer = 0;
        stripRecords.clear();
        for (int strip = 0; strip < strips; ++strip) {
            StripRecord record;
            const int a = offset + strip * perStrip;
            if (a < titles) {
                record.trackIndexA = a;
            }
            if (perStrip == 2 && a + 1 < titles) {
                record.trackIndexB = a + 1;
            }
            stripRecords.append(record);
        }
    }
    void type(const QString &symbols)
    {
        for (const QChar symbol : symbols) {
            runTask(ButtonAction(QStringLiteral("BTN_") + symbol));
        }
    }
    static QString display3() { return displayLines(3).value().value(0); }
    static QString display1Message() { return displayLines(1).value().value(4); }
    static std::vector<int> queued()
    {
        std::vector<int> indexes;
        for (const QueueItem &item : playQueue) {
            indexes.push_back(item.trackIndex);
        }
        return indexes;
    }
};

} // namespace

TEST_F(SelectorEntryTest, ALetterAndADigitNameASlotOfThePageShown)
{
    page(32, 2, 64);
    type(QStringLiteral("C"));
    EXPECT_EQ(display3(), QStringLiteral("C-"));
    EXPECT_TRUE(selectorSelecting);
    type(QStringLiteral("4"));
    EXPECT_EQ(queued(), std::vector<int> { 2 * 8 + 3 });
    EXPECT_EQ(display3(), QStringLiteral("--"));
    EXPECT_TRUE(selectorActive);
    EXPECT_FALSE(selectorSelecting);

    // The digit first: the letter's place waits for it.
    type(QStringLiteral("4"));
    EXPECT_EQ(display3(), QStringLiteral("-4"));
    type(QStringLiteral("A"));
    EXPECT_EQ(queued(), (std::vector<int> { 19, 3 }));

    // The same code on another page chooses that page's title.
    resetMediaListForTesting();
    page(32, 2, 128, 64);
    type(QStringLiteral("A4"));
    EXPECT_EQ(queued().back(), 64 + 3);
}

TEST_F(SelectorEntryTest, ARepeatedSymbolCancelsAndAnEmptySlotIsInvalid)
{
    page(10, 2, 20);
    type(QStringLiteral("CC"));
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(display3(), QStringLiteral("--"));
    EXPECT_TRUE(selectionValid);
    EXPECT_NE(display1Message(), QStringLiteral("Invalid selection. Try again."));

    type(QStringLiteral("D7")); // slot 30 of a page of 20
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(display1Message(), QStringLiteral("Invalid selection. Try again."));
    EXPECT_EQ(display3(), QStringLiteral("--"));
    EXPECT_EQ(selectorCode, QStringLiteral("--"));

    // No symbol is the empty symbol, whatever the skin's symbols.
    EXPECT_FALSE(isSelectorKey(QString()));
    EXPECT_TRUE(isSelectorKey(QStringLiteral("c")));

    // Before the start-up is complete no symbol is taken.
    startupComplete = false;
    type(QStringLiteral("B"));
    EXPECT_TRUE(selectorSymbol1.isEmpty());
    EXPECT_FALSE(selectorSelecting);
}

TEST_F(SelectorEntryTest, TheNumericAndSingleLetterMethods)
{
    page(50, 2, 100);
    useSelection(
        QStringLiteral("numeric"), QStringLiteral("0123456789"), QStringLiteral("0123456789"), 2);
    highNumber = QStringLiteral("9");
    // Both symbols come from one set: a repeated digit is the second digit.
    type(QStringLiteral("00"));
    type(QStringLiteral("11"));
    EXPECT_EQ(queued(), (std::vector<int> { 0, 11 }));
    EXPECT_EQ(display3(), QStringLiteral("--"));
    // Backspace still cancels a code begun.
    type(QStringLiteral("4"));
    EXPECT_EQ(display3(), QStringLiteral("4-"));
    runTask(ButtonAction(QStringLiteral("BTN_BACKSPACE")));
    EXPECT_EQ(display3(), QStringLiteral("--"));
    type(QStringLiteral("9")); // HighNumber itself is refused
    EXPECT_EQ(display3(), QStringLiteral("-"));
    EXPECT_FALSE(selectionValid);
    EXPECT_TRUE(selectorSymbol1.isEmpty());
    type(QStringLiteral("23"));
    EXPECT_EQ(queued(), (std::vector<int> { 0, 11, 23 }));

    useSelection(QStringLiteral("singleletter"), QStringLiteral("ABCDEFGHIJ"),
        QStringLiteral("0123456789"), 1);
    type(QStringLiteral("C")); // complete at once: slot 2 x 10
    EXPECT_EQ(queued(), (std::vector<int> { 0, 11, 23, 20 }));
    EXPECT_EQ(display3(), QStringLiteral("--"));
}

// Keys come faster than a selection is checked (a database read, the song delay before
// the first title): each code is handed over whole, and the keys typed meanwhile make
// the next one, in the order typed.
TEST_F(SelectorEntryTest, CodesTypedWhileEarlierOnesAreCheckedAreTheCodesTyped)
{
    page(32, 2, 64);
    trackInfoReader = [](qint64) -> QCoro::Task<QList<TrackInfo>> {
        auto pause = delayMs(40);
        co_await pause;
        co_return QList<TrackInfo>();
    };
    const QString codes = QStringLiteral("A1A2A3B1B2B3C1C2C3");
    // Every key is handled at once, back to back, as keys bunched up in the event queue are.
    for (const QChar symbol : codes) {
        startDetached(ButtonAction(QStringLiteral("BTN_") + symbol), QStringLiteral("key"));
    }
    EXPECT_EQ(display3(), QStringLiteral("--")); // the last code handed over too
    ASSERT_TRUE(waitUntil([] { return playQueue.size() == 9; }, 5000)) << playQueue.size();
    std::vector<int> typed;
    for (int i = 0; i < codes.size(); i += 2) {
        typed.push_back(int(selectorFirstKeys.indexOf(codes.at(i))) * 8
            + int(selectorSecondKeys.indexOf(codes.at(i + 1))));
    }
    EXPECT_EQ(queued(), typed);
    runEventsFor(100);
    EXPECT_EQ(playQueue.size(), 9);
    EXPECT_EQ(selectorCode, QStringLiteral("--"));

    // A key typed while a code is being checked begins the next code on display 3.
    type(QStringLiteral("D"));
    startDetached(ButtonAction(QStringLiteral("BTN_4")), QStringLiteral("key"));
    type(QStringLiteral("E"));
    EXPECT_EQ(display3(), QStringLiteral("E-"));
    type(QStringLiteral("5"));
    ASSERT_TRUE(waitUntil([] { return playQueue.size() == 11; }, 5000));
    EXPECT_EQ(queued().back(), 4 * 8 + 4);
}

TEST_F(SelectorEntryTest, ASymbolThatIsNoCodeSymbolJumpsByLetterAndKeepsTheCode)
{
    page(10, 2, 40, 0, QStringLiteral("aaaabbbbbbbbccccddddeeeeffffgggghhhhkkkk"));
    type(QStringLiteral("C"));
    type(QStringLiteral("K")); // HighLetter H: K is no code letter
    EXPECT_EQ(selectorSymbol1, QStringLiteral("C"));
    EXPECT_EQ(firstTitleIndex, 20);
    EXPECT_EQ(selectionPointer.value(), 36 - 20);
    EXPECT_TRUE(selectorSelecting);
    EXPECT_EQ(display3(), QStringLiteral("C-"));
    EXPECT_TRUE(queued().empty());
}

TEST_F(SelectorEntryTest, TheSelectButtonsQueueTheFocusedTitle)
{
    page(4, 2, 8);
    stripRecords[2].trackIndexB = 6;
    stripRecords[2].trackIndexA = 7;
    selectionPointer = 5; // strip 2, side B
    runTask(ButtonAction(QStringLiteral("BTN_SELECT")));
    EXPECT_EQ(queued(), std::vector<int> { 6 });
    selectionPointer = 4; // strip 2, side A
    runTask(ButtonAction(QStringLiteral("BTN_GUI_SELECT")));
    EXPECT_EQ(queued(), (std::vector<int> { 6, 7 }));

    // A side the colouring found no title for, and before the start-up, queue nothing.
    stripRecords[3].trackIndexA = -1;
    selectionPointer = 6;
    runTask(ButtonAction(QStringLiteral("BTN_SELECT")));
    startupComplete = false;
    selectionPointer = 0;
    runTask(ButtonAction(QStringLiteral("BTN_GUI_SELECT")));
    EXPECT_EQ(queued().size(), 2u);
}

TEST_F(SelectorEntryTest, ATapOnSideBSelectsItsTitleAndASecondTapOnlyEndsTheHighlight)
{
    page(4, 2, 7); // strip 3 has no side B
    // A slow selection check, so a second tap can come while the first is checked.
    trackInfoReader = [](qint64) -> QCoro::Task<QList<TrackInfo>> {
        auto pause = delayMs(100);
        co_await pause;
        co_return QList<TrackInfo>();
    };
    CardResources resources;
    DoubleTitleCard card(1, std::make_shared<CardLook>(), &resources);
    card.resize(300, 120);
    connectTitleTaps();
    // What a tap on the card does once the gesture is told a tap (CardDeckTest and the
    // pointer tests tell taps from the other gestures).
    const auto tap = [&card](int side) { card.tap(card.titleArea(side).center()); };
    tap(2);
    EXPECT_TRUE(card.selecting(2));
    EXPECT_FALSE(card.selecting(1));
    tap(2); // while the first is being checked
    EXPECT_FALSE(card.selecting(2));
    ASSERT_TRUE(waitUntil([] { return !playQueue.isEmpty(); }, 2000));
    runEventsFor(200);
    EXPECT_EQ(queued(), std::vector<int> { 3 });
    EXPECT_FALSE(card.selecting(2));

    // A two-title card's side without a title takes no tap at all.
    DoubleTitleCard last(3, std::make_shared<CardLook>(), &resources);
    last.resize(300, 120);
    runTask(selectTappedTitle(&last, 2));
    EXPECT_FALSE(last.selecting(2));
    EXPECT_EQ(queued().size(), 1u);
    // A tap on side A of it selects title 6.
    runTask(selectTappedTitle(&last, 1));
    EXPECT_EQ(queued(), (std::vector<int> { 3, 6 }));
}
