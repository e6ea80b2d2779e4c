// A saver run on a real home page: the idle time shows the saver over the primary area,
// input on the window ends it, pointer input on the page restarts the countdown, and the
// auto-cancel gives the screen back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "OneFakeDisplay.h"
#include "TestSupport.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "models/ScreenGlobals.h"
#include "models/TitlePages.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "playback/WallpaperController.h"
#include "savers/HomeScreenSaver.h"
#include "savers/ScreenSaverHost.h"
#include "settings/SaverSettings.h"
#include "skins/SkinGlobals.h"

namespace {

constexpr int idleMs = 30'000;

class HomeSaverTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        resetMonitorHandlingForTesting();
        resetStartupSignalsForTesting();
        resetSkinGlobalsForTesting();
        resetTitlePagesForTesting();
        resetSaverSettingsForTesting();
        openLog(5);
        useOneFakeDisplay(displays, window);
        screenSaver = "blank";
        showCoverArt = showSongInfo = false;
        screenSaverEnabled.reset(true);
        releaseScreenSaver(SaverBlocker::startup);
        screenSaverIdleSeconds = idleMs / 1000;
        homeHooks().createIdleTimer
            = [this](HomePage &page, std::function<void()> onActivate,
                  std::function<void()> onReset) -> std::unique_ptr<HomeIdleTimer> {
            auto made = std::make_unique<HomeScreenSaver>(
                page, std::move(onActivate), std::move(onReset), &clock);
            saver = made.get();
            return made;
        };
        ScreenSaverHost::keyHandler()
            = [this](SaverKeyPress press) -> QCoro::Task<std::optional<QString>> {
            hostKeys << press.key;
            co_return press.key == Qt::Key_A ? std::optional<QString>("BTN_A") : std::nullopt;
        };
    }
    void TearDown() override
    {
        page.reset();
        homeHooks() = HomeHooks();
        ScreenSaverHost::keyHandler() = &ScreenSaverHost::runBoundKey;
        resetMonitorHandlingForTesting();
        setDisplayPlatform(nullptr, nullptr);
        resetStartupSignalsForTesting();
        resetSkinGlobalsForTesting();
        resetSaverSettingsForTesting();
        AppFolderTest::TearDown();
    }

    void openPage(int cancelSeconds = 0)
    {
        screenSaverCancelTimeout = cancelSeconds;
        primaryArea.reset(QRectF(0, 0, 1280, 720));
        secondaryArea.reset(QRectF(1280, 0, 640, 720));
        page = std::make_unique<HomePage>();
        page->resize(1920, 1080);
        page->show();
        QApplication::setActiveWindow(page.get());
        page->start();
        viewportReady().complete();
        ASSERT_TRUE(waitUntil([&] { return page->startupComplete(); }));
        ASSERT_NE(saver, nullptr);
        ASSERT_TRUE(saver->timer().idleTimerRunning());
    }
    bool runStarts()
    {
        clock.advance(idleMs);
        return saver->host() && page->saverOverlay()->isVisible()
            && waitUntil([&] { return saver->host() && saver->host()->hasFocus(); }, 2000);
    }
    void pressOnWindow(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(page->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(page->windowHandle(), &release);
    }
    void moveOnWindow(QPointF at)
    {
        QMouseEvent move(QEvent::MouseMove, at, page->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(page->windowHandle(), &move);
    }
    int logCount(const QString &text) const { return int(logText().count(text)); }

    FakeDisplayService displays;
    FakeWindowService window;
    ManualSaverTimers clock;
    std::unique_ptr<HomePage> page;
    HomeScreenSaver *saver = nullptr;
    QList<int> hostKeys;
};

} // namespace

