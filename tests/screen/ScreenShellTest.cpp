// The first window's pieces: the display lines, the exit button, the exit question
// and the hand-over from the loading screen to the home page.
#include <gtest/gtest.h>

#include <QPushButton>

#include "RecordingPresenter.h"
#include "RecordingServices.h"
#include "TestSupport.h"
#include "app/Shutdown.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "models/DisplayLines.h"
#include "models/ScreenGlobals.h"
#include "models/Snackbar.h"
#include "playback/Messages.h"
#include "screen/ButtonAction.h"
#include "screen/ExitQuestion.h"
#include "screen/LoadingScreen.h"
#include "screen/OptionsMenu.h"
#include "settings/Settings.h"

class ScreenShellTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        setAppServices(&services);
    }
    void TearDown() override
    {
        // The services are a member of the fixture, so the global pointer is cleared before that
        // member is destroyed.
        setAppServices(nullptr);
        AppFolderTest::TearDown();
    }
    RecordingServices services;
};

TEST_F(ScreenShellTest, DisplayLinesStayInRange)
{
    openLog(5);
    // Until the line counts are set an update is dropped, and display 2 keeps its first text.
    updateDisplayLine(2, 1, "before any layout");
    EXPECT_EQ(displayLines(2).value(), QStringList { "Initialising..." });

    // The two counts are for displays 1 and 2. Displays 3 and 4 take one line each, as the cases
    // below show.
    setDisplayLineCounts(5, 3);
    struct Case
    {
        int display;
        int line;
        QString text;
        bool changes;
    } cases[] = {
        { 1, 1, "Title", true },
        { 1, 5, "Message", true },
        { 1, 6, "past the end", false },
        { 2, 3, "Third", true },
        { 2, 0, "line zero", false },
        { 3, 1, "A1", true },
        { 3, 2, "one line only", false },
        { 4, 1, "07", true },
        { 0, 1, "display zero", false },
        { 5, 1, "no display five", false },
    };
    // A change is found by comparing the lines before and after, so a text that must change
    // something has to differ from what its line already holds.
    for (const Case &c : cases) {
        // Displays 0 and 5 are clamped to 1 and 4 for reading only. The update still gets the bad
        // number, and the nearest real display must stay as it was.
        const QStringList before = displayLines(qBound(1, c.display, 4)).value();
        updateDisplayLine(c.display, c.line, c.text);
        const QStringList after = displayLines(qBound(1, c.display, 4)).value();
        EXPECT_EQ(after != before, c.changes) << c.display << " " << c.line;
    }
    updateDisplayLine(1, 1, "null");
    updateDisplayLine(1, 2, "\"null\"");
    EXPECT_EQ(displayLines(1).value().mid(0, 2), QStringList({ "", "" }));
}

TEST_F(ScreenShellTest, ExitButtonEndsInTheShutdown)
{
    services.messageName = "BTN_EXIT";
    runTask(ButtonAction("BTN_EXIT"));
    // The recorded code is -1 until an exit is asked for, so 0 can only come from the shutdown.
    ASSERT_TRUE(waitUntil([&] { return services.exitCode == 0; }));
    EXPECT_TRUE(services.calls.contains("closeMediaDatabase"));
}

TEST_F(ScreenShellTest, ExitQuestionCancelAndExit)
{
    QWidget parent;
    ExitQuestion *question = showExitConfirmation(&parent);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), QString("Confirm Exit"));
    EXPECT_EQ(question->text(), QString("Are you sure you want to exit?"));
    // While a question is open, asking again returns the same one and does not stack a second.
    EXPECT_EQ(showExitConfirmation(&parent), question); // once
    // Checked with an assertion because both buttons are dereferenced below.
    ASSERT_TRUE(question->button("Cancel") && question->button("Exit"));
    question->button("Cancel")->click();
    // The event loop gets a turn before the test looks for the open question, so closing need not
    // be finished inside the click.
    QCoreApplication::processEvents();
    EXPECT_EQ(openExitQuestion(), nullptr);
    EXPECT_EQ(services.exitCode, -1);

    // Cancelling must leave the way free for a new question. The pointer is taken afresh because
    // the cancelled one may no longer exist.
    question = showExitConfirmation(&parent);
    ASSERT_NE(question, nullptr);
    question->button("Exit")->click();
    ASSERT_TRUE(waitUntil([&] { return services.exitCode == 0; }));
}

// The home page needs both signals. The window's is given first and must not be enough; the skin
// step then releases it.
TEST_F(ScreenShellTest, LoadingScreenWaitsForTheSkinStepAndTheWindow)
{
    LoadingScreen screen;
    bool finished = false;
    QObject::connect(&screen, &LoadingScreen::homeRequested, [&] { finished = true; });
    screen.start();
    viewportReady().complete();
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished); // the skin step has not begun
    readyToLoadSkin.set(true);
    EXPECT_TRUE(waitUntil([&] { return finished; }, 2000));
}

TEST(ScreenGlobals, IdleTimeStartsAtTheSaverFallback)
{
    // Not 0, which would start a saver at once on a home page opened before the ready state.
    EXPECT_EQ(screenSaverIdleSeconds, 600);
}

TEST_F(ScreenShellTest, NotificationsAreSkippedWhileSuppressedAndDeduplicated)
{
    // The queue is shared and holds a plain pointer to this local presenter, so it is detached
    // before the test returns.
    RecordingPresenter presenter;
    snackbarQueue().clear();
    snackbarQueue().setPresenter(&presenter);
    notificationsEnabled.reset(true);
    // Suppressed while the screen lays out its areas again (a request before the first
    // layout is kept instead).
    snackbarsSuppressed.set(false);
    // Going from false to true makes this a repeated layout, in which a request is dropped, not
    // kept for later.
    snackbarsSuppressed.set(true);
    showSnackbar(SnackbarRequest { .title = "hidden" });
    EXPECT_FALSE(snackbarQueue().current().has_value());

    snackbarsSuppressed.set(false);
    showSnackbar(SnackbarRequest { .title = "Skin 1 loaded" });
    // The same request twice in a row counts once, so three calls give the presenter two titles.
    showSnackbar(SnackbarRequest { .title = "Skin 1 loaded" });
    ASSERT_TRUE(snackbarQueue().current().has_value());
    EXPECT_EQ(snackbarQueue().current()->title, QString("Skin 1 loaded"));
    showSnackbar(SnackbarRequest { .title = "Next" });
    EXPECT_EQ(presenter.titles(), QStringList({ "Skin 1 loaded", "Next" }));
    snackbarQueue().clear();
    snackbarQueue().setPresenter(nullptr);
    // The flags are global, so they are set again for the tests that follow.
    snackbarsSuppressed.set(true);
    notificationsEnabled.reset(true);
}

TEST_F(ScreenShellTest, NoNotificationShowsWhileTheSettingsTurnThemOff)
{
    openLog(5);
    snackbarQueue().clear();
    // Suppression is lifted first, so that only the setting can be the reason for the skip.
    snackbarsSuppressed.set(false);
    notificationsEnabled.set(false);
    showSnackbar(SnackbarRequest { .title = "Now playing" });
    EXPECT_FALSE(snackbarQueue().current().has_value());
    // Nothing may be left waiting either, or the notice would appear once notifications are turned
    // on again.
    EXPECT_EQ(snackbarQueue().pending(), 0);
    EXPECT_TRUE(
        logText().contains("[SnackbarQueue]: 🍿Notifications disabled, snackbar skipped."));
    snackbarsSuppressed.set(true);
    notificationsEnabled.set(true);
}
