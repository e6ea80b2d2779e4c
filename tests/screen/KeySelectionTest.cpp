// From a key press to its action, and selection codes typed with the symbol buttons.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "TestSupport.h"
#include "core/StartupSignals.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/DisplayLines.h"
#include "models/ScreenGlobals.h"
#include "playback/PlaybackReset.h"
#include "playback/PlayQueue.h"
#include "playback/PlayState.h"
#include "playback/SelectorState.h"
#include "screen/ButtonAction.h"
#include "screen/HomePage.h"
#include "screen/KeyHandling.h"
#include "screen/SelectorEntry.h"
#include "settings/KeyBindings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

class KeySelectionTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The resets run before the assignments below, so that the values set here are the ones in
        // force when a test starts.
        resetSettingsForTesting();
        resetKeyBindingsForTesting();
        resetDisplayLinesForTesting();
        resetStartupSignalsForTesting();
        resetPlaybackEngineForTesting();
        resetSelectorEntryForTesting();
        resetSkinGlobalsForTesting();
        selectionMethod = QStringLiteral("alphanumeric");
        highNumber = QStringLiteral("8");
        selectorFirstKeys = QStringLiteral("ABCDEFGH");
        selectorSecondKeys = QStringLiteral("12345678");
        // Joined from the two key sets above, so it has to be assigned after them.
        validSelectorKeys = selectorFirstKeys + selectorSecondKeys;
        selectorCodeLength = 2;
        setDisplayLineCounts(5, 3);
        startupComplete = true;
        songCardIndex = 0;
        trackCount = 0;
        // Slots 0 to 29 have a title and higher ones do not. The slot is recorded before the
        // answer is chosen, so refused slots show up in the list too. The lambda captures the
        // fixture and must not be called after the test object is gone.
        titleInSlot = [this](int slot) -> std::optional<int> {
            slots.push_back(slot);
            return slot < 30 ? std::optional<int>(slot) : std::nullopt;
        };
        // Every selection is refused as invalid (an empty library): only the code matters.
    }
    void TearDown() override
    {
        resetSelectorEntryForTesting();
        resetKeyBindingsForTesting();
        resetPlaybackEngineForTesting();
        resetSkinGlobalsForTesting();
        resetMediaListForTesting();
        resetMediaLibraryForTesting();
        AppFolderTest::TearDown();
    }
    void type(const QString &symbols)
    {
        for (const QChar symbol : symbols) {
            // Each symbol is handled by its own task before the next is sent, as separate button
            // presses would be.
            runTask(processSelectorKey(QString(symbol)));
        }
    }
    static QString display3() { return displayLines(3).value().value(0); }

    std::vector<int> slots;
};

TEST_F(KeySelectionTest, KeysAreNamedLikeTheBindingsFile)
{
    struct Case
    {
        int key;
        // Tells apart keys that share a Qt code: Key_7 gives KEY_7 or KEY_7_PAD depending on this
        // flag.
        bool keypad;
        const char *name;
    };
    for (const Case &c : { Case { Qt::Key_A, false, "KEY_A" }, Case { Qt::Key_Z, false, "KEY_Z" },
                           Case { Qt::Key_7, false, "KEY_7" }, Case { Qt::Key_7, true, "KEY_7_PAD" },
                           Case { Qt::Key_F2, false, "KEY_F2" }, Case { Qt::Key_F12, false, "KEY_F12" },
                           Case { Qt::Key_Escape, false, "KEY_ESC" }, Case { Qt::Key_Return, false, "KEY_ENTER" },
                           Case { Qt::Key_Enter, true, "KEY_ENTER_PAD" }, Case { Qt::Key_Plus, true, "KEY_PLUS_PAD" } }) {
        EXPECT_EQ(keyNameForKey(c.key, c.keypad), QString::fromLatin1(c.name)) << c.name;
    }
    // A key without a name yields no value, not an empty string.
    EXPECT_EQ(keyNameForKey(Qt::Key_BracketLeft, false), std::nullopt);
}

