// The home page: its canvas and area layers, the main layer with the wallpaper and the
// places of the skin's parts, the start-up pipeline, the notification switch, and the
// clean-up that runs once however the page goes.
#include <algorithm>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

#include "HomePageFixture.h"
#include "TestSupport.h"
#include "app/Shutdown.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "models/CardDeckPlacement.h"
#include "models/Snackbar.h"
#include "models/TitlePages.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "playback/WallpaperController.h"
#include "screen/HomePage.h"
#include "screen/MainLayer.h"
#include "screen/MediaDisplay.h"
#include "screen/SkinTextDisplay.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

// The corners of the test wallpaper: four quadrants of distinct colours.
const QColor topLeft(0xC0, 0x10, 0x10);
const QColor topRight(0x10, 0xC0, 0x10);
const QColor bottomLeft(0x10, 0x10, 0xC0);
const QColor bottomRight(0xC0, 0xC0, 0x10);
const QColor pageColour(Qt::black);

// Tests set the window bounds and skin values, open the page with openPage and then read widget
// geometry, grabbed pixels and the log. Notifications start out enabled as a setting but
// suppressed, so that a test can see the page lift the suppression.
class Home : public HomePageFixture
{
protected:
    void SetUp() override
    {
        HomePageFixture::SetUp();
        notificationsEnabled.reset(true);
        snackbarsSuppressed.reset(true);
        resetWallpaperLayer();
        isFullscreen.reset(true); // no title bar: the wallpaper has the whole area
    }
    // The main screen is up: from now on the wallpaper controller, and with it the main
    // layer, follows the primary area.
    void mainScreenUp()
    {
        // The signal is completed by hand, without the start-up pipeline. The page must already be
        // open, because the wait below reads its main layer until that has taken over the
        // controller's rectangle.
        mainUiReady().complete();
        runTask(wallpaperController().updateRect());
        ASSERT_TRUE(waitUntil([&] {
            return page->mainLayer()->wallpaperRect() == wallpaperController().rect.value();
        }));
    }
    // The picture is decoded off the event loop and faded in.
    bool wallpaperShown() const
    {
        // A layer that does not exist yet counts as not shown. A loaded picture is not enough
        // either: during the fade its colours mix with what lies behind, and comparisons of exact
        // pixel colours would fail.
        const WallpaperLayer *layer = page->mainLayer()->wallpaper();
        return layer && layer->hasPicture() && layer->paintedOpacity() == 1.0;
    }
    QString writeWallpaper(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        const int w = width / 2;
        const int h = height / 2;
        QPainter painter(&image);
        painter.fillRect(0, 0, w, h, topLeft);
        // The right and lower quadrants take the remainder, so an odd size leaves no uncovered
        // strip: a width of 65 is split into 32 and 33.
        painter.fillRect(w, 0, width - w, h, topRight);
        painter.fillRect(0, h, w, height - h, bottomLeft);
        painter.fillRect(w, h, width - w, height - h, bottomRight);
        painter.end();
        const QString file = path("skins/Default/images/background.png");
        writeFileBytes(file, QByteArray());
        EXPECT_TRUE(image.save(file, "PNG"));
        return file;
    }
    QImage frame() const { return page->grab().toImage(); }
    int logCount(const QString &text) const { return int(logText().count(text)); }
};

} // namespace

TEST(HomeCanvas, ReachesTheFarEdgesOfBothAreasAndAtLeastFullHd)
{
    struct Case
    {
        QRectF primary;
        QRectF secondary;
        QSizeF canvas;
    } cases[] = {
        { QRectF(0, 0, 1280, 720), QRectF(0, 0, 1280, 720), QSizeF(1920, 1080) },
        { QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024), QSizeF(3200, 1080) },
        { QRectF(100, 50, 1280, 720), QRectF(100, 50, 1280, 720), QSizeF(1920, 1080) },
        { QRectF(0, 0, 2560, 1440), QRectF(0, 0, 2560, 1440), QSizeF(2560, 1440) },
        { QRectF(1280, 0, 1920, 1200), QRectF(0, 0, 1280, 1024), QSizeF(3200, 1200) },
    };
    // The canvas runs from 0 to the farthest right and bottom edges, but is at least 1920 x 1080.
    // In the second case the right edge is 1920 + 1280 = 3200 and the bottom the larger of 1080
    // and 1024. In the third, the edges at 1380 and 770 are both below the minimum.
    for (const Case &c : cases) {
        EXPECT_EQ(homeCanvasSize(c.primary, c.secondary), c.canvas)
            << c.canvas.width() << "x" << c.canvas.height();
    }
}

