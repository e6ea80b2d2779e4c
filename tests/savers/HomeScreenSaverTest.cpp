// A saver run on a real home page: the idle time shows the saver over the primary area,
// input on the window ends it, pointer input on the page restarts the countdown, and the
// auto-cancel gives the screen back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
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
#include "models/Snackbar.h"
#include "models/TitlePages.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "playback/WallpaperController.h"
#include "savers/HomeScreenSaver.h"
#include "savers/LinesSettingsButton.h"
#include "savers/LinesSettingsPanel.h"
#include "savers/ScreenSaverHost.h"
#include "screen/NotificationOverlay.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

constexpr int idleMs = 30'000;

// Counts the presses that reach a widget or anything inside it.
class PressCounter : public QObject
{
public:
    explicit PressCounter(QWidget *root)
        : m_root(root)
    {
        qApp->installEventFilter(this);
    }
    ~PressCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress && widget
            && (widget == m_root || m_root->isAncestorOf(widget))) {
            ++presses;
        }
        return false;
    }
    int presses = 0;

private:
    QWidget *m_root;
};

class HomeSaverTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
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
        notices.reset();
        page.reset();
        homeHooks() = HomeHooks();
        ScreenSaverHost::keyHandler() = &ScreenSaverHost::runBoundKey;
        setDisplayPlatform(nullptr, nullptr);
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
        // The display watcher's first look at the window lays the page's areas out again
        // from the one display; once it has, the two areas these tests use are put back, so
        // a point on the second area stays beside the saver however late that look came.
        ASSERT_TRUE(waitUntil([&] { return logCount("Initial refresh complete.") > 0; }));
        primaryArea.reset(QRectF(0, 0, 1280, 720));
        secondaryArea.reset(QRectF(1280, 0, 640, 720));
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
    void pressOnWindow(QPointF at)
    {
        for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QMouseEvent event(type, at, page->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page->windowHandle(), &event);
        }
    }
    // The window's notification layer, over the page and its saver, with a notice up on the
    // saver's monitor (a notice takes the input of its own monitor only).
    void showNotice(const QString &title)
    {
        if (!notices) {
            notices = std::make_unique<NotificationOverlay>(page.get());
        }
        ASSERT_TRUE(waitUntil([] { return !snackbarsSuppressed.value(); }));
        SnackbarRequest request;
        request.backgroundColor = snackbarInfoColor;
        request.icon = QChar(0xE405);
        request.title = title;
        request.bounds = primaryArea.value();
        request.holdMs = 600'000;
        showSnackbar(request);
        ASSERT_TRUE(waitUntil([&] { return notices->isVisible(); }));
    }

    FakeDisplayService displays;
    FakeWindowService window;
    ManualSaverTimers clock;
    std::unique_ptr<HomePage> page;
    std::unique_ptr<NotificationOverlay> notices;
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
    runEventsFor(50);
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
    runEventsFor(50);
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

// Input the saver's host never sees: on the second monitor's area beside it, and on a
// notification that lies over it. Each ends the run through the host, as input on the saver
// does; the jukebox screen is back.
TEST_F(HomeSaverTest, InputBesideOrOverTheSaverEndsTheRunThroughTheHost)
{
    notificationsEnabled.reset(true);
    openPage();
    const auto runEndedFully = [&] {
        return !page->saverOverlay()->isVisible() && !screenSaverReady.value()
            && !screenSaverActive.value() && saver->timer().idleTimerRunning();
    };
    const QString stopped
        = QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver.");
    ASSERT_TRUE(runStarts());
    moveOnWindow(QPointF(1500, 200)); // the second monitor
    ASSERT_TRUE(waitUntil(runEndedFully, 2000));
    EXPECT_TRUE(waitUntil([&] { return saver->host() == nullptr; }));
    EXPECT_EQ(logCount(stopped), 1);
    // The move's second report finds no run: it only restarts the countdown.
    EXPECT_EQ(logCount("User activity during active state ("), 0);

    ASSERT_TRUE(runStarts());
    showNotice("Now playing");
    moveOnWindow(QPointF(640, 360)); // over the saver, under the notification
    ASSERT_TRUE(waitUntil(runEndedFully, 2000));
    EXPECT_EQ(logCount(stopped), 2);

    // A click on a notification over the saver closes it and ends the run; nothing on the
    // page hears of it.
    ASSERT_TRUE(runStarts());
    showNotice("Next up");
    const PressCounter onThePage(page->canvas());
    pressOnWindow(QPointF(640, 360));
    ASSERT_TRUE(waitUntil(runEndedFully, 2000));
    EXPECT_FALSE(notices->isVisible());
    EXPECT_EQ(onThePage.presses, 0);
}

