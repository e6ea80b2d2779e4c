// The idle timer under the saver gate: sequences of flag changes, input and elapsed time
// against the log lines they write and the state they leave.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "TestSupport.h"
#include "core/Log.h"
#include "savers/SaverTimers.h"
#include "savers/ScreenSaverTimer.h"
#include "settings/SaverSettings.h"

namespace {

constexpr int idleSeconds = 30;

// The gate's flags are globals that the timer reads. Their reset() changes a value without an
// evaluation, while set() also makes an attached timer log its settings line and evaluate the gate
// again, so the choice between the two is part of what a test checks. Time moves only through
// clock.advance(), which takes milliseconds.
class ScreenSaverTimerTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // Level 5 leaves out the restart lines, which need level 6, so an exact comparison with
        // newLines() sees nothing when a countdown merely starts again.
        openLog(5);
    }
    void TearDown() override
    {
        // The timer is destroyed while the base class's set-up still stands, in case its end
        // writes to the log.
        timer.reset();
        AppFolderTest::TearDown();
    }

    // Builds a timer without attaching it, so no countdown runs until the test calls attach().
    // Zero cancel seconds give a run without auto-cancel. The counters are not cleared here and
    // carry on if a test builds several timers.
    void make(int cancelSeconds = 0, int idle = idleSeconds)
    {
        ScreenSaverTimer::Callbacks callbacks;
        callbacks.onActivate = [this] { ++activations; };
        callbacks.onReset = [this] { ++resets; };
        callbacks.onAutoCancel = [this] { ++cancels; };
        timer = std::make_unique<ScreenSaverTimer>(idle, cancelSeconds, callbacks, &clock);
    }
    // Belongs before attach(), as reset() starts no evaluation. The dialog flag is left alone and
    // must be false for the countdown to start.
    void open()
    {
        screenSaverEnabled.reset(true);
        screenSaverAllowed.reset(true);
    }

    // The idle timer's and the host's lines written since the last call, without their
    // time stamps.
    QStringList newLines()
    {
        QStringList lines;
        const QStringList all = logText().split(u'\n');
        for (qsizetype i = m_seen; i < all.size(); ++i) {
            // The first ": [" ends the time stamp. Skipping two characters keeps the bracket, so
            // "T: [Screensaver]: x" becomes "[Screensaver]: x". Lines without this mark are left
            // out.
            const qsizetype cut = all[i].indexOf(QStringLiteral(": ["));
            if (cut >= 0) {
                lines << all[i].mid(cut + 2);
            }
        }
        // A log that ends with a line break splits into its lines plus one empty item: two lines
        // give three items, and m_seen becomes 2, the index the next line will have. Counting the
        // empty item as seen would lose that line. The maximum keeps the position from moving
        // backwards.
        m_seen = std::max<qsizetype>(m_seen, all.size() - 1);
        return lines;
    }

    // Declared before the timer, which is given its address: members are destroyed in reverse
    // order, so the clock outlives the timer.
    ManualSaverTimers clock;
    std::unique_ptr<ScreenSaverTimer> timer;
    int activations = 0;
    int resets = 0;
    int cancels = 0;

private:
    qsizetype m_seen = 0;
};

const QString disabled = "[Screensaver]: 🌙 Globally disabled — stopping timer.";
const QString blocked = "[Screensaver]: 🌙 Blocked by internal setting — stopping timer.";
const QString stopped = "[Screensaver]: 🌙🛑 Stopped.";
const QString elapsed = "[Screensaver]: 🌙⏱️ Timer elapsed, activating.";
const QString noAutoCancel
    = "[Screensaver]: 🌙 No auto-cancel timer defined - Screensaver will run until user interrupts.";
const QString deactivated = "[Screensaver]: 🌙🔶 Deactivated.";

// The arguments follow the log line, allowed before enabled, whereas the Case table below has
// enabled first. changed(false, true, false) means not allowed, but enabled and with no dialog
// open.
QString changed(bool allowed, bool enabled, bool dialog)
{
    auto text = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    return "[Screensaver]: 🌙⚙️ Settings changed: allowed=" + text(allowed)
        + ", enabled=" + text(enabled) + ", isDialogActive=" + text(dialog);
}

} // namespace