TEST_F(Home, LaysTheAreasOutOnTheCanvasAndEachFollowsOnlyItsOwnArea)
{
    window.windowBounds = QRectF(0, 0, 3200, 1080);
    openPage(QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1280, 1024), QSize(3200, 1080));
    EXPECT_EQ(page->canvas()->geometry(), QRect(0, 0, 3200, 1080));
    EXPECT_EQ(page->primaryLayer()->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(page->secondaryLayer()->geometry(), QRect(1920, 0, 1280, 1024));
    EXPECT_EQ(page->mainLayer()->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(page->primaryLayer()->isVisibleTo(page.get()));
    EXPECT_TRUE(page->secondaryLayer()->isVisibleTo(page.get()));
    EXPECT_EQ(logCount("[HOME]: 🏠👑 App window size: 3200.0 x 1080.0"), 1);
    EXPECT_EQ(
        logCount(
            "[HOME]: 🏠📺1\u20E3 Building Primary Display: Position: ⬅️0,⬆️0\tSize: "
            "↔️1920 x ↕️1080"),
        1);
    EXPECT_EQ(logCount("[HOME]: 🏠📺2\u20E3 Building Secondary Display:\tPosition: "
                       "⬅️1920,⬆️0\tSize: ↔️1280 x ↕️1024"),
        1);

    secondaryArea = QRectF(1920, 0, 1280, 1000);
    ASSERT_TRUE(waitUntil([&] { return page->secondaryLayer()->height() == 1000; }));
    // The wait ends as soon as the secondary layer has its new height. Processing the remaining
    // events gives a rebuild of the primary layer the chance to happen and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(logCount("Building Primary Display"), 1); // the primary layer was not rebuilt
    EXPECT_EQ(logCount("Building Secondary Display"), 2);

    secondaryArea = QRectF();
    ASSERT_TRUE(waitUntil([&] { return !page->secondaryLayer()->isVisibleTo(page.get()); }));
}

TEST_F(Home, BuildsNothingWhileTheWindowBoundsAreUnknown)
{
    window.windowBounds = QRectF();
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    EXPECT_FALSE(page->canvas()->isVisibleTo(page.get()));
    EXPECT_EQ(logCount("Building Master UI"), 0);
    EXPECT_EQ(frame().pixelColor(960, 540), pageColour);

    window.windowBounds = QRectF(0, 0, 1920, 1080);
    page->show();
    // The new bounds take effect when the page is next resized. The page becomes 1079 high, yet
    // the log line says 1080: the layout takes its size from the window bounds, not from the page.
    page->resize(1920, 1079); // the next change builds
    EXPECT_TRUE(page->canvas()->isVisibleTo(page.get()));
    EXPECT_EQ(
        logCount(
            "[HOME]: 🏠👑 Building Master UI: Position: ⬅️0,⬆️0\tSize: ↔️1920 x "
            "↕️1080"),
        1);
}

TEST_F(Home, TheWallpaperIsStretchedOverThePrimaryArea)
{
    skinWallpaperFile.reset(writeWallpaper(1600, 1200));
    openPage(QRectF(0, 0, 1280, 720), QRectF(0, 0, 1280, 720), QSize(1280, 720));
    mainScreenUp();
    ASSERT_TRUE(waitUntil([&] { return page->mainLayer()->built(); }));
    ASSERT_TRUE(waitUntil([&] { return wallpaperShown(); }));
    const QImage image = frame();
    // The picture is 4:3, the area 16:9. With its ratio kept it would be 960 pixels wide and leave
    // 160 black ones on either side, so the samples at x = 2 and x = 1277 show that it is
    // stretched.
    EXPECT_EQ(image.pixelColor(2, 2), topLeft);
    EXPECT_EQ(image.pixelColor(1277, 2), topRight);
    EXPECT_EQ(image.pixelColor(2, 717), bottomLeft);
    EXPECT_EQ(image.pixelColor(1277, 717), bottomRight);
    EXPECT_EQ(image.pixelColor(636, 356), topLeft); // the middle of the picture sits
    EXPECT_EQ(image.pixelColor(644, 364), bottomRight); // at the middle of the area
    EXPECT_TRUE(logText().contains(
        "[MAINUI]: ⚓🏗️ Position: ⬅️0,⬆️0\tSize: ↔️1280 x ↕️720"));
}

// A skin without a wallpaper file still shows its parts, on the page's black: a screen
// that says it is ready shows its titles and buttons. Only a wallpaper that is not active
// (the page going) hides the parts too.
TEST_F(Home, WithoutAWallpaperFileThePartsStandOnBlack)
{
    openPage(QRectF(0, 0, 1280, 720), QRectF(0, 0, 1280, 720), QSize(1280, 720));
    mainScreenUp();
    auto *part = new QWidget;
    // A plain child widget paints no background by itself; without this the yellow would not
    // appear in the grabbed frame.
    part->setAutoFillBackground(true);
    QPalette palette = part->palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    part->setPalette(palette);
    page->mainLayer()->place(MainLayerPlace::display1, part, QRectF(0, 0, 200, 100));
    ASSERT_TRUE(waitUntil([&] { return page->mainLayer()->built(); }));
    EXPECT_TRUE(part->isVisibleTo(page.get()));
    EXPECT_EQ(frame().pixelColor(10, 10), QColor(Qt::yellow));
    // This point lies outside the 200 x 100 part and so shows what is behind the parts: black
    // without a file, the bottom right quadrant with one.
    EXPECT_EQ(frame().pixelColor(1277, 717), pageColour);

    skinWallpaperFile = writeWallpaper(64, 64);
    ASSERT_TRUE(waitUntil([&] { return wallpaperShown(); }));
    EXPECT_TRUE(part->isVisibleTo(page.get()));
    EXPECT_EQ(frame().pixelColor(1277, 717), bottomRight);

    skinWallpaperFile = QString();
    ASSERT_TRUE(waitUntil([&] { return frame().pixelColor(1277, 717) == pageColour; }));
    EXPECT_EQ(frame().pixelColor(10, 10), QColor(Qt::yellow));

    wallpaperController().active = false;
    ASSERT_TRUE(waitUntil([&] { return !page->mainLayer()->built(); }));
    EXPECT_FALSE(part->isVisibleTo(page.get()));
}

TEST_F(Home, PartsStandInTheirPlacesAtTheSkinScale)
{
    skinWallpaperFile.reset(writeWallpaper(64, 64));
    openPage(QRectF(0, 0, 1280, 720), QRectF(0, 0, 1280, 720), QSize(1280, 720));
    mainScreenUp();
    skinScale = SkinScale { 0.5, 0.5 };
    MainLayer *layer = page->mainLayer();
    auto *display3 = new QWidget;
    auto *icons = new QWidget;
    auto *overlay = new QWidget;
    // Placed out of order: the places decide what lies above what.
    layer->place(MainLayerPlace::display3, display3, QRectF(100, 100, 400, 200));
    layer->place(MainLayerPlace::keyOverlay, overlay);
    layer->place(MainLayerPlace::iconDeck, icons, QRectF(0, 0, 1000, 1000));
    // Position and size are both scaled: 100 * 0.5 = 50 and 400 * 0.5 = 200. The overlay, placed
    // without a rectangle, fills the whole area whatever the scale.
    EXPECT_EQ(display3->geometry(), QRect(50, 50, 200, 100));
    EXPECT_EQ(icons->geometry(), QRect(0, 0, 500, 500));
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1280, 720));
    // Qt draws siblings in the order of the child list, so a lower index lies further down.
    // display3 was placed first and still ends up above the icon deck.
    const QObjectList order = layer->parts()->children();
    EXPECT_LT(order.indexOf(icons), order.indexOf(display3));
    EXPECT_LT(order.indexOf(display3), order.indexOf(overlay));

    // Parts already in place follow a later change of scale, each axis by its own factor: y
    // becomes 100 * 2.0 = 200 and the height 200 * 2.0 = 400, while x and width return to 100 and
    // 400.
    skinScale = SkinScale { 1.0, 2.0 };
    EXPECT_EQ(display3->geometry(), QRect(100, 200, 400, 400));
    // The page puts its own SelectorDisplay at this place, so the widget is searched for among the
    // parts instead of being expected alone.
    const std::vector<QWidget *> inPlace = layer->partsAt(MainLayerPlace::display3);
    EXPECT_NE(std::find(inPlace.begin(), inPlace.end(), display3), inPlace.end());
}