TEST_F(KeySelectionTest, AKeyPressOnTheHomePageRunsItsBoundAction)
{
    keyBindings.push_back(KeyBinding { QStringLiteral("KEY_F2"), QStringLiteral("BTN_TEST_KEY") });
    int ran = 0;
    setButtonHandler(QStringLiteral("BTN_TEST_KEY"), [&ran]() -> QCoro::Task<> {
        ++ran;
        co_return;
    }, true);
    HomePage page;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &press);
    EXPECT_TRUE(press.isAccepted());
    // The event is accepted as soon as sendEvent returns, but the action is a coroutine, so its
    // effect is waited for.
    EXPECT_TRUE(waitUntil([&] { return ran == 1; }, 1000));

    QKeyEvent unbound(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &unbound);
    EXPECT_FALSE(unbound.isAccepted());  // left to the window
    EXPECT_EQ(runTask(handleKeyEvent(QStringLiteral("KEY_F3"), QString())), std::nullopt);
    EXPECT_EQ(runTask(handleKeyEvent(QStringLiteral("KEY_F2"), QString())), QStringLiteral("BTN_TEST_KEY"));
    // One run came from the page and one from the direct call; F3 added none.
    EXPECT_EQ(ran, 2);
    // The earlier handler refers to the local counter, so it is replaced before that counter goes
    // out of scope.
    setButtonHandler(QStringLiteral("BTN_TEST_KEY"), []() -> QCoro::Task<> { co_return; }, false);
}

TEST_F(KeySelectionTest, ATwoSymbolCodeNamesASlotOfThePage)
{
    type(QStringLiteral("C"));
    EXPECT_EQ(display3(), QStringLiteral("C-"));
    EXPECT_TRUE(selectorSelecting);
    type(QStringLiteral("4"));
    // C is row 2 and 4 is column 3, with eight columns to a row: slot 19.
    EXPECT_EQ(slots, std::vector<int> { 2 * 8 + 3 });
    EXPECT_EQ(display3(), QStringLiteral("--"));
    EXPECT_TRUE(selectorActive);
    EXPECT_FALSE(selectorSelecting);

    // The digit first, then the letter.
    type(QStringLiteral("4"));
    EXPECT_EQ(display3(), QStringLiteral("-4"));
    type(QStringLiteral("a"));
    // The lower-case letter counts as A, giving 0 * 8 + 3. Slot 19 is still first in the list,
    // hence back().
    EXPECT_EQ(slots.back(), 3);
}

TEST_F(KeySelectionTest, ARepeatedSymbolCancelsAndABadSlotIsInvalid)
{
    type(QStringLiteral("CC"));
    // The second C ends the entry before a code is complete, so no slot is looked up.
    EXPECT_TRUE(slots.empty());
    EXPECT_EQ(display3(), QStringLiteral("--"));
    EXPECT_TRUE(selectionValid);

    type(QStringLiteral("H8"));  // slot 63: no title there
    // H is row 7 and 8 is column 7: 7 * 8 + 7.
    EXPECT_EQ(slots, std::vector<int> { 63 });
    EXPECT_EQ(displayLines(1).value().value(4), QStringLiteral("Invalid selection. Try again."));
    EXPECT_EQ(display3(), QStringLiteral("--"));

    // A symbol that belongs to no code changes nothing.
    type(QStringLiteral("K"));
    EXPECT_EQ(selectorCode, QStringLiteral("--"));

    // Before the start-up is complete no symbol is taken.
    startupComplete = false;
    type(QStringLiteral("B"));
    // B is a valid first symbol, so only the start-up flag can keep it out.
    EXPECT_TRUE(selectorSymbol1.isEmpty());
}

TEST_F(KeySelectionTest, TheCompleteCodeGoesToValidateSelection)
{
    for (int i = 0; i < 3; ++i) {
        TrackRecord record;
        record.trackId = i + 1;
        record.trackTitle = QStringLiteral("Title %1").arg(i);
        record.filename = path(QStringLiteral("t%1.mp3").arg(i));
        mediaList.append(record);
    }
    trackCount = 3;
    freePlay = true;
    playState.set(PlayState::playing);  // so the selection is only queued
    // Replaces the recorder: A2 is slot 1, which becomes track index 1, the second record, whose
    // trackId is 2.
    titleInSlot = [](int slot) -> std::optional<int> { return slot; };
    type(QStringLiteral("A2"));
    ASSERT_EQ(playQueue.size(), 1);
    EXPECT_EQ(playQueue.first().trackIndex, 1);
}

} // namespace