TEST_F(ScreenSaverTimerTest, AClosedGateStopsEverythingAndIgnoresInput)
{
    struct Case
    {
        const char *name;
        bool enabled;
        bool allowed;
        bool dialog;
        QStringList lines;
    };
    // Only the enabled flag has a line of its own. A missing permission and an open dialog share
    // the "blocked" line, so the log does not tell them apart.
    const QList<Case> cases = {
        { "not enabled", false, true, false, { disabled, stopped } },
        { "not allowed", true, false, false, { blocked, stopped } },
        { "a dialog is open", true, true, true, { blocked, stopped } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screenSaverEnabled.reset(c.enabled);
        screenSaverAllowed.reset(c.allowed);
        screenSaverDialogActive.reset(c.dialog);
        make();
        // Drops whatever was logged before attach(), so the next call returns the lines of the
        // evaluation that attach() makes.
        newLines();
        timer->attach();
        EXPECT_EQ(newLines(), c.lines);
        EXPECT_FALSE(timer->idleTimerRunning());
        clock.advance(idleSeconds * 1000 * 2);
        EXPECT_EQ(activations, 0);
        if (!c.dialog) {
            // Activity with the gate closed neither logs nor restarts anything.
            timer->reportUserActivity("keyboard");
            EXPECT_EQ(newLines(), QStringList());
            EXPECT_FALSE(timer->idleTimerRunning());
        }
        // Destroyed before the next case changes the flags. The assignment in make() alone would
        // build the new timer while the old one still existed.
        timer.reset();
    }
}

TEST_F(ScreenSaverTimerTest, IdleTimeStartsTheRunAndActivityRestartsTheCountdown)
{
    open();
    make();
    timer->attach();
    EXPECT_EQ(newLines(), QStringList()); // the restart lines are written at level 6 only
    // onReset runs for each start of the countdown, including the one made by attach().
    EXPECT_EQ(resets, 1);
    clock.advance(idleSeconds * 1000 - 1);
    timer->reportUserActivity("mouse hover");
    EXPECT_EQ(resets, 2);
    // Twice 29,999 ms is nearly 60 seconds since attach(), yet only 29,999 ms since the last
    // activity, so one more millisecond is needed.
    clock.advance(idleSeconds * 1000 - 1);
    EXPECT_EQ(activations, 0); // every activity restarts the full idle time
    clock.advance(1);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(screenSaverActive.value());
    EXPECT_EQ(newLines(), QStringList({ elapsed, noAutoCancel }));

    // Reported twice for one event: the first ends the run, the second only restarts.
    timer->reportUserActivity("keyboard");
    timer->reportUserActivity("Keyboard");
    EXPECT_EQ(newLines(),
        QStringList(
            { "[Screensaver]: 🌙 User activity during active state (keyboard), deactivating.",
                deactivated }));
    EXPECT_FALSE(screenSaverActive.value());
    EXPECT_TRUE(timer->idleTimerRunning());
    // onAutoCancel is kept for the auto-cancel timer; a run ended by the user does not call it.
    EXPECT_EQ(cancels, 0);
    clock.advance(idleSeconds * 1000);
    EXPECT_EQ(activations, 2);
}

TEST_F(ScreenSaverTimerTest, OpeningAndClosingTheOptionsMenuStopsAndRestartsTheCountdown)
{
    open();
    make();
    timer->attach();
    // Uses up 20 of the 30 seconds. A countdown that merely paused would fire 10 seconds after the
    // menu closes; the checks below require the full 30.
    clock.advance(20'000);
    newLines();
    screenSaverAllowed.set(false); // the menu opens
    EXPECT_EQ(newLines(), QStringList({ changed(false, true, false), blocked, stopped }));
    EXPECT_FALSE(timer->idleTimerRunning());
    clock.advance(60'000);
    EXPECT_EQ(activations, 0);

    screenSaverAllowed.set(true); // and closes: the countdown starts from zero
    EXPECT_EQ(newLines(), QStringList({ changed(true, true, false) }));
    clock.advance(idleSeconds * 1000 - 1);
    EXPECT_EQ(activations, 0);
    clock.advance(1);
    EXPECT_EQ(activations, 1);
}

TEST_F(ScreenSaverTimerTest, ADialogTakesEffectAtTheNextEvaluationOnly)
{
    open();
    make();
    timer->attach();
    screenSaverDialogActive.set(true); // nobody listens to this flag
    EXPECT_TRUE(timer->idleTimerRunning());
    // Each set() logs the new flags before the verdict. The first finds the saver disabled, which
    // is tested before the dialog flag; the second gets past that test and is blocked by the
    // dialog.
    screenSaverEnabled.set(false);
    screenSaverEnabled.set(true);
    EXPECT_EQ(newLines(),
        QStringList({ changed(true, false, true), disabled, stopped, changed(true, true, true),
            blocked, stopped }));
    EXPECT_FALSE(timer->idleTimerRunning());
}

TEST_F(ScreenSaverTimerTest, ATimerThatFallsDueAfterTheGateClosedActivatesNothing)
{
    open();
    make();
    timer->attach();
    // Its expiry was already under way when the gate closed: no evaluation ran between.
    screenSaverAllowed.reset(false);
    // The timer reads the gate again when it expires. It logs neither a settings line nor the
    // "elapsed" line, as the refusal comes before activation.
    clock.advance(idleSeconds * 1000);
    EXPECT_EQ(newLines(), QStringList({ "[Screensaver]: 🌙 Activation blocked at trigger time" }));
    EXPECT_EQ(activations, 0);
    EXPECT_FALSE(screenSaverActive.value());
}

TEST_F(ScreenSaverTimerTest, AutoCancelEndsTheRunAndKeepsSavingOffUntilAllowedAgain)
{
    open();
    make(60);
    timer->attach();
    clock.advance(idleSeconds * 1000);
    EXPECT_EQ(newLines(),
        QStringList({ elapsed, "[Screensaver]: 🌙 Starting auto-cancel timer for 60 seconds." }));
    EXPECT_TRUE(timer->cancelTimerRunning());
    // The 60 seconds count from the activation, not from attach(). On expiry the timer sets
    // screenSaverAllowed to false, and its own listener then logs the change and stops the
    // countdown. Clearing the active flag alone would let the next idle period start the saver
    // again.
    clock.advance(60'000);
    EXPECT_EQ(newLines(),
        QStringList({ "[Screensaver]: 🌙 Auto-cancel timer elapsed, deactivating.",
            changed(false, true, false), blocked, stopped }));
    EXPECT_FALSE(screenSaverAllowed.value());
    EXPECT_FALSE(screenSaverActive.value());
    EXPECT_EQ(cancels, 1); // the saver stops showing
    EXPECT_FALSE(timer->idleTimerRunning());

    // Dismissal and input afterwards start nothing.
    timer->deactivateScreenSaver();
    EXPECT_EQ(newLines(),
        QStringList(
            { deactivated, "[Screensaver]: 🌙🚫 Deactivation complete — no restart (blocked)." }));
    timer->reportUserActivity("pointer down");
    clock.advance(idleSeconds * 1000 * 3);
    EXPECT_EQ(activations, 1);

    // Allowed again (the options menu closed): a whole new run.
    screenSaverAllowed.set(true);
    clock.advance(idleSeconds * 1000);
    EXPECT_EQ(activations, 2);
    EXPECT_TRUE(screenSaverActive.value());
}

TEST_F(ScreenSaverTimerTest, DismissalRestartsTheCountdownAndStopsTheAutoCancel)
{
    open();
    make(60);
    timer->attach();
    clock.advance(idleSeconds * 1000);
    newLines();
    timer->deactivateScreenSaver();
    EXPECT_EQ(newLines(), QStringList({ deactivated }));
    EXPECT_FALSE(timer->cancelTimerRunning());
    EXPECT_TRUE(timer->idleTimerRunning());
    clock.advance(59'000);
    EXPECT_TRUE(screenSaverAllowed.value()); // the old run's auto-cancel never fires
    // The dismissal came at the moment of activation, so the second run began 30 seconds later. It
    // is still active at 60 seconds, and an active run is not activated again, hence a count of
    // two.
    clock.advance(1000);
    EXPECT_EQ(activations, 2);
}

TEST_F(ScreenSaverTimerTest, AnIdleTimeOfZeroStartsTheSaverRightAfterEachActivity)
{
    open();
    make(0, 0);
    timer->attach();
    // Advancing by zero fires timers that are already due. The saver starts from the clock, not
    // inside the activity report, which is why the active flag is still false just after the
    // report below.
    clock.advance(0);
    EXPECT_EQ(activations, 1);
    timer->reportUserActivity("keyboard");
    EXPECT_FALSE(screenSaverActive.value());
    clock.advance(0);
    EXPECT_EQ(activations, 2);
}

TEST_F(ScreenSaverTimerTest, DisposeStopsAndStopsListening)
{
    open();
    // Taken before make() and compared as differences, so listeners registered elsewhere do not
    // matter.
    const int enabledListeners = screenSaverEnabled.listenerCount();
    const int allowedListeners = screenSaverAllowed.listenerCount();
    make();
    timer->attach();
    timer->attach(); // a second attach adds no second listener
    EXPECT_EQ(screenSaverEnabled.listenerCount(), enabledListeners + 1);
    newLines();
    timer->dispose();
    EXPECT_EQ(newLines(), QStringList({ stopped, "[Screensaver]: 🌙🗑️ Manager disposed." }));
    EXPECT_EQ(screenSaverEnabled.listenerCount(), enabledListeners);
    EXPECT_EQ(screenSaverAllowed.listenerCount(), allowedListeners);
    EXPECT_EQ(clock.runningCount(), 0);
    // With the listener gone, even a set() that closes the gate leaves no line in the log.
    screenSaverAllowed.set(false);
    EXPECT_EQ(newLines(), QStringList());
}