TEST_F(Home, TheDisplaysStandInTheirPlaces)
{
    openPage(QRectF(0, 0, 1280, 720), QRectF(0, 0, 1280, 720), QSize(1280, 720));
    MainLayer *layer = page->mainLayer();
    // The null pointer passed in only gives the template its type T and is not dereferenced. The
    // size is tested first because front() needs a vector that is not empty.
    const auto placedAs = [layer]<typename T>(MainLayerPlace where, T *) {
        const std::vector<QWidget *> parts = layer->partsAt(where);
        return parts.size() == 1 && qobject_cast<T *>(parts.front()) != nullptr;
    };
    EXPECT_TRUE(placedAs(MainLayerPlace::display1, static_cast<NowPlayingDisplay *>(nullptr)));
    EXPECT_TRUE(placedAs(MainLayerPlace::display2, static_cast<QueueDisplay *>(nullptr)));
    EXPECT_TRUE(placedAs(MainLayerPlace::display3, static_cast<SelectorDisplay *>(nullptr)));
    EXPECT_TRUE(placedAs(MainLayerPlace::display4, static_cast<CreditDisplay *>(nullptr)));
    ASSERT_NE(page->mediaDisplay(), nullptr);
    EXPECT_EQ(page->mediaDisplay()->parentWidget(), page->mediaDisplayPlace());
    EXPECT_EQ(page->mediaDisplay()->geometry(), page->mediaDisplayPlace()->rect());
}

