/*
 * Drives the display manager against a fake display service and a fake window, from picking a
 * display to starting up, moving the window and switching fullscreen. A test fills in the fakes,
 * calls the free functions and then checks the results, the shared state such as secondaries, and
 * the log. Start and fullscreen return tasks, which runTask brings to their end before the outcome
 * is checked. A failure set in a fake has to come out as an empty result and a log line, not as an
 * exception.
 */
#include "DisplayTestFixture.h"

namespace {

struct UnderCase
{
    const char *what;
    QRectF window;
    const char *expectedId; // nullptr: no display
};

} // namespace

TEST_F(DisplayTest, DisplayUnderWindowTakesLargestOverlapOnly)
{
    useTwoDisplays();
    // The left display spans x 0 to 1920, the right one 1920 to 3200. A window from 1800 to 2600
    // has 120 of its width on the left and 680 on the right, so R wins. At (1920, 1024) it only
    // touches the edges of both, and an overlap without area is no match.
    const UnderCase cases[] = {
        { "wholly on the left", QRectF(100, 100, 800, 600), "L" },
        { "straddling, mostly right", QRectF(1800, 100, 800, 600), "R" },
        { "straddling, mostly left", QRectF(1000, 100, 1000, 600), "L" },
        { "touching the left display's right edge from the right", QRectF(1920, 1024, 100, 50),
            nullptr },
        // Diagonal to both displays: negative width and height must not make an area.
        { "below and left of everything", QRectF(-500, 1200, 200, 200), nullptr },
        { "entirely outside", QRectF(5000, 5000, 100, 100), nullptr },
    };
    for (const UnderCase &c : cases) {
        // displayUnderWindow takes no argument and reads the bounds from the fake, so moving the
        // fake is all a case needs.
        window.windowBounds = c.window;
        const auto under = displayUnderWindow();
        if (c.expectedId) {
            ASSERT_TRUE(under.has_value()) << c.what;
            EXPECT_EQ(under->id, QString(c.expectedId)) << c.what;
        } else {
            EXPECT_FALSE(under.has_value()) << c.what;
        }
    }
    // One line for each of the three cases that expect no display.
    EXPECT_EQ(countOf("No matching display found for current window position"), 3);
}

TEST_F(DisplayTest, LargestDisplayKeepsTheFirstOfEqualOnesAndNeedsAVisibleArea)
{
    DisplayInfo a = makeDisplay("A", "DISPLAY1", QRectF(0, 0, 1920, 1080));
    DisplayInfo b = makeDisplay("B", "DISPLAY2", QRectF(1920, 0, 1920, 1080));
    displays.displays = { a, b };
    // Both have the same area, so a later display must be strictly larger to replace an earlier
    // one.
    EXPECT_EQ(largestDisplay({ a, b })->id, QString("A"));
    EXPECT_EQ(largestOfAllDisplays()->id, QString("A"));

    a.visibleSize.reset();
    b.visibleSize = QSizeF(0, 0);
    // A has no visible size and B one of 0 x 0; neither can be chosen, and the result is empty.
    EXPECT_FALSE(largestDisplay({ a, b }).has_value());
    // Full size counts for the largest of all displays.
    displays.displays = { a, b };
    EXPECT_EQ(largestOfAllDisplays()->id, QString("A"));
    EXPECT_EQ(displaysBoundingRect({ a, b }), QRectF(0, 0, 3840, 1080));
    EXPECT_EQ(displaysBoundingRect({}), QRectF());
}

TEST_F(DisplayTest, StartWithOneDisplaySetsSingleDisplayAndWaitsForTheWatcher)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    runTask(startDisplayManager());
    EXPECT_TRUE(managerInitialised);
    EXPECT_TRUE(singleDisplay);
    EXPECT_TRUE(secondaries.isEmpty());
    // The manager's start alone must leave the watcher ready; the test adds no wait of its own.
    EXPECT_TRUE(isWatcherReady());
    const QString log = logText();
    EXPECT_TRUE(log.contains("System reports 1 monitors available."));
    EXPECT_TRUE(log.contains("No available secondaries."));
    EXPECT_TRUE(log.contains("[DisplayManager]: 🖥️👨🏻💼🍾 Initialized."));
    EXPECT_FALSE(log.contains("Largest:"));
}

