/*
 * Tests the watcher that keeps display and window values up to date: its first refresh, the choice
 * of primary and secondary display, the rescue of a window whose display has gone, change signals,
 * polling and disposal. The fakes must be filled in before started() is called, because the
 * manager's start already runs the watcher's first refresh. A test then alters a fake, triggers a
 * refresh, window event or poll tick, and reads the watcher's values, the fake window or the log.
 * Tests that call pollTick by hand stop the polling first, so that no timer refresh mixes in.
 */
#include <stdexcept>

#include "DisplayTestFixture.h"

class DisplayWatcherTest : public DisplayTest
{
protected:
    // A started manager and watcher over the current fake displays.
    DisplayWatcher &started()
    {
        // The start must have finished before the watcher is handed out, since callers read its
        // values at once. The reference is to the one global watcher and ends with its disposal.
        runTask(startDisplayManager());
        return displayWatcher();
    }
};

TEST_F(DisplayWatcherTest, FirstRefreshSetsEverythingAndReportsReadyOnce)
{
    useTwoDisplays();
    window.windowBounds = QRectF(100, 100, 800, 600);
    DisplayWatcher &w = started();
    runTask(w.refreshDisplays()); // a later refresh must not repeat the ready line

    EXPECT_EQ(w.displays.value()->size(), 2);
    EXPECT_EQ(w.currentDisplay.value()->id, QString("L"));
    EXPECT_EQ(w.windowSize.value(), QSizeF(800, 600));
    EXPECT_EQ(w.orientation.value(), Orientation::landscape);
    EXPECT_TRUE(w.lastChange.value().has_value());
    const QString log = logText();
    EXPECT_TRUE(log.contains("❓ Display count changed: null → 2"));
    EXPECT_TRUE(log.contains("🧲 Display changed: null → L"));
    // The first refresh has no earlier bounds to compare with, so none may be reported as old.
    EXPECT_FALSE(log.contains("Old bounds:"));
    // Counted over the whole log, which by now covers both the first refresh and the later one.
    EXPECT_EQ(countOf("Initial refresh complete."), 1);
    EXPECT_TRUE(log.contains("Multi-Screen Mode: Enabled."));
    EXPECT_TRUE(log.contains("Polling every 33ms"));
}

TEST_F(DisplayWatcherTest, PreferredPrimaryNumberChoosesByTrailingNumber)
{
    // One preferred number, the displays that must then be primary and secondary, and whether each
    // of the two log lines is expected.
    struct Case
    {
        int preferred;
        const char *primaryId;
        const char *secondaryId;
        bool noPreference;
        bool invalidWarning;
    };
    // The displays are named so that the largest one is the second.
    const Case cases[] = {
        { 0, "R", "L", true, false },
        { 1, "L", "R", false, false },
        { 2, "R", "L", false, false },
        { 3, "R", "L", false, false }, // 3 is not above 2 + 1: no warning, largest taken
        { 4, "R", "L", false, true },
    };
    for (const Case &c : cases) {
        // Each case needs a new watcher without the previous case's choice. The reset comes first,
        // and the fakes are then connected again before the start.
        resetDisplayFloorForTesting();
        setDisplayPlatform(&displays, &window);
        displays.displays = { makeDisplay("L", "DISPLAY1", QRectF(0, 0, 1280, 1024)),
            makeDisplay("R", "DISPLAY2", QRectF(1280, 0, 1920, 1080)) };
        displays.primary = displays.displays.first();
        window.windowBounds = QRectF(0, 0, 800, 600);
        DisplayWatcher &w = started();
        // The log keeps growing across the cases, so only the part written after this point is
        // searched. Otherwise the line from case 0 would also be found in case 1.
        const qsizetype logStart = logText().size();
        // With 0 the largest display is taken: R has 1920 x 1080 = 2073600 pixels against 1310720
        // for L. 1 matches the trailing number of DISPLAY1 and picks L although it is smaller. 4
        // is above 2 + 1, so the warning is logged and R is taken. The display not chosen becomes
        // the secondary.
        setPreferredPrimaryDisplay(c.preferred);
        ASSERT_TRUE(w.userPrimaryDisplay.value()) << c.preferred;
        EXPECT_EQ(w.userPrimaryDisplay.value()->id, QString(c.primaryId)) << c.preferred;
        ASSERT_TRUE(w.secondaryDisplay.value()) << c.preferred;
        EXPECT_EQ(w.secondaryDisplay.value()->id, QString(c.secondaryId)) << c.preferred;
        const QString log = logText().mid(logStart);
        EXPECT_EQ(log.contains("No preferred display specified"), c.noPreference) << c.preferred;
        EXPECT_EQ(
            log.contains("WARNING: Invalid display specified. Selecting \"Largest Available\"."),
            c.invalidWarning)
            << c.preferred;
    }
}