TEST_F(Home, TheStartUpRunsAfterTheFirstFrameAndEndsWithTheMainUiReady)
{
    bool polled = false;
    // The hook replaces the gamepad start, so it is installed before the pipeline can run. It
    // refers to a local variable, which is why the hooks are set back to their defaults once the
    // main screen is ready.
    homeHooks().startGamepadPolling = [&]() -> QCoro::Task<> {
        polled = true;
        co_return;
    };
    viewportReady().complete();
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    EXPECT_FALSE(mainUiReady().isCompleted()); // nothing has been painted yet
    page->show();
    ASSERT_TRUE(waitUntil([] { return mainUiReady().isCompleted(); }));
    homeHooks() = HomeHooks();
    EXPECT_TRUE(polled);
    EXPECT_DOUBLE_EQ(cardDeckOpacity.value(), 1.0);
    const QString log = logText();
    const auto started = log.indexOf("[HOME]: 🏠🚀 Starting initialization pipeline...");
    const auto complete = log.indexOf("[HOME]: 🏠🏁 Startup pipeline complete.");
    ASSERT_GE(started, 0);
    EXPECT_GT(complete, started);
    // The main layer's own ready line may come after the signal has completed, so it is waited for
    // and not just checked.
    ASSERT_TRUE(waitUntil([&] {
        return mainUiReady().isCompleted() && logText().contains("[MAINUI]: ⚓🟢 Ready.");
    }));
    // Notifications come back 100 ms after the pipeline.
    EXPECT_TRUE(snackbarsSuppressed.value());
    ASSERT_TRUE(waitUntil([] { return !snackbarsSuppressed.value(); }, 1000));
    ASSERT_TRUE(waitUntil([&] { return page->hasFocus(); }));
}

TEST_F(Home, WithNotificationsOffTheStartUpLeavesThemSuppressed)
{
    notificationsEnabled.reset(false);
    viewportReady().complete();
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    page->show();
    ASSERT_TRUE(waitUntil([&] { return page->startupComplete(); }));
    // Well past the 100 ms delay, so a switch-on that was merely late would have shown by now.
    runEventsFor(250);
    EXPECT_TRUE(snackbarsSuppressed.value());
    EXPECT_FALSE(logText().contains("Re-enabling snackbar notifications"));
}

TEST_F(Home, ALaterSwitchOffCancelsAPendingSwitchOn)
{
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    page->setSnackbarNotifications(true);
    page->setSnackbarNotifications(false);
    runEventsFor(HomePage::notificationsResumeMs * 2);
    EXPECT_TRUE(snackbarsSuppressed.value());
    page->setSnackbarNotifications(true);
    ASSERT_TRUE(waitUntil([] { return !snackbarsSuppressed.value(); }, 1000));
    EXPECT_EQ(logCount("[HOME]: 🏠🪶 Disabling snackbar notifications."), 1);
    // The message belongs to the request, not to its effect: the cancelled switch-on is counted
    // along with the later one.
    EXPECT_EQ(logCount("[HOME]: 🏠🪶 Re-enabling snackbar notifications."), 2);
}