// The lines saver's settings button opens its panel over the running saver, as a page of
// the window's whole size, beneath the notifications: pressing it is the button's, not the
// end of the run, input on the page leaves the run going, and closing it returns to the
// saver with the keys.
TEST_F(HomeSaverTest, TheLinesSettingsPanelIsAFullWindowPageOverTheRunningSaver)
{
    screenSaver = "lines";
    linesShowSettingsButton = true;
    notificationsEnabled.reset(true);
    openPage();
    notices = std::make_unique<NotificationOverlay>(page.get());
    ASSERT_TRUE(runStarts());
    auto *button = saver->host()->findChild<LinesSettingsButton *>();
    ASSERT_NE(button, nullptr);
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &event);
    }
    LinesSettingsPanel *panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        panel = page->window()->findChild<LinesSettingsPanel *>();
        return panel && panel->isVisible();
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->isWindow());
    EXPECT_EQ(panel->size(), page->window()->size());
    EXPECT_EQ(panel->mapTo(page->window(), QPoint(0, 0)), QPoint(0, 0));
    EXPECT_TRUE(panel->hasFocus() || panel->isAncestorOf(QApplication::focusWidget()));
    // Drawn over the saver and the second area alike, to the window's corners.
    const QImage shot = page->window()->grab().toImage();
    const QColor pageColour = panel->palette().color(QPalette::Window);
    for (const QPoint corner : { QPoint(4, 4), QPoint(1915, 4), QPoint(4, 1075) }) {
        EXPECT_EQ(shot.pixelColor(corner), pageColour) << corner.x() << "," << corner.y();
    }
    EXPECT_TRUE(screenSaverActive.value());
    EXPECT_TRUE(saver->host()->showsSaver());

    // Pointer input and keys on the page are the page's.
    moveOnWindow(QPointF(640, 700));
    moveOnWindow(QPointF(1600, 700));
    pressOnWindow(Qt::Key_A);
    runEventsFor(100);
    EXPECT_EQ(logCount("deactivating"), 0);
    EXPECT_EQ(logCount("Stop Screensaver."), 0);
    EXPECT_TRUE(hostKeys.isEmpty());

    // Its notices lie over it.
    panel->findChild<QPushButton *>(QStringLiteral("Save JSON"))->click();
    ASSERT_TRUE(waitUntil([&] { return notices->isVisible(); }));
    const QList<QObject *> stacking = notices->parentWidget()->children();
    EXPECT_GT(stacking.indexOf(notices.get()), stacking.indexOf(page->saverOverlay()));

    QPointer<LinesSettingsPanel> closing(panel);
    panel->reject();
    ASSERT_TRUE(waitUntil([&] { return closing.isNull() || closing->isHidden(); }));
    EXPECT_TRUE(page->saverOverlay()->isVisible());
    EXPECT_TRUE(saver->host()->showsSaver());
    EXPECT_TRUE(waitUntil([&] { return saver->host()->hasFocus(); }));
    EXPECT_EQ(logCount("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 0);
    // The saver's area alone takes input again: a move beside it is the page's.
    EXPECT_EQ(page->saverOverlay()->mask(), QRegion(saver->host()->geometry()));
}

// The auto-cancel gives the jukebox screen back at once; the run stays open until the next
// input, a move or a key, ends it through the host with the host's lines, and saving stays
// off until something allows it again.
TEST_F(HomeSaverTest, TheAutoCancelGivesTheScreenBackAndTheNextInputEndsTheRunThroughTheHost)
{
    openPage(60);
    const QStringList endOfRun = { "[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver.",
        "[Screensaver]: 🌙🔶 Deactivated.",
        "[Screensaver]: 🌙🚫 Deactivation complete — no restart (blocked)." };
    const auto linesAfter = [&](qsizetype from) {
        QStringList found;
        const QString log = logText();
        for (const QString &line : endOfRun) {
            if (log.indexOf(line, from) > 0) {
                found << line;
            }
        }
        return found;
    };
    const std::vector<std::function<void()>> inputs = {
        [&] { moveOnWindow(QPointF(100, 100)); },
        [&] { pressOnWindow(Qt::Key_F7); },
    };
    for (const auto &input : inputs) {
        ASSERT_TRUE(runStarts());
        ASSERT_NE(saver->host()->saverLayer(), nullptr);
        clock.advance(60'000);
        EXPECT_FALSE(page->saverOverlay()->isVisible());
        EXPECT_FALSE(screenSaverReady.value());
        EXPECT_FALSE(screenSaverActive.value());
        EXPECT_FALSE(screenSaverAllowed.value());
        // The saver and its timers are gone; the host waits for the input.
        ASSERT_NE(saver->host(), nullptr);
        EXPECT_EQ(saver->host()->saverLayer(), nullptr);
        EXPECT_TRUE(waitUntil([&] { return page->hasFocus(); }, 1000));

        const qsizetype before = logText().size();
        input();
        ASSERT_TRUE(waitUntil([&] { return saver->host() == nullptr; }, 2000));
        EXPECT_EQ(linesAfter(before), endOfRun) << logText().mid(before).toStdString();
        // Saving is still off: no countdown, no run.
        clock.advance(idleMs * 2);
        EXPECT_FALSE(page->saverOverlay()->isVisible());
        EXPECT_FALSE(saver->timer().idleTimerRunning());

        // The options menu opens and closes: saving is allowed again.
        holdScreenSaver(SaverBlocker::optionsMenu);
        releaseScreenSaver(SaverBlocker::optionsMenu);
        EXPECT_TRUE(screenSaverAllowed.value());
    }
    ASSERT_TRUE(runStarts());
    EXPECT_TRUE(screenSaverReady.value());
}

TEST_F(HomeSaverTest, ThePageMayGoWhileASaverRuns)
{
    wallpaperController(); // listens to the area for the whole process, from its first use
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
