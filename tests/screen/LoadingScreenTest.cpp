// The loading screen: it asks for the home page exactly once, whatever order the skin
// step, the window and the fallback come in, and draws its three lines where they belong.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "TestSupport.h"
#include "core/ProductInfo.h"
#include "core/StartupSignals.h"
#include "display/ScreenSetup.h"
#include "models/TitlePages.h"
#include "screen/LoadingScreen.h"

namespace {

class Loading : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        loadingFallbackMs = 300;
        screen.start();
        QObject::connect(&screen, &LoadingScreen::homeRequested, [this] { ++requests; });
    }
    void TearDown() override
    {
        loadingFallbackMs = 10000;
        userPrimaryRect.reset(QRectF());
        AppFolderTest::TearDown();
    }
    // Lets the event loop run past the fallback time.
    void settle() { runEventsFor(loadingFallbackMs + 200); }

    LoadingScreen screen;
    int requests = 0;
};

} // namespace

TEST_F(Loading, TheSkinStepThenTheWindow)
{
    readyToLoadSkin.set(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 0); // the window is not ready yet
    EXPECT_EQ(selectionPointer.value(), -1);
    viewportReady().complete();
    ASSERT_TRUE(waitUntil([&] { return requests == 1; }));
    EXPECT_EQ(selectionPointer.value(), 0);
    settle(); // the fallback finds the skin step begun and does nothing
    EXPECT_EQ(requests, 1);
}

TEST_F(Loading, TheWindowThenTheSkinStep)
{
    viewportReady().complete();
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 0); // only the skin step (or the fallback) opens the home page
    readyToLoadSkin.set(true);
    ASSERT_TRUE(waitUntil([&] { return requests == 1; }));
    settle();
    EXPECT_EQ(requests, 1);
}

TEST_F(Loading, TheSkinStepFlickersBeforeTheWindowIsReady)
{
    readyToLoadSkin.set(true);
    readyToLoadSkin.set(false);
    readyToLoadSkin.set(true);
    QCoreApplication::processEvents();
    viewportReady().complete();
    settle();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(screen.navigated());
    readyToLoadSkin.set(false);
    readyToLoadSkin.set(true); // no longer listened to
    settle();
    EXPECT_EQ(requests, 1);
}

TEST_F(Loading, WithoutTheSkinStepTheFallbackOpensTheHomePage)
{
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(waitUntil([&] { return requests == 1; }, 3000));
    EXPECT_GE(waited.elapsed(), loadingFallbackMs - 20);
    EXPECT_EQ(selectionPointer.value(), 0);
    readyToLoadSkin.set(true);
    viewportReady().complete();
    settle();
    EXPECT_EQ(requests, 1);
}

TEST_F(Loading, ADestroyedScreenOpensNothing)
{
    int orphanRequests = 0;
    {
        LoadingScreen gone;
        QObject::connect(&gone, &LoadingScreen::homeRequested, [&] { ++orphanRequests; });
        gone.start();
        readyToLoadSkin.set(true);
    }
    viewportReady().complete();
    settle();
    EXPECT_EQ(orphanRequests, 0);
}

TEST(LoadingLayout, LinesOnAFullHdDisplay)
{
    const LoadingLayout layout = loadingLayout(QSizeF(1920, 1080));
    EXPECT_DOUBLE_EQ(layout.fontSize, 108);
    EXPECT_DOUBLE_EQ(layout.titleTop, 216);
    const double titleHeight = QFontMetricsF(loadingTitleFont(108)).height();
    const double versionHeight = QFontMetricsF(loadingVersionFont(108)).height();
    EXPECT_NEAR(layout.versionTop - (layout.titleTop + titleHeight), 43.2, 1e-9);
    EXPECT_NEAR(layout.loadingTop - (layout.versionTop + versionHeight), 1080.0 / 35, 1e-9);
    EXPECT_DOUBLE_EQ(loadingLayout(QSizeF(1080, 1920)).fontSize, 108); // the shorter side
}

TEST(LoadingPicture, SplashAndTitleFillTheWindowBeforeTheDisplaysAreKnown)
{
    userPrimaryRect.reset(QRectF());
    LoadingScreen screen;
    screen.resize(960, 540);
    const QImage image = screen.grab().toImage();
    ASSERT_EQ(image.size(), QSize(960, 540));
    // The splash reaches the far corner (it is stretched over the window).
    EXPECT_NE(image.pixelColor(950, 530), QColor(Qt::black));
    // The title line: yellow #FFEB3B pixels in the band below a fifth of the height.
    const LoadingLayout layout = loadingLayout(QSizeF(960, 540));
    int yellow = 0;
    for (int y = int(layout.titleTop); y < int(layout.versionTop); ++y) {
        for (int x = 200; x < 760; ++x) {
            const QColor c = image.pixelColor(x, y);
            yellow += c.red() > 0xF0 && c.green() > 0xE0 && c.blue() < 0x70;
        }
    }
    EXPECT_GT(yellow, 200);
    // The loading line in red #FF0000.
    int red = 0;
    for (int y = int(layout.loadingTop); y < int(layout.loadingTop + layout.fontSize * 1.2); ++y) {
        for (int x = 200; x < 760; ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 0xF0 && c.green() < 0x20 && c.blue() < 0x20;
        }
    }
    EXPECT_GT(red, 200);
}