TEST_F(Home, DisposalCleansUpOnceAndTheShutdownFindsNothingLeft)
{
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    HomePage *raw = page.get();
    const auto registered = registeredCleanupStates();
    EXPECT_NE(std::find(registered.begin(), registered.end(), raw), registered.end());

    page.reset();
    // Deleting the page sets off a clean-up that can go on after the destructor has returned. Its
    // end is awaited here so that the shutdown below meets a page that is completely gone.
    ASSERT_TRUE(waitUntil([&] {
        return logText().contains("[DisplayManager]: 🖥️👨🏻💼🗑️ Disposed.");
    }));
    EXPECT_TRUE(homeDisposing);
    EXPECT_TRUE(snackbarsSuppressed.value());
    runTask(disposeRegisteredPages());
    EXPECT_EQ(logCount("[HOME]: 🏠🗑️ Cleaning up..."), 1);
    EXPECT_EQ(logCount("[MAINUI]: ⚓🪞🗑️ Cleaning up Wallpaper resources..."), 1);
    const QString log = logText();
    EXPECT_LT(log.indexOf("[HOME]: 🏠🗑️ Shut down initiated."),
        log.indexOf("[HOME]: 🏠🗑️ Cleaning up..."));
    EXPECT_LT(log.indexOf("[HOME]: 🏠🗑️ Cleaning up..."),
        log.indexOf("[HOME]: 🏠🗑️ Resources cleaned up."));
    EXPECT_TRUE(log.contains("[MAINUI]: ⚓🪞🗑️ Shut down initiated."));
    EXPECT_TRUE(registeredCleanupStates().empty());
}

TEST_F(Home, TheShutdownCleansUpOnceAndALaterDisposalDoesNotRepeatIt)
{
    openPage(QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080));
    // The shutdown comes first here, while the page object is still alive. The later destructor
    // must notice that the clean-up is done; events are processed after it so that a repeated one
    // would show in the log.
    runTask(disposeRegisteredPages());
    EXPECT_EQ(logCount("[HOME]: 🏠🗑️ Cleaning up..."), 1);
    EXPECT_FALSE(page->canvas()->isVisibleTo(page.get())); // the screen stays empty
    page.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(logCount("[HOME]: 🏠🗑️ Cleaning up..."), 1);
    EXPECT_EQ(logCount("[MAINUI]: ⚓🪞🗑️ Cleaning up Wallpaper resources..."), 1);
}

namespace {

// A minimal state that counts its clean-ups. The counter belongs to the test and not to the
// object, so it can still be read after the object is deleted.
class Member : public AsyncCleanupState
{
public:
    explicit Member(int *runs)
        : runs(runs)
    {
        // Called from this constructor, virtual calls reach the overrides of Member, typeName
        // among them. From the base class constructor they would not.
        registerForCleanup();
    }
    // The clean-up has to start in this destructor: once the base class destructor runs, the
    // Member part is gone and a virtual call no longer reaches its asyncCleanup. After a shutdown
    // that has already cleaned up, the call must not run it again.
    ~Member() override { disposeWithCleanup(); }
    QCoro::Task<> asyncCleanup() override
    {
        ++*runs;
        co_return;
    }
    QString typeName() const override { return QStringLiteral("Member"); }
    int *runs;
};

} // namespace

TEST(CleanupRegistry, TheNewerStateOfATypeKeepsItsPlaceWhenTheOlderGoes)
{
    int olderRuns = 0;
    int newerRuns = 0;
    auto older = std::make_unique<Member>(&olderRuns);
    // Both objects are of one type, and the registry lists one state for it: the newer takes the
    // place of the older, which still cleans itself up when it is deleted.
    auto newer = std::make_unique<Member>(&newerRuns);
    auto registered = registeredCleanupStates();
    ASSERT_EQ(std::count(registered.begin(), registered.end(), newer.get()), 1);
    EXPECT_EQ(std::count(registered.begin(), registered.end(), older.get()), 0);

    // The older must not take the newer one's entry with it, or the shutdown below would pass the
    // newer by and newerRuns would stay 0.
    older.reset(); // its own clean-up runs, the newer one stays registered
    EXPECT_EQ(olderRuns, 1);
    registered = registeredCleanupStates();
    EXPECT_EQ(std::count(registered.begin(), registered.end(), newer.get()), 1);

    runTask(disposeRegisteredPages());
    EXPECT_EQ(newerRuns, 1);
    newer.reset();
    EXPECT_EQ(newerRuns, 1);
    EXPECT_TRUE(registeredCleanupStates().empty());
}
