/*
 * Checks display detection and window placement against two real monitors, through the Qt services
 * instead of fakes. The fixture skips other platforms, then each set-up registers the services,
 * runs initScreens and waits for its completion signal. After a settling delay the tests compare
 * the window, the shared rectangles and the log with the known monitor layout.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "TestSupport.h"
#include "core/Async.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "platform/QtDisplayService.h"
#include "platform/QtWindowService.h"

// These run under scripts/with-two-monitors.sh, on a real X server with a 1920x1080
// monitor at 0,0 and a 1280x1024 one at 1920,0. Elsewhere they skip.
class TwoMonitorTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp at once, so neither the base set-up nor the log is started
        // on another platform.
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs the two-monitor X server (scripts/with-two-monitors.sh)";
        }
        AppFolderTest::SetUp();
        openLog(5);
    }

    // Sets the screens up over a real window and waits until it is ready.
    void setUpScreens(ScreenSettings settings)
    {
        setDisplayPlatform(&displayService, &windowService);
        CompletionSignal ready;
        ASSERT_TRUE(runTask(initScreens(settings, &ready)));
        QElapsedTimer timer;
        timer.start();
        // Handles events in slices of up to 10 ms and stops after 5 s, so a set-up that never
        // completes fails the assertion below instead of hanging.
        while (!ready.isCompleted() && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_TRUE(ready.isCompleted());
        // Let the server apply the geometry and the watcher see it.
        runTask(delayMs(300));
    }

    QtDisplayService displayService;
    QWidget window;
    // Declared after window because it takes its address; members are destroyed in reverse, so the
    // service goes before the widget.
    QtWindowService windowService { &window };
};

TEST_F(TwoMonitorTest, QtSeesTwoScreensNamedByPosition)
{
    const auto displays = displayService.allDisplays();
    ASSERT_TRUE(displays.ok());
    // Has to be fatal: the at(0) and at(1) below need both entries.
    ASSERT_EQ(displays.value->size(), 2);
    const DisplayInfo &left = displays.value->at(0);
    const DisplayInfo &right = displays.value->at(1);
    EXPECT_EQ(left.name, QString("DISPLAY1"));
    EXPECT_EQ(displayRect(left), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(right.name, QString("DISPLAY2"));
    EXPECT_EQ(displayRect(right), QRectF(1920, 0, 1280, 1024));
}

TEST_F(TwoMonitorTest, SetUpSpansBothDisplaysFrameless)
{
    setUpScreens({});
    EXPECT_TRUE(displayWatcher().isMultiScreenActive());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    // The widths add up, 1920 + 1280 = 3200, while the height is that of the taller monitor.
    EXPECT_EQ(window.geometry(), QRect(0, 0, 3200, 1080));
    EXPECT_EQ(userPrimaryRect.value(), QRectF(0, 0, 1920, 1080));

    ScreenAreaTracker areas;
    areas.updateScreenSizes();
    EXPECT_EQ(primaryArea.value(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(secondaryArea.value(), QRectF(1920, 0, 1280, 1024));
    const QString log = logText();
    EXPECT_TRUE(log.contains("[DISPLAYINFO]: 🖥️ Display (DISPLAY1 (LEFT)"));
    EXPECT_TRUE(log.contains("[DISPLAYINFO]: 🖥️ Display (DISPLAY2 (RIGHT)"));
}

TEST_F(TwoMonitorTest, SingleScreenModeOpensOnTheChosenDisplay)
{
    setUpScreens({ .primaryDisplayNumber = 2, .singleScreenMode = true });
    EXPECT_FALSE(displayWatcher().isMultiScreenActive());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    const QRect right(1920, 0, 1280, 1024);
    // Only containment is checked, as the window may take any place and size within the second
    // monitor.
    EXPECT_TRUE(right.contains(window.geometry()))
        << window.geometry().x() << "," << window.geometry().y() << " " << window.width() << "x"
        << window.height();
    EXPECT_EQ(userPrimaryRect.value(), QRectF(1920, 0, 1280, 1024 - 56));
}
