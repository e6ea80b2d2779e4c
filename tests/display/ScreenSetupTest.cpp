/*
 * Runs the screen step of the start-up on fake displays and a fake window and checks how the
 * window is opened. Each scenario picks the displays and settings, calls initScreens, and waits
 * for the ready signal when a display was found. The outcome is then read from what the fake
 * window recorded, from globals such as singleScreenActive and userPrimaryRect, and from the log.
 * The number of displays and the settings together decide between a spanning frameless window and
 * one on a single display.
 */
#include "DisplayTestFixture.h"

#include "core/Async.h"
#include "core/ProductInfo.h"
#include "settings/Settings.h"

class ScreenSetupTest : public DisplayTest
{
protected:
    void TearDown() override { DisplayTest::TearDown(); }
    // Runs the screen step and waits for the window to be ready.
    bool setUpWith(ScreenSettings settings)
    {
        const bool found = runTask(initScreens(settings, &ready));
        // Without a display the step gives up and the ready signal is not expected, so waiting
        // would just use up the three seconds.
        if (found) {
            EXPECT_TRUE(waitUntil([&] { return ready.isCompleted(); }, 3000));
        }
        return found;
    }
    // Stays completed after a run; a second run in the same test must reset it, or the wait would
    // end at once.
    CompletionSignal ready;
};

TEST_F(ScreenSetupTest, OneDisplayOpensWindowedWithTitleBar)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    ASSERT_TRUE(setUpWith({}));
    EXPECT_TRUE(window.preventClose);
    // ASSERT, because the next lines dereference the optional.
    ASSERT_TRUE(window.shownWith.has_value());
    EXPECT_FALSE(window.shownWith->titleBarHidden);
    EXPECT_TRUE(window.shownWith->windowButtonsVisible);
    EXPECT_EQ(window.shownWith->minimumSize, QSizeF(800, 600));
    EXPECT_TRUE(window.maximized);
    EXPECT_TRUE(window.focused);
    // The settings passed in leave single-screen mode off; having one display turns it on.
    EXPECT_TRUE(activeScreenSettings.singleScreenMode);
    EXPECT_TRUE(singleScreenActive); // the global that later code reads
    // In a window with a title bar the usable height is 56 less: 1080 - 56 = 1024. Full screen and
    // the spanning window keep the full height.
    EXPECT_EQ(userPrimaryRect.value(), QRectF(0, 0, 1920, 1080 - 56));
    EXPECT_TRUE(
        logText().contains("Only one display found. Disabling multi-screen functionality."));
    EXPECT_TRUE(logText().contains("[SCREEN]: 🟢 Viewport window is ready."));
}

TEST_F(ScreenSetupTest, OneDisplayFullScreenKeepsTheFullHeight)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    ASSERT_TRUE(setUpWith({ .startFullscreen = true }));
    EXPECT_TRUE(isFullscreen.value());
    EXPECT_TRUE(window.shownWith->fullScreen);
    // Full screen takes the place of maximizing; the window does not get both.
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(userPrimaryRect.value(), QRectF(0, 0, 1920, 1080));
}

TEST_F(ScreenSetupTest, TwoDisplaysSpanFramelessAndSingleScreenModeStaysOnOne)
{
    useTwoDisplays();
    window.windowBounds = QRectF(0, 0, 800, 600);
    // Both the global and the setting ask for full screen, so the checks below show that
    // multi-screen mode overrides each.
    startFullscreen = true;
    ASSERT_TRUE(setUpWith({ .startFullscreen = true }));
    EXPECT_FALSE(startFullscreen); // multi-screen mode turns full screen off for good
    EXPECT_FALSE(singleScreenActive);
    EXPECT_EQ(window.windowBounds, QRectF(0, 0, 3200, 1080));
    EXPECT_TRUE(window.shownWith->titleBarHidden);
    EXPECT_FALSE(window.shownWith->windowButtonsVisible);
    // The minimum equals the whole span, so the window cannot be made smaller than the two
    // displays together.
    EXPECT_EQ(window.shownWith->minimumSize, QSizeF(3200, 1080));
    EXPECT_FALSE(window.shownWith->fullScreen);
    EXPECT_FALSE(isFullscreen.value());
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(userPrimaryRect.value(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(window.title, windowTitleText());

    resetDisplayFloorForTesting();
    setDisplayPlatform(&displays, &window);
    // Assigned in place, so the pointer just handed to setDisplayPlatform stays valid, while the
    // records of the first run are wiped.
    window = FakeWindowService();
    ready.resetForTesting();
    ASSERT_TRUE(setUpWith({ .primaryDisplayNumber = 2, .singleScreenMode = true }));
    EXPECT_EQ(window.windowBounds, QRectF(1920, 0, 1280, 1024));
    EXPECT_FALSE(window.shownWith->titleBarHidden);
    EXPECT_TRUE(window.maximized);
    // The second display keeps its desktop position, x = 1920, and loses the 56 of the title bar
    // mode: 1024 - 56 = 968.
    EXPECT_EQ(userPrimaryRect.value(), QRectF(1920, 0, 1280, 1024 - 56));
}

TEST_F(ScreenSetupTest, FailingWindowCallsAreLoggedAndTheScreenStillOpens)
{
    useOneDisplay();
    window.windowBounds = QRectF(0, 0, 800, 600);
    // Each name makes the fake's call of that name fail. A failure must be logged and not stop the
    // steps after it, or the ready signal would not come.
    window.failingCalls << "setTitle"
                        << "setBounds"
                        << "showWhenReady"
                        << "maximize"
                        << "focus";
    ASSERT_TRUE(setUpWith({}));
    EXPECT_TRUE(ready.isCompleted());
    EXPECT_TRUE(logText().contains("[SCREEN]: ❌ Window show failed: showWhenReady failed"));
    EXPECT_TRUE(logText().contains("[SCREEN]: ❌ Window bounds failed: setBounds failed"));
}

TEST_F(ScreenSetupTest, NoDisplayGivesFalseWithoutSetUp)
{
    displays.displays = { makeDisplay("L", "DISPLAY1", QRectF(0, 0, 1920, 1080)) };
    // The list still holds a display; the missing primary alone makes the step report that none
    // was found.
    displays.primary.reset();
    window.windowBounds = QRectF(0, 0, 800, 600);
    EXPECT_FALSE(runTask(initScreens({}, &ready)));
    EXPECT_TRUE(logText().contains("[SCREEN]: ❌ No displays detected."));
    EXPECT_FALSE(window.shownWith.has_value());
}

TEST(MonitorDiagonal, InchesRoundedToTwoDecimals)
{
    // The sides are in millimetres: the root of 527² + 296² is about 604.44, and divided by 25.4
    // that is 23.797, rounded to 23.8.
    EXPECT_DOUBLE_EQ(monitorDiagonalInches(527, 296), 23.8);
    EXPECT_DOUBLE_EQ(monitorDiagonalInches(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(monitorDiagonalInches(572, 290), 25.25);
}