TEST_F(HomeSaverTest, TheIdleTimeShowsTheSaverAndABoundKeyEndsItAndRunsOnce)
{
    openPage();
    ASSERT_TRUE(runStarts());
    ScreenSaverHost *host = saver->host();
    EXPECT_EQ(host->parentWidget(), page->saverOverlay());
    // The page may lay its areas out again from the window once it is shown; the host
    // follows whatever the primary area is by then.
    EXPECT_EQ(host->geometry(), primaryArea.value().toRect());
    EXPECT_TRUE(screenSaverReady.value());
    EXPECT_TRUE(screenSaverActive.value());
    const QImage shot = page->grab().toImage();
    EXPECT_EQ(shot.pixel(640, 360), qRgb(0, 0, 0));

    // An unbound key goes to the host, not to the page, and the saver stays.
    pressOnWindow(Qt::Key_F7);
    waitUntil([] { return false; }, 50);
    EXPECT_TRUE(page->saverOverlay()->isVisible());
    pressOnWindow(Qt::Key_A);
    ASSERT_TRUE(waitUntil([&] { return !page->saverOverlay()->isVisible(); }, 2000));
    EXPECT_EQ(hostKeys, QList<int>({ Qt::Key_F7, Qt::Key_A }));
    EXPECT_EQ(logCount("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 1);
    EXPECT_EQ(logCount("User activity during active state"), 0); // the page heard no key
    EXPECT_FALSE(screenSaverReady.value());
    EXPECT_FALSE(screenSaverActive.value());
    EXPECT_TRUE(saver->timer().idleTimerRunning());
    EXPECT_TRUE(waitUntil([&] { return saver->host() == nullptr; }, 1000));
    EXPECT_TRUE(page->hasFocus());

    // The next run comes after a whole idle time, with a new host.
    ASSERT_TRUE(runStarts());
    EXPECT_NE(saver->host(), nullptr);
}

TEST_F(HomeSaverTest, PointerInputOnThePageRestartsTheCountdownAndAMoveOverTheSaverEndsIt)
{
    openPage();
    clock.advance(idleMs - 1000);
    moveOnWindow(QPointF(1500, 200)); // over the secondary area
    moveOnWindow(QPointF(1500, 200)); // reported again without moving: nobody's activity
    waitUntil([] { return false; }, 50);
    clock.advance(idleMs - 1);
    EXPECT_FALSE(screenSaverActive.value());
    clock.advance(1);
    EXPECT_TRUE(screenSaverActive.value());
    ASSERT_NE(saver->host(), nullptr);

    moveOnWindow(QPointF(600, 300)); // over the saver
    ASSERT_TRUE(waitUntil([&] { return !page->saverOverlay()->isVisible(); }, 2000));
    EXPECT_EQ(logCount("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 1);
    EXPECT_FALSE(screenSaverReady.value());
    EXPECT_TRUE(saver->timer().idleTimerRunning());
}

TEST_F(HomeSaverTest, TheAutoCancelGivesTheScreenBackUntilSavingIsAllowedAgain)
{
    openPage(60);
    ASSERT_TRUE(runStarts());
    clock.advance(60'000);
    EXPECT_FALSE(page->saverOverlay()->isVisible());
    EXPECT_FALSE(screenSaverReady.value());
    EXPECT_FALSE(screenSaverActive.value());
    EXPECT_FALSE(screenSaverAllowed.value());
    EXPECT_TRUE(waitUntil([&] { return saver->host() == nullptr; }, 1000));

    // Input on the page starts nothing while saving is off.
    moveOnWindow(QPointF(100, 100));
    waitUntil([] { return false; }, 50);
    clock.advance(idleMs * 2);
    EXPECT_FALSE(page->saverOverlay()->isVisible());

    // The options menu opens and closes: saving is allowed again and a new run follows.
    holdScreenSaver(SaverBlocker::optionsMenu);
    releaseScreenSaver(SaverBlocker::optionsMenu);
    EXPECT_TRUE(screenSaverAllowed.value());
    ASSERT_TRUE(runStarts());
    EXPECT_TRUE(screenSaverReady.value());
}

TEST_F(HomeSaverTest, ThePageMayGoWhileASaverRuns)
{
    wallpaperController();  // listens to the area for the whole process, from its first use
    const int areaListeners = primaryArea.listenerCount();
    const int readyListeners = screenSaverReady.listenerCount();
    openPage();
    ASSERT_TRUE(runStarts());
    page.reset();
    saver = nullptr;
    EXPECT_EQ(primaryArea.listenerCount(), areaListeners);
    EXPECT_EQ(screenSaverReady.listenerCount(), readyListeners);
    EXPECT_EQ(clock.runningCount(), 0);
}