TEST_F(DisplayWatcherTest, SingleScreenOverrideLeavesNoSecondary)
{
    useTwoDisplays();
    window.windowBounds = QRectF(0, 0, 800, 600);
    DisplayWatcher &w = started();
    // True forces single screen mode even though two displays are present. The preferred number
    // still decides the primary, but the other display is not made secondary.
    w.setMultiScreenOverride(true);
    setPreferredPrimaryDisplay(2);
    EXPECT_FALSE(w.isMultiScreenActive());
    EXPECT_EQ(w.userPrimaryDisplay.value()->id, QString("R"));
    EXPECT_FALSE(w.secondaryDisplay.value().has_value());
    EXPECT_FALSE(w.secondaryDisplayRect().has_value());
    // Windowed on one screen the title bar comes off the primary rectangle.
    EXPECT_EQ(w.primaryDisplayRect(), QRectF(1920, 0, 1280, 1024 - 56));
    EXPECT_TRUE(logText().contains("Single screen mode enforced. No secondary configured."));
}

TEST_F(DisplayWatcherTest, NamesWithoutNumberAreReportedOnce)
{
    displays.displays = { makeDisplay("A", "Built-in", QRectF(0, 0, 1920, 1080)) };
    displays.primary = displays.displays.first();
    window.windowBounds = QRectF(0, 0, 800, 600);
    DisplayWatcher &w = started();
    // Asked twice on purpose: the name fails to give a number both times, but may be reported only
    // once.
    setPreferredPrimaryDisplay(1);
    setPreferredPrimaryDisplay(1);
    EXPECT_EQ(w.userPrimaryDisplay.value()->id, QString("A")); // the largest instead
    EXPECT_EQ(countOf("Display name \"Built-in\" has no numeric suffix."), 1);
}

TEST_F(DisplayWatcherTest, RemovedDisplayMovesTheWindowToWhereItWasLastSeenOrTheFirst)
{
    DisplayInfo a = makeDisplay("A", "DISPLAY1", QRectF(0, 0, 1920, 1080));
    DisplayInfo b = makeDisplay("B", "DISPLAY2", QRectF(1920, 0, 1920, 1080));
    DisplayInfo c = makeDisplay("C", "DISPLAY3", QRectF(3840, 0, 1920, 1080));
    displays.displays = { a, b, c };
    displays.primary = a;
    // x 3900 lies within C, which spans 3840 to 5760.
    window.windowBounds = QRectF(3900, 100, 800, 600); // on C
    DisplayWatcher &w = started();
    ASSERT_EQ(w.currentDisplayId, QString("C"));

    // C goes: no display holds the corner, and C is not there any more: the first display.
    displays.displays = { a, b };
    // This refresh only moves the window to A's corner; the current display still reads C when it
    // ends.
    runTask(w.refreshDisplays());
    EXPECT_EQ(window.windowBounds.topLeft(), QPointF(0, 0));
    EXPECT_EQ(w.currentDisplay.value()->id, QString("C")); // nothing else updated yet
    // No refresh is called here. The new value has to arrive while waitUntil runs the event loop,
    // within its limit of one second.
    EXPECT_TRUE(waitUntil([&] { return w.currentDisplay.value()->id == QString("A"); }));

    // The window's display left while the window was seen on B: back to B.
    displays.displays = { a, b, c };
    window.windowBounds = QRectF(2000, 100, 800, 600);
    // Records B as the display the window was last seen on, since x 2000 lies between 1920 and
    // 3840.
    runTask(w.refreshDisplays());
    ASSERT_EQ(w.currentDisplayId, QString("B"));
    // x 6000 is beyond the right edge of C at 5760, so no display holds the window, while B
    // remains in the shorter list.
    window.windowBounds = QRectF(6000, 100, 800, 600);
    displays.displays = { a, b };
    runTask(w.refreshDisplays());
    EXPECT_EQ(window.windowBounds.topLeft(), QPointF(1920, 0));
}

TEST_F(DisplayWatcherTest, UnchangedBoundsSendNoChange)
{
    useTwoDisplays();
    window.windowBounds = QRectF(0, 0, 800, 600);
    DisplayWatcher &w = started();
    int changes = 0;
    // Connected after the start, so the changes of the first refresh are not counted.
    QObject::connect(&w, &DisplayWatcher::changed, [&] { ++changes; });

    // A display is added; the window stays where it was.
    displays.displays << makeDisplay("X", "DISPLAY3", QRectF(3200, 0, 800, 600));
    runTask(w.refreshDisplays());
    EXPECT_EQ(w.displays.value()->size(), 3);
    EXPECT_EQ(changes, 0);

    // A window event with the same bounds: only the geometry line.
    const int updatedBefore = countOf("Updated:\t");
    window.emitEvent("focus");
    EXPECT_EQ(countOf("Updated:\t"), updatedBefore + 1);
    EXPECT_EQ(changes, 0);

    // x goes from 0 to 50 and the width from 800 to 900, so position and size each send one
    // change.
    window.windowBounds = QRectF(50, 0, 900, 600);
    window.emitEvent("resized");
    EXPECT_EQ(changes, 2); // size and position
    window.emitEvent("docked"); // not followed
    // The focus and resized events added one line each, docked none.
    EXPECT_EQ(countOf("Updated:\t"), updatedBefore + 2);
}