TEST_F(DisplayTest, ConcurrentStartsShareOneInitialisation)
{
    useTwoDisplays();
    window.windowBounds = QRectF(0, 0, 800, 600);
    auto first = startDisplayManager();
    // Asked for before the first start has been run to its end, while the third call comes after
    // it. Both must join the one initialisation.
    auto second = startDisplayManager();
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(startDisplayManager());
    // This shorter text matches the lines of both, so the next check names the manager to show
    // that it started once.
    EXPECT_EQ(countOf("🚀 Initializing..."), 2); // the manager's and the watcher's
    EXPECT_EQ(countOf("[DisplayManager]: 🖥️👨🏻💼🚀 Initializing..."), 1);
    ASSERT_EQ(secondaries.size(), 1);
    EXPECT_EQ(secondaries.first().id, QString("R"));
    EXPECT_TRUE(logText().contains("2⃣📏 Largest:   DISPLAY2"));
}

TEST_F(DisplayTest, PrimaryDisplayFailureIsLoggedAndEveryDisplayIsSecondary)
{
    useTwoDisplays();
    displays.primaryError = "service gone";
    queryDisplays();
    EXPECT_FALSE(systemPrimary.has_value());
    // Without a known primary there is nothing to leave out, so L joins R in the list.
    EXPECT_EQ(secondaries.size(), 2);
    EXPECT_TRUE(logText().contains("❌ Failed to get primary display: service gone"));
}

TEST_F(DisplayTest, WindowBoundsFailuresAndDisposal)
{
    window.windowBounds = QRectF(100, 50, 800, 600);
    EXPECT_EQ(currentWindowBounds(), QRectF(100, 50, 800, 600));
    // The window's top left corner is subtracted: 1920 - 100 = 1820 and 0 - 50 = -50.
    EXPECT_EQ(absoluteToRelative(QPointF(1920, 0)), QPointF(1820, -50));
    EXPECT_TRUE(logText().contains("Absolute 1920.0,0.0 → Relative 1820.0,-50.0"));

    window.failingCalls << "bounds";
    EXPECT_EQ(readWindowBounds(), QRectF());
    // A failed read returns an empty rectangle but keeps the last good bounds in the cache.
    EXPECT_EQ(cachedWindowBounds, QRectF(100, 50, 800, 600));
    EXPECT_TRUE(logText().contains("❌ Error getting window bounds: bounds unavailable"));

    window.failingCalls.clear();
    disposeDisplayManager();
    // After disposal the fake would answer again, yet the read stays empty and points come back
    // unconverted.
    EXPECT_EQ(readWindowBounds(), QRectF());
    EXPECT_EQ(absoluteToRelative(QPointF(5, 6)), QPointF(5, 6));
}

TEST_F(DisplayTest, PlaceWindowOnDisplayCoversItOrReportsFailure)
{
    useTwoDisplays();
    const auto placed = placeWindowOnDisplay(displays.displays[1]);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(*placed, QRectF(1920, 0, 1280, 1024));
    EXPECT_EQ(window.windowBounds, QRectF(1920, 0, 1280, 1024));
    EXPECT_TRUE(logText().contains("🚚 Move window to DISPLAY2 at (1920, 0)"));

    // From here the fake refuses to move, and the caller learns it from the empty result.
    window.failingCalls << "setBounds";
    EXPECT_FALSE(placeWindowOnDisplay(displays.displays[0]).has_value());
    EXPECT_TRUE(logText().contains("❌ Failed to move window: setBounds failed"));
}

TEST_F(DisplayTest, ToggleFullscreenTwice)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    window.maximized = true;
    // The task's result is the new state: true on entering fullscreen, false on leaving.
    EXPECT_TRUE(runTask(toggleFullscreen()));
    EXPECT_TRUE(isFullscreen.value());
    EXPECT_TRUE(window.fullScreen);
    EXPECT_TRUE(window.titleBarHidden);

    // The bounds change without a window event, so the watcher's values checked below show that
    // the second toggle brings them up to date. The window also began maximized and must not be so
    // afterwards.
    window.windowBounds = QRectF(10, 20, 640, 480);
    EXPECT_FALSE(runTask(toggleFullscreen()));
    EXPECT_FALSE(window.fullScreen);
    EXPECT_FALSE(window.titleBarHidden);
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(displayWatcher().windowSize.value(), QSizeF(640, 480));
    EXPECT_EQ(displayWatcher().windowPosition.value(), QPointF(10, 20));
    EXPECT_TRUE(logText().contains("🗖 Fullscreen mode toggled → false"));
}
