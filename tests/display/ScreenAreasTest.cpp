/*
 * Runs a ScreenAreaTracker against fake displays and a fake window and checks the areas and
 * revision count it publishes. A test places the displays and the window, lets startedWith run the
 * display manager, and then calls the tracker directly or through window and watcher events.
 * Results are read from shared values such as primaryArea and layoutRevision, so a second pass
 * within one test first resets the display state and installs the fakes again.
 */
#include "DisplayTestFixture.h"

class ScreenAreasTest : public DisplayTest
{
protected:
    // Place the displays and the window before calling this, as the manager starts here. The start
    // task is run to its end before the watcher is fetched. preferred counts from 1, so 2 picks
    // the second display.
    DisplayWatcher &startedWith(bool singleScreen, int preferred = 1)
    {
        runTask(startDisplayManager());
        DisplayWatcher &w = displayWatcher();
        w.stopDisplayPolling(); // the test drives the refreshes
        w.setMultiScreenOverride(singleScreen);
        setPreferredPrimaryDisplay(preferred);
        return w;
    }
    ScreenAreaTracker tracker;
};

TEST_F(ScreenAreasTest, OneDisplayBothAreasAreTheWindow)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 1600, 900);
    startedWith(true);
    tracker.updateScreenSizes();
    EXPECT_EQ(primaryArea.value(), QRectF(0, 0, 1600, 900));
    EXPECT_EQ(secondaryArea.value(), QRectF(0, 0, 1600, 900));
    // One update raises the revision by one, although it sets two areas.
    EXPECT_EQ(layoutRevision.value(), 1);
    EXPECT_TRUE(logText().contains("No secondary display. Superimposing over primary."));
}

TEST_F(ScreenAreasTest, TwoDisplaysMultiScreenAreasAreTheDisplaysInWindowCoordinates)
{
    displays.displays = { makeDisplay("L", "DISPLAY1", QRectF(0, 0, 1920, 1080)),
        makeDisplay("R", "DISPLAY2", QRectF(1920, 0, 1920, 1080)) };
    displays.primary = displays.displays.first();
    window.windowBounds = QRectF(0, 0, 3840, 1080);
    startedWith(false);
    tracker.updateScreenSizes();
    EXPECT_EQ(primaryArea.value(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(secondaryArea.value(), QRectF(1920, 0, 1920, 1080));

    // The primary on the right: its origin moves into the window.
    resetDisplayFloorForTesting();
    setDisplayPlatform(&displays, &window);
    // A new tracker, so that nothing the first one remembers can affect this pass.
    ScreenAreaTracker second;
    startedWith(false, 2);
    second.updateScreenSizes();
    EXPECT_EQ(primaryArea.value(), QRectF(1920, 0, 1920, 1080));
    EXPECT_EQ(secondaryArea.value(), QRectF(0, 0, 1920, 1080));
}

TEST_F(ScreenAreasTest, OnlySizeOrOrientationChangesRecomputeTheAreas)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 1600, 900);
    DisplayWatcher &w = startedWith(true);
    // Without these listeners the events below would not reach the tracker; the direct update
    // after it sets the base revision of 1 that the later counts build on.
    tracker.addDisplayWatcherListeners();
    tracker.updateScreenSizes();
    ASSERT_EQ(layoutRevision.value(), 1);

    window.windowBounds = QRectF(100, 100, 1600, 900); // moved only
    window.emitEvent("moved");
    EXPECT_EQ(layoutRevision.value(), 1);

    // The assignment itself notifies the tracker; no window event is sent here.
    w.orientation = Orientation::portrait; // same size, other orientation
    EXPECT_EQ(layoutRevision.value(), 2);

    // The window sits at (100, 100) but the area starts at (0, 0): in single-screen mode it takes
    // the window's size and not its position.
    window.windowBounds = QRectF(100, 100, 1200, 900);
    window.emitEvent("resized");
    EXPECT_EQ(primaryArea.value(), QRectF(0, 0, 1200, 900));

    tracker.isMounted = [] { return false; };
    window.windowBounds = QRectF(100, 100, 1000, 900);
    window.emitEvent("resized");
    EXPECT_EQ(primaryArea.value(), QRectF(0, 0, 1200, 900));
    EXPECT_TRUE(logText().contains("Update Screen Size: Not mounted. Doing nothing."));
}

TEST_F(ScreenAreasTest, DisplayCountChangeSnapsAStraddlingWindowOnlyInMultiScreenMode)
{
    for (const bool singleScreen : { false, true }) {
        resetDisplayFloorForTesting();
        setDisplayPlatform(&displays, &window);
        useOneDisplay();
        // The window reaches from x = 1000 to 2600, so it crosses the edge at 1920 once the second
        // display is added.
        window.windowBounds = QRectF(1000, 0, 1600, 900);
        DisplayWatcher &w = startedWith(singleScreen);
        ScreenAreaTracker areas;
        areas.addDisplayWatcherListeners();
        // With one display already known, the refresh to two counts as a change.
        areas.knownDisplayCount = 1;
        areas.lastMovedDisplayId = QString("L"); // keep the move out of this test

        displays.displays << makeDisplay("R", "DISPLAY2", QRectF(1920, 0, 1280, 1024));
        runTask(w.refreshDisplays());
        if (singleScreen) {
            EXPECT_EQ(window.windowBounds, QRectF(1000, 0, 1600, 900));
        } else {
            // The snapped window covers both displays: 1920 + 1280 = 3200 wide and as high as the
            // taller one, 1080.
            EXPECT_EQ(window.windowBounds, QRectF(0, 0, 3200, 1080));
        }
        EXPECT_EQ(areas.knownDisplayCount, 2);
    }
}

TEST_F(ScreenAreasTest, FirstCountChangeMovesTheWindowOntoItsDisplayOnce)
{
    useTwoDisplays();
    // x = 1950 lies on the right display, which starts at 1920, so that is the one the window must
    // fill.
    window.windowBounds = QRectF(1950, 10, 800, 600);
    DisplayWatcher &w = startedWith(true);
    tracker.onDisplayCountChanged();
    EXPECT_EQ(tracker.lastMovedDisplayId, QString("R"));
    // The id is recorded at once, but the move may land later, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return window.windowBounds == QRectF(1920, 0, 1280, 1024); }));

    // Same count again: no move, but the snapshot is still written.
    window.windowBounds = QRectF(1950, 10, 800, 600);
    const int snapshots = countOf("📸 Snapshot →");
    tracker.onDisplayCountChanged();
    EXPECT_EQ(window.windowBounds, QRectF(1950, 10, 800, 600));
    EXPECT_EQ(countOf("📸 Snapshot →"), snapshots + 1);
    Q_UNUSED(w);
}

TEST(RectsBoundingRect, HoldsEveryRectangle)
{
    EXPECT_EQ(rectsBoundingRect({}), QRectF());
    // Together they span x from -5 to 15 and y from 0 to 30, which gives a width of 20 and a
    // height of 30.
    EXPECT_EQ(
        rectsBoundingRect({ QRectF(10, 10, 5, 5), QRectF(-5, 0, 2, 30) }), QRectF(-5, 0, 20, 30));
}
