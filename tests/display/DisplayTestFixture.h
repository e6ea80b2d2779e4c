#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include "TestSupport.h"
#include "display/DisplayManager.h"
#include "display/DisplayReset.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"

// Fake displays and a fake window behind the monitor handling, a fresh application
// folder and the log open at level 5.
class DisplayTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        setDisplayPlatform(&displays, &window);
        openLog(5);
    }

    // Two 1920 x 1080 and 1280 x 1024 displays side by side, the left one primary.
    void useTwoDisplays()
    {
        displays.displays = { makeDisplay("L", "DISPLAY1", QRectF(0, 0, 1920, 1080)),
            makeDisplay("R", "DISPLAY2", QRectF(1920, 0, 1280, 1024)) };
        displays.primary = displays.displays.first();
    }
    void useOneDisplay()
    {
        displays.displays = { makeDisplay("L", "DISPLAY1", QRectF(0, 0, 1920, 1080)) };
        displays.primary = displays.displays.first();
    }

    // Runs the event loop until the condition holds or a second has passed.
    template <typename Condition> static bool waitUntil(Condition condition, int limitMs = 1000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return condition();
    }

    int countOf(const QString &text) const { return int(logText().count(text)); }

    FakeDisplayService displays;
    FakeWindowService window;
};
