// The whole shell with the default skin, headless: the window opens on the loading
// screen, hands over to the home page once the skin step has begun and the window is
// ready, and the home page shows the skin's wallpaper with a notification over it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <algorithm>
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
#include "playback/WallpaperController.h"
#include "screen/FadeSlideRoute.h"
#include "screen/HomePage.h"
#include "screen/IconDeck.h"
#include "screen/IconView.h"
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
    // What the start-up does: the skin step begins, the skin loads, the window is ready
    // with its areas; then the home page enters and the main screen comes up.
    void startUp(QRectF area)
    {
        resetWallpaperControllerForTesting();
        app = std::make_unique<JukeboxApp>();
        app->resize(area.size().toSize());
        app->show();
        ASSERT_EQ(app->currentPage(), app->loadingScreen());
        readyToLoadSkin.set(true);
        runTask(changeSkin(1));
        primaryArea.set(area);
        secondaryArea.set(area);
        EXPECT_EQ(app->homePage(), nullptr);
        viewportReady().complete();
        ASSERT_TRUE(waitUntil([&] { return app->homePage() != nullptr; }));
        EXPECT_EQ(app->currentPage(), app->homeRoute());
        ASSERT_TRUE(waitUntil([] { return mainUiReady().isCompleted(); }));
        ASSERT_TRUE(waitUntil([&] { return !app->homeRoute()->transitioning(); }, 3000));
    }
    void TearDown() override
    {
        app.reset();
        snackbarQueue().clear();
        setDisplayPlatform(nullptr, nullptr);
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
    isFullscreen.reset(true);
    startUp(QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(selectionPointer.value(), 0);
    EXPECT_EQ(app->loadingScreen(), nullptr); // there is no way back

    HomePage *home = app->homePage();
    ASSERT_TRUE(home->mainLayer()->built());
    // The wallpaper's picture is read and scaled off the event loop: on a busy machine it may
    // come after the hand-over.
    ASSERT_TRUE(home->mainLayer()->wallpaper());
    ASSERT_TRUE(waitUntil([&] { return home->mainLayer()->wallpaper()->hasPicture(); }));
    const QImage shown = home->grab().toImage();
    const QImage wallpaper(skinWallpaperFile.value());
    ASSERT_FALSE(wallpaper.isNull());
    ASSERT_EQ(wallpaper.size(), QSize(1920, 1080));
    for (const QPoint corner :
        { QPoint(3, 3), QPoint(1916, 3), QPoint(3, 1076), QPoint(1916, 1076) }) {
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
    EXPECT_EQ(
        withNotice.pixelColor(int(box.right()) - 6, int(box.center().y())), snackbarInfoColor);
    EXPECT_EQ(withNotice.pixelColor(3, 3), shown.pixelColor(3, 3));
}

TEST_F(Shell, InAPlainWindowTheWholeSkinShowsAndStaysOnItsWallpaperAcrossSkinChanges)
{
    // A window of its own size on the one display, not full screen: the title bar's height
    // stays free at its bottom.
    window.windowBounds = QRectF(0, 0, 1600, 900);
    userPrimaryRect.reset(QRectF(0, 0, 1920, 1080 - 56));
    startUp(QRectF(0, 0, 1600, 900));
    HomePage *home = app->homePage();
    MainLayer *layer = home->mainLayer();
    ASSERT_TRUE(waitUntil([&] { return layer->built(); }));
    const QRectF skinArea(0, 0, 1600, 900 - 56);
    const SkinScale fitted { 1600.0 / 1920, (900.0 - 56) / 1080 };
    ASSERT_EQ(skinDesignSize.value(), QSizeF(1920, 1080));

    // Every icon, the bottom row of buttons too, lies whole inside the window, at its place
    // on the wallpaper: both are laid out from the same area and scale.
    const auto iconsOutOfPlace = [&] {
        QStringList wrong;
        IconDeck *deck = layer->iconDeck();
        for (const SkinIcon &icon : skinIcons) {
            IconView *view = deck->iconView(icon.iconNum);
            if (icon.iconSize.isEmpty()) {
                continue;
            }
            const QRect placed = scaledDesignRect(QRectF(icon.iconPosition, icon.iconSize), fitted);
            const QRect onPage(deck->mapTo(home, placed.topLeft()), placed.size());
            if (!view || view->targetRect() != placed || !deck->deckRect().contains(placed)
                || !skinArea.toRect().contains(onPage)) {
                wrong << icon.iconName;
            }
        }
        return wrong;
    };
    const auto laidOut = [&] {
        return skinScale.value() == fitted && layer->wallpaperRect() == skinArea
            && wallpaperController().rect.value() == skinArea && iconsOutOfPlace().isEmpty();
    };
    ASSERT_TRUE(waitUntil(laidOut));
    // Among them the players' buttons, whose row runs along the bottom of the skin's design.
    double lowestButton = 0;
    for (const SkinIcon &icon : skinIcons) {
        if (icon.clickable && !icon.iconSize.isEmpty()) {
            lowestButton = std::max(lowestButton, icon.iconPosition.y() + icon.iconSize.height());
        }
    }
    EXPECT_GT(lowestButton, 0.9 * 1080);

    // The skin again, as the skin button does: nothing moves.
    runTask(changeSkin(1));
    EXPECT_EQ(skinScale.value(), fitted);
    ASSERT_TRUE(waitUntil([&] { return layer->built(); }));
    EXPECT_TRUE(waitUntil(laidOut));
    EXPECT_EQ(iconsOutOfPlace(), QStringList());
}
