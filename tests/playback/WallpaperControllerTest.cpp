// The wallpaper's rectangle and the skin scale, following the primary area and the
// skin's design size once the main screen is up.
#include "playback/WallpaperController.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "skins/SkinGlobals.h"

namespace {

// The controller under test takes its input from shared values. SetUp gives the user's primary
// rectangle and the full-screen flag a known state before a test body builds a controller, which
// takes its starting rectangle from there.
class WallpaperControllerTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        userPrimaryRect.reset(QRectF(0, 0, 1920, 1080));
        isFullscreen.reset(true); // the wallpaper has the whole area
    }
    void TearDown() override
    {
        userPrimaryRect.reset(QRectF());
        AppFolderTest::TearDown();
    }
};

TEST_F(WallpaperControllerTest, StartsFromTheUserPrimaryRectAndFollowsTheSkinsFileAndScale)
{
    skinWallpaperFile.set(QStringLiteral("/skins/back.png"));
    WallpaperController controller;
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(controller.filename.value(), QStringLiteral("/skins/back.png"));
    EXPECT_FALSE(controller.active.value());
    EXPECT_EQ(controller.color.value().rgba(), 0x00000000u);
    EXPECT_EQ(controller.opacity.value(), 1.0);
    EXPECT_EQ(controller.scale.value(), (SkinScale { 1, 1 }));
    // The skin loader writes the skin's values; the controller shows them.
    skinWallpaperFile.set(QStringLiteral("/skins/other.mp4"));
    skinScale.set(SkinScale { 2, 3 });
    EXPECT_EQ(controller.filename.value(), QStringLiteral("/skins/other.mp4"));
    EXPECT_EQ(controller.scale.value(), (SkinScale { 2, 3 }));
}

TEST_F(WallpaperControllerTest, UpdatesWaitForTheMainScreenThenRunInOrder)
{
    openLog(4);
    WallpaperController controller;
    primaryArea.set(QRectF(0, 0, 1920, 960));
    skinDesignSize.set(QSizeF(1600, 1200)); // no change: the start value
    skinDesignSize.set(QSizeF(3840, 1920));
    // Gives the waiting updates a chance to run, so the unchanged values below show that they are
    // held back by the main screen and not just by the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(controller.scale.value(), (SkinScale { 1, 1 }));
    EXPECT_FALSE(logText().contains(QStringLiteral("Scale:")));

    mainUiReady().complete();
    // The held updates may finish later than complete() returns, hence the wait. They use the
    // latest values: 1920 / 3840 = 0.5 and 960 / 1920 = 0.5.
    ASSERT_TRUE(waitUntil([&] { return controller.scale.value() == SkinScale { 0.5, 0.5 }; }));
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1920, 960));
    const QString log = logText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("[WALLPAPER]: Controller: 🪞🎛️👣 Wallpaper:\t")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("[WALLPAPER]: Controller: 🪞🎛️🎯 Relative:\t")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("[WALLPAPER]: Controller: 🪞🎛️📐 Scale:\t\t0.5, 0.5.")));

    // Once the screen is up, a change is applied inside its notification.
    primaryArea.set(QRectF(0, 0, 1280, 1024));
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1280, 1024));
    // The axes scale separately, about 0.333 across and 0.533 down, so the skin's proportions are
    // not kept.
    EXPECT_EQ(controller.scale.value(), (SkinScale { 1280.0 / 3840, 1024.0 / 1920 }));
}

TEST_F(WallpaperControllerTest, ScaleIsTheAreaOverTheDesignAndNeverZeroOrInfinite)
{
    mainUiReady().complete();
    WallpaperController controller;
    // The scale of an axis is area divided by design, and an axis where either is 0 falls back to
    // 1 without touching the other: a width of 0 with 1080 / 1200 gives 1 and 0.9. The second
    // case's offset of 1920 has no effect on the scale.
    struct Case
    {
        QRectF area;
        QSizeF design;
        SkinScale scale;
    } cases[] = {
        { QRectF(0, 0, 1920, 1080), QSizeF(1600, 1200), { 1.2, 0.9 } },
        { QRectF(1920, 0, 1280, 1024), QSizeF(1280, 1024), { 1, 1 } },
        { QRectF(0, 0, 0, 1080), QSizeF(1600, 1200), { 1, 0.9 } }, // no width
        { QRectF(0, 0, 1920, 1080), QSizeF(0, 1200), { 1, 0.9 } }, // a design of no width
        { QRectF(0, 0, 1920, 1080), QSizeF(0, 0), { 1, 1 } },
    };
    for (const Case &c : cases) {
        skinDesignSize.set(c.design);
        primaryArea.set(c.area);
        // The explicit run recomputes the scale even when a set above repeats the current value
        // and so notifies nobody.
        auto update = controller.updateScale();
        runTask(std::move(update));
        // A zero width is still taken as the rectangle; the fallback to 1 concerns the scale.
        EXPECT_EQ(controller.rect.value(), c.area);
        EXPECT_DOUBLE_EQ(controller.scale.value().across, c.scale.across)
            << c.area.width() << " / " << c.design.width();
        EXPECT_DOUBLE_EQ(controller.scale.value().down, c.scale.down);
    }
}

TEST_F(WallpaperControllerTest, InAWindowTheTitleBarsHeightStaysFreeBelowTheSkin)
{
    mainUiReady().complete();
    WallpaperController controller;
    skinDesignSize.set(QSizeF(1920, 1080));
    primaryArea.set(QRectF(0, 0, 1600, 900));
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1600, 900));
    EXPECT_EQ(controller.scale.value(), (SkinScale { 1600.0 / 1920, 900.0 / 1080 }));
    // Out of full screen: the whole skin, its bottom row too, in what the title bar leaves.
    isFullscreen.set(false);
    // The title bar takes 56 of the height: 900 - 56 = 844, so the scale down goes from about
    // 0.833 to 844 / 1080, about 0.781, while across stays at 1600 / 1920.
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1600, 900 - 56));
    EXPECT_EQ(controller.scale.value(), (SkinScale { 1600.0 / 1920, (900.0 - 56) / 1080 }));
    isFullscreen.set(true);
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1600, 900));
}

TEST_F(WallpaperControllerTest, AnAreaThatIsNoRectangleFallsBackToTheUserPrimaryRect)
{
    mainUiReady().complete();
    openLog(1);
    WallpaperController controller;
    primaryArea.set(QRectF(0, 0, std::numeric_limits<double>::quiet_NaN(), 100));
    // The NaN width is rejected in favour of the rectangle from SetUp, and the failure is logged
    // rather than thrown.
    EXPECT_EQ(controller.rect.value(), QRectF(0, 0, 1920, 1080));
    EXPECT_TRUE(logText().contains(QStringLiteral(
        "[WALLPAPER]: Controller: 🪞🎛️⚠️ Failed to compute relative coordinates: ")));
}

TEST_F(WallpaperControllerTest, AControllerGoneBeforeTheScreenIsUpUpdatesNothing)
{
    {
        // The inner scope destroys the controller while its updates still wait for the main
        // screen, so they must not touch it when they resume.
        WallpaperController controller;
        primaryArea.set(QRectF(0, 0, 800, 600));
    }
    mainUiReady().complete(); // the waiting updates wake up and end quietly
    // Both shared values outlive the controller; a listener left on them would call into a
    // destroyed object.
    EXPECT_EQ(primaryArea.listenerCount(), 0);
    EXPECT_EQ(skinDesignSize.listenerCount(), 0);
}

} // namespace