TEST_F(DisplayWatcherTest, PollTickDuringARefreshDoesNothing)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    DisplayWatcher &w = started();
    // A timer refresh would also raise the call count compared below.
    w.stopDisplayPolling();
    const int calls = displays.allDisplaysCalls;
    // Set by hand to stand for a refresh under way. Both the tick and a direct refresh must then
    // return without asking for the displays.
    w.refreshInProgress = true;
    w.pollTick();
    runTask(w.refreshDisplays());
    EXPECT_EQ(displays.allDisplaysCalls, calls);
    // No real refresh was running that could clear the flag, so the test does it; the next tick
    // then asks for the displays again.
    w.refreshInProgress = false;
    w.pollTick();
    EXPECT_GT(displays.allDisplaysCalls, calls);
}

TEST_F(DisplayWatcherTest, PollTickRefreshesAtOnceAndLogsWhatEscapesIt)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    DisplayWatcher &w = started();
    w.stopDisplayPolling();
    runTask(w.refreshDisplays());

    // The tick's refresh is done when the tick returns: its values are there at once.
    window.windowBounds = QRectF(0, 0, 640, 480);
    // A plain call without runTask or a wait, so the refresh must be complete when it returns.
    w.pollTick();
    EXPECT_EQ(w.windowSize.value(), QSizeF(640, 480));
    EXPECT_FALSE(w.refreshInProgress);

    // A listener that throws must not take the event loop down with the tick.
    const Subscription throwing = w.windowSize.subscribe(
        [](const std::optional<QSizeF> &) { throw std::runtime_error("listener broke"); });
    // The size has to differ from 640 x 480, because an unchanged value would not reach the
    // throwing listener.
    window.windowBounds = QRectF(0, 0, 320, 240);
    w.pollTick();
    EXPECT_TRUE(logText().contains("ERROR:\t[DisplayWatcher] refresh failed: listener broke"));
}

TEST_F(DisplayWatcherTest, RefreshFailureIsLoggedAndTheNextRefreshRecovers)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    DisplayWatcher &w = started();
    displays.allDisplaysError = "enumeration failed";
    runTask(w.refreshDisplays());
    EXPECT_TRUE(logText().contains("❌ Error during display refresh: enumeration failed"));
    // The flag must be released on failure too; left set, it would turn each later refresh into
    // one that does nothing.
    EXPECT_FALSE(w.refreshInProgress);
    displays.allDisplaysError.clear();
    window.windowBounds = QRectF(0, 0, 640, 480);
    runTask(w.refreshDisplays());
    EXPECT_EQ(w.windowSize.value(), QSizeF(640, 480));
}

TEST_F(DisplayWatcherTest, SnapOnlyInMultiScreenMode)
{
    useTwoDisplays();
    // Lies across both displays, so snapping would visibly change it.
    window.windowBounds = QRectF(1000, 0, 1600, 900);
    DisplayWatcher &w = started();
    w.setMultiScreenOverride(true);
    w.snapWindowAcrossDisplays(allDisplays);
    // With single screen mode forced, the snap leaves the window where it was.
    EXPECT_EQ(window.windowBounds, QRectF(1000, 0, 1600, 900));
    w.setMultiScreenOverride(false);
    w.snapWindowAcrossDisplays(allDisplays);
    // The rectangle around both displays: 1920 + 1280 = 3200 wide and as high as the taller one,
    // 1080.
    EXPECT_EQ(window.windowBounds, QRectF(0, 0, 3200, 1080));
    EXPECT_TRUE(
        logText().contains("Snapped across 2 display(s) → Position: 0,0\tSize: 3200 x 1080"));
}

TEST_F(DisplayWatcherTest, DisposalClearsValuesAndStopsListening)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    DisplayWatcher &w = started();
    // Gives the preferred number a value, so that the check after disposal shows it was cleared.
    setPreferredPrimaryDisplay(1);
    EXPECT_EQ(window.listenerCount(), 1);
    runTask(disposeDisplayWatcher());
    EXPECT_EQ(window.listenerCount(), 0);
    EXPECT_FALSE(displayWatcherExists());
    EXPECT_FALSE(preferredPrimaryNumber.value().has_value());
    EXPECT_TRUE(logText().contains("🗑️ Global watcher disposed."));
    // The watcher behind w is gone by now, so w must not be read here; this only marks the
    // variable as used.
    Q_UNUSED(w);
}
