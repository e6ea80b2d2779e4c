// The whole shell with the default skin, headless: the window opens on the loading
// screen, hands over to the home page once the skin step has begun and the window is
// ready, and the home page shows the skin's wallpaper with a notification over it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <memory>

#include "OneFakeDisplay.h"
#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "models/Notice.h"
#include "models/TitlePages.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "screen/FadeSlideRoute.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "screen/MainLayer.h"
#include "screen/NotificationOverlay.h"
#include "screen/SkinChange.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"

namespace {

class Shell : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        resetMonitorHandlingForTesting();
        resetStartupSignalsForTesting();
        resetSettingsForTesting();
        resetSkinGlobalsForTesting();
        resetSkinChangeForTesting();
        resetTitlePagesForTesting();
        ensureSkinsFolder();
        openLog(5);
        resourcePaths = { QStringLiteral("skins") };
        skinNames = { QStringLiteral("Default") };
        currentSkinNumber = 1;
        userPrimaryRect.reset(QRectF(0, 0, 1920, 1080));
        runTask(registerFontFolders(appFolder));
        useOneFakeDisplay(displays, window);
        notificationsEnabled.reset(true);
    }
    void TearDown() override
    {
        app.reset();
        snackbarQueue().clear();
        resetMonitorHandlingForTesting();
        setDisplayPlatform(nullptr, nullptr);
        resetStartupSignalsForTesting();
        resetSkinGlobalsForTesting();
        resetSkinChangeForTesting();
        resetSettingsForTesting();
        userPrimaryRect.reset(QRectF());
        snackbarsSuppressed.reset(true);
        AppFolderTest::TearDown();
    }

    FakeDisplayService displays;
    FakeWindowService window;
    std::unique_ptr<JukeboxApp> app;
};

} // namespace

TEST_F(Shell, OpensOnTheLoadingScreenAndHandsOverToTheHomePageWithTheSkinsWallpaper)
{
    app = std::make_unique<JukeboxApp>();
    app->resize(1920, 1080);
    app->show();
    ASSERT_EQ(app->currentPage(), app->loadingScreen());
    // What the start-up does: the skin step begins, the skin loads, the window is ready.
    readyToLoadSkin.set(true);
    runTask(changeSkin(1));
    primaryArea.reset(QRectF(0, 0, 1920, 1080));
    secondaryArea.reset(QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(app->homePage(), nullptr);
    viewportReady().complete();
    ASSERT_TRUE(waitUntil([&] { return app->homePage() != nullptr; }));
    EXPECT_EQ(app->currentPage(), app->homeRoute());
    EXPECT_EQ(selectionPointer.value(), 0);
    ASSERT_TRUE(waitUntil([] { return mainUiReady().isCompleted(); }));
    ASSERT_TRUE(waitUntil([&] { return !app->homeRoute()->transitioning(); }, 3000));
    EXPECT_EQ(app->loadingScreen(), nullptr);  // there is no way back

    HomePage *home = app->homePage();
    ASSERT_TRUE(home->mainLayer()->built());
    const QImage shown = home->grab().toImage();
    const QImage wallpaper(skinWallpaperFile.value());
    ASSERT_FALSE(wallpaper.isNull());
    ASSERT_EQ(wallpaper.size(), QSize(1920, 1080));
    for (const QPoint corner : { QPoint(3, 3), QPoint(1916, 3), QPoint(3, 1076), QPoint(1916, 1076) }) {
        const QColor want = wallpaper.pixelColor(corner);
        const QColor got = shown.pixelColor(corner);
        EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green())
                      + std::abs(want.blue() - got.blue()),
                  6)
            << corner.x() << "," << corner.y();
    }
    // Not one flat colour: the neon frame of the skin is there too.
    EXPECT_NE(shown.pixelColor(3, 3), shown.pixelColor(960, 236));

    // A notification after the start-up lies over the home page, at the right.
    ASSERT_TRUE(waitUntil([] { return !snackbarsSuppressed.value(); }));
    showSnackbar(infoNotice(QChar(0xE405), QStringLiteral("Now playing")));
    SnackbarView *view = app->notificationOverlay()->view();
    ASSERT_NE(view, nullptr);
    view->setTime(1500);
    const QImage withNotice = app->grab().toImage();
    const QRectF box = view->boxRect();
    EXPECT_EQ(withNotice.pixelColor(int(box.right()) - 6, int(box.center().y())), snackbarInfoColor);
    EXPECT_EQ(withNotice.pixelColor(3, 3), shown.pixelColor(3, 3));
}
