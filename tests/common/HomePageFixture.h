#pragma once

#include <memory>

#include <QCoreApplication>

#include "OneFakeDisplay.h"
#include "TestSupport.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "screen/HomePage.h"
#include "settings/SaverSettings.h"

// A home page on one fake 1920 x 1080 display: a fresh application folder, the log at level
// 5, and the monitor handling, the start-up signals and the saver settings at their start
// values before and after each test.
class HomePageFixture : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        openLog(5);
        useOneFakeDisplay(displays, window);
    }
    void TearDown() override
    {
        page.reset();
        QCoreApplication::processEvents();
        setDisplayPlatform(nullptr, nullptr);
        AppFolderTest::TearDown();
    }

    // A started page of the given size, with both areas set.
    void openPage(QRectF primary, QRectF secondary, QSize size = QSize(1920, 1080))
    {
        primaryArea.reset(primary);
        secondaryArea.reset(secondary);
        page = std::make_unique<HomePage>();
        page->resize(size);
        page->start();
        QCoreApplication::processEvents();
    }

    FakeDisplayService displays;
    FakeWindowService window;
    std::unique_ptr<HomePage> page;
};
