// The saver host: which saver a run gets, where it is placed, and which input ends the run
// (a stub key handler stands for the key bindings).
#include <algorithm>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>

#include "TestSupport.h"
#include "core/Async.h"
#include "core/Log.h"
#include "display/ScreenAreas.h"
#include "playback/DisplayWriters.h"
#include "playback/TrackPlayer.h"
#include "savers/BlankSaver.h"
#include "savers/BubblesSaver.h"
#include "savers/CoverArtOverlay.h"
#include "savers/SaverWidget.h"
#include "savers/ScreenSaverHost.h"
#include "savers/SongInfoOverlay.h"
#include "savers/SystemScreenSaver.h"
#include "settings/SaverSettings.h"

namespace {

class SaverHostTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The overlays show what plays: nothing, whatever an earlier test played.
        openLog(5);
        primaryArea.reset(QRectF(40, 30, 320, 200));
        screenSaver = QStringLiteral("blank");
        showCoverArt = showSongInfo = false;
        screenSaverActive.reset(true); // the idle timer has fired
        systemSaverLauncher = [this](const SystemSaverCommand &command) { launched << command; };
        ScreenSaverHost::keyHandler()
            = [this](SaverKeyPress press) -> QCoro::Task<std::optional<QString>> {
            keys << press.key;
            ++keysInFlight;
            auto wait = delayMs(keyHandlerMs);
            co_await wait;
            --keysInFlight;
            if (!boundActions.contains(press.key)) {
                co_return std::nullopt;
            }
            co_return boundActions.value(press.key);
        };
        page.resize(640, 480);
        page.show();
        QApplication::setActiveWindow(&page);
    }
    void TearDown() override
    {
        host.reset();
        // The stub's runs reach into this fixture.
        waitUntil([&] { return keysInFlight == 0; }, 2000);
        ScreenSaverHost::keyHandler() = &ScreenSaverHost::runBoundKey;
        AppFolderTest::TearDown();
    }

    // A host on the page, shown and past its first frame.
    void makeHost()
    {
        host = std::make_unique<ScreenSaverHost>([this] { ++stops; }, &page);
        host->show();
        waitUntil([&] { return host->hasFocus(); }, 1000);
    }
    void key(int qtKey, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent event(type, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(host.get(), &event);
    }
    void mouse(QEvent::Type type, QPointF global, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(10, 10), global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(host.get(), &event);
    }
    void settle(int ms = 50) { runEventsFor(ms); }

    QWidget page;
    std::unique_ptr<ScreenSaverHost> host;
    QList<SystemSaverCommand> launched;
    QList<int> keys;
    QMap<int, QString> boundActions
        = { { Qt::Key_A, "BTN_A" }, { Qt::Key_Print, "BTN_SCREENSHOT" } };
    int keyHandlerMs = 20;
    int keysInFlight = 0;
    int stops = 0;
};

} // namespace

TEST_F(SaverHostTest, PreparesTheConfiguredSaverAndLogsTheRun)
{
    struct Case
    {
        QString configured;
        QString active;
        QString saverType; // "" for no saver layer
        QStringList logged;
    };
    const QList<Case> cases = {
        { "blank", "blank", "BlankSaver", { "Blank Screensaver" } },
        { "Blank", "blank", "BlankSaver", {} },
        { "stars", "stars", "StarsSaver", {} },
        { "none", "none", "", {} },
        { "windows", "windows", "", { "[SCREENSAVE]: 🌙🪟 Starting SYSTEM Screen saver." } },
        { "matrix", "matrix", "",
            { "[SCREENSAVE]: 🌙⚠️ No (valid) Screen saver specified." } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.configured.toStdString());
        const qsizetype before = logText().size();
        launched.clear();
        screenSaver = c.configured;
        screenSaverReady.reset(false);
        makeHost();
        EXPECT_TRUE(screenSaverReady.value());
        EXPECT_EQ(activeScreenSaverName, c.active);
        if (c.saverType.isEmpty()) {
            EXPECT_EQ(host->saverLayer(), nullptr);
        } else {
            ASSERT_NE(host->saverLayer(), nullptr);
            auto *widget = qobject_cast<SaverWidget *>(host->saverLayer());
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(QString(widget->saver()->metaObject()->className()), c.saverType);
        }
        EXPECT_EQ(launched.size(), c.configured == "windows" ? 1 : 0);
        const QString log = logText().mid(before);
        const qsizetype preparing
            = log.indexOf("[SCREENSAVE]: 🌙 Preparing Screen saver:\t\"" + c.configured + "\".");
        const qsizetype ready = log.indexOf("[SCREENSAVE]: 💤 Screen saver is ready.");
        EXPECT_GE(preparing, 0);
        EXPECT_GT(ready, preparing);
        for (const QString &line : c.logged) {
            const qsizetype at = log.indexOf(line);
            EXPECT_GT(at, preparing) << line.toStdString();
            EXPECT_LT(at, ready) << line.toStdString();
        }
        EXPECT_TRUE(waitUntil([&] {
            return logText().mid(before).contains("[SCREENSAVE]: 🌙 Starting Screen saver.");
        }));
        EXPECT_TRUE(logText().mid(before).contains(
            "[SCREENSAVE]: 🌙 Bounds: Position: ⬅️40,⬆️30\tSize: ↔️320 x ↕️200"));
        host.reset();
    }
    EXPECT_EQ(launched, QList<SystemSaverCommand>());
}

TEST_F(SaverHostTest, TheSystemSaverIsAFixedProgramAndAMissingOneIsReportedOnce)
{
    EXPECT_EQ(
        systemScreenSaverCommand(), (SystemSaverCommand { "xdg-screensaver", { "activate" } }));
    screenSaver = "windows";
    makeHost();
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched.first(), systemScreenSaverCommand());
    EXPECT_EQ(host->saverLayer(), nullptr); // the host stays black meanwhile

    const SystemSaverCommand missing { "no-such-saver-program", { "activate" } };
    EXPECT_FALSE(launchSystemScreenSaverProgram(missing));
    EXPECT_FALSE(launchSystemScreenSaverProgram(missing));
    EXPECT_EQ(logText().count("\"no-such-saver-program\" was not found"), 1);
}

TEST_F(SaverHostTest, RandomPicksEveryListedNameButRandom)
{
    screenSaverNames = builtInScreenSaverNames;
    screenSaverNames << "windows"
                     << "random"
                     << "none";
    QSet<QString> seen;
    for (int i = 0; i < 3000; ++i) {
        seen.insert(ScreenSaverHost::pickRandomScreenSaver());
    }
    EXPECT_FALSE(seen.contains("random"));
    QSet<QString> expected(screenSaverNames.begin(), screenSaverNames.end());
    expected.remove("random");
    EXPECT_EQ(seen, expected);

    screenSaver = "random";
    makeHost();
    EXPECT_NE(activeScreenSaverName, "random");
    EXPECT_TRUE(logText().contains("[SCREENSAVE]: 🌙 Randomly selecting Screen saver."));
}

TEST_F(SaverHostTest, LayersStackOverBlackAtThePrimaryAreaAndTheSaverKeepsItsArea)
{
    showCoverArt = showSongInfo = true;
    makeHost();
    EXPECT_EQ(host->geometry(), QRect(40, 30, 320, 200));
    EXPECT_EQ(host->preparedArea(), QRectF(40, 30, 320, 200));
    ASSERT_NE(host->coverArtLayer(), nullptr);
    ASSERT_NE(host->songInfoLayer(), nullptr);
    // Bottom to top: saver, cover art, song information.
    const QObjectList children = host->children();
    EXPECT_LT(children.indexOf(host->saverLayer()), children.indexOf(host->coverArtLayer()));
    EXPECT_LT(children.indexOf(host->coverArtLayer()), children.indexOf(host->songInfoLayer()));
    EXPECT_EQ(host->songInfoLayer()->areaSize(), QSizeF(320, 200));
    // Beyond the area the page keeps its pointer input.
    EXPECT_EQ(page.mask(), QRegion(40, 30, 320, 200));

    // The host follows the area; the saver keeps the size it was made for.
    primaryArea.set(QRectF(0, 0, 400, 300));
    EXPECT_EQ(host->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(host->saverLayer()->size(), QSize(320, 200));
    EXPECT_EQ(host->preparedArea(), QRectF(40, 30, 320, 200));

    const QImage shot = page.grab().toImage();
    EXPECT_EQ(shot.pixel(200, 150), qRgb(0, 0, 0));
}

// A window with a home page of one colour and, over it, the layer a host goes on.
struct HomeUnderOverlay
{
    HomeUnderOverlay()
    {
        window.resize(640, 480);
        home->setGeometry(window.rect());
        home->setAutoFillBackground(true);
        QPalette palette = home->palette();
        palette.setColor(QPalette::Window, colour);
        home->setPalette(palette);
        overlay->setGeometry(window.rect());
    }
    const QColor colour { 0x12, 0x34, 0x56 };
    QWidget window;
    QWidget *home = new QWidget(&window);
    QWidget *overlay = new QWidget(&window);
};

// The host's overlay lies over the home page. While the host shows black, a frame of its
// layers repaints nothing of the page beneath; once it shows nothing, the page shows through.
TEST_F(SaverHostTest, WhileItShowsNothingBeneathTheHostRepaints)
{
    screenSaver = QStringLiteral("none");
    showSongInfo = true;
    HomeUnderOverlay beneath;
    const QColor homeColour = beneath.colour;
    QWidget &window = beneath.window;
    auto *notifications = new QWidget(&window); // as the window's notification layer
    notifications->setGeometry(window.rect());
    notifications->setAttribute(Qt::WA_TransparentForMouseEvents);
    EventCounter homePaints(QEvent::Paint);
    beneath.home->installEventFilter(&homePaints);
    // Goes before the window that holds it.
    auto shown = std::make_unique<ScreenSaverHost>([this] { ++stops; }, beneath.overlay);
    shown->show();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return homePaints.count > 0 && shown->showsSaver(); }));
    ASSERT_NE(shown->songInfoLayer(), nullptr);
    homePaints.count = 0;
    shown->songInfoLayer()->update();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    EXPECT_EQ(homePaints.count, 0);
    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(200, 150), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(500, 400), homeColour); // beyond the primary area, the page

    screenSaverActive.set(false); // the host stays, showing nothing
    EXPECT_FALSE(shown->showsSaver());
    EXPECT_EQ(window.grab().toImage().pixelColor(200, 150), homeColour);
}

// The bubbles leave most of each part they repaint clear, dozens of parts a frame: the host's
// black goes beneath each, and the page beneath the host never shows through.
TEST_F(SaverHostTest, BeneathASaverRepaintedInPartsTheHostsBlackHidesThePage)
{
    screenSaver = QStringLiteral("bubbles");
    showSongInfo = true;
    HomeUnderOverlay beneath;
    const QColor homeColour = beneath.colour;
    QWidget &window = beneath.window;
    auto shown = std::make_unique<ScreenSaverHost>([this] { ++stops; }, beneath.overlay);
    shown->show();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return shown->showsSaver(); }));
    auto *saverLayer = shown->findChild<SaverWidget *>();
    ASSERT_NE(saverLayer, nullptr);
    // The bubbles as each paint draws them: they may step again before the test looks.
    struct PaintedBubbles : QObject
    {
        const BubblesSaver *saver = nullptr;
        QList<BubblesSaver::Bubble> painted;
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) {
                painted = saver->bubbles;
                ++paints;
            }
            return false;
        }
    } frames;
    frames.saver = static_cast<const BubblesSaver *>(saverLayer->saver());
    saverLayer->installEventFilter(&frames);
    int risen = 0; // frames with bubbles on the screen, each repainting where they were too
    while (risen < 30) {
        ASSERT_TRUE(waitUntil([&] { return frames.paints > 0; }, 5000));
        frames.paints = 0;
        risen += std::any_of(frames.painted.begin(), frames.painted.end(),
            [](const BubblesSaver::Bubble &bubble) { return bubble.entered; });
    }
    // The window's pixels as the frames left them (painting it anew would hide a part left
    // unpainted), over the primary area (see SetUp).
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    ASSERT_EQ(image.size(), window.size());
    // Nothing of the page, and nothing left of where a bubble was: every light pixel lies on
    // a bubble where it is now.
    const auto onABubble = [&](QPointF centre) {
        return std::any_of(
            frames.painted.begin(), frames.painted.end(), [&](const BubblesSaver::Bubble &bubble) {
                return QLineF(centre, bubble.position).length() <= bubble.radius + 1.5;
            });
    };
    int page = 0;
    int light = 0;
    int stale = 0;
    for (int y = 30; y < 230; ++y) {
        for (int x = 40; x < 360; ++x) {
            const QColor c = image.pixelColor(x, y);
            page += c == homeColour;
            if (c.red() > 60 && c.green() > 60 && c.blue() > 60) {
                ++light;
                stale += !onABubble(QPointF(x - 40 + 0.5, y - 30 + 0.5));
            }
        }
    }
    EXPECT_EQ(page, 0);
    EXPECT_EQ(stale, 0) << "of " << light << " light pixels";
    EXPECT_GT(light, 0) << "no bubble in the primary area";
}

TEST_F(SaverHostTest, TheSongLinesMoveInTheSaversOwnFramesOnePaintOfTheWindowAFrame)
{
    screenSaver = QStringLiteral("pipes"); // asks for a repaint every frame
    showSongInfo = true;
    QWidget window;
    window.resize(640, 480);
    auto shown = std::make_unique<ScreenSaverHost>([this] { ++stops; }, &window);
    shown->show();
    window.show();
    ASSERT_TRUE(waitUntil([&] { return shown->showsSaver(); }));
    auto *saverLayer = shown->findChild<SaverWidget *>();
    SongInfoOverlay *lines = shown->songInfoLayer();
    ASSERT_NE(saverLayer, nullptr);
    ASSERT_NE(lines, nullptr);
    EventCounter passes(QEvent::UpdateRequest); // each is one paint of the window
    EventCounter linePaints(QEvent::Paint);
    window.installEventFilter(&passes);
    lines->installEventFilter(&linePaints);
    const QPointF startedAt = lines->positions[SongInfoOverlay::title];
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(waitUntil([&] { return linePaints.count >= 40; }, 20000));
    const qint64 elapsed = clock.elapsed();
    // The lines go on moving and being drawn; a loaded machine paints fewer frames, never
    // more than one each frame's time (on a timer of their own: two).
    EXPECT_NE(lines->positions[SongInfoOverlay::title], startedAt);
    EXPECT_LE(passes.count, elapsed / (Saver::frameIntervalMs - 2) + 3)
        << passes.count << " paints of the window in " << elapsed << " ms";
}

TEST_F(SaverHostTest, AfterADeactivationThatLeftTheOverlayItShowsNothing)
{
    makeHost();
    EXPECT_TRUE(host->showsSaver());
    EXPECT_TRUE(host->saverLayer()->isVisible());
    screenSaverActive.set(false);
    EXPECT_FALSE(host->showsSaver());
    EXPECT_FALSE(host->saverLayer()->isVisible());
    EXPECT_TRUE(logText().contains("[SCREENSAVE]: 🌙⚠️ Screen saver already displaying."));
    EXPECT_EQ(stops, 0);
}

TEST_F(SaverHostTest, KeysEndTheRunOnlyWhenBoundAndNotForAScreenshot)
{
    makeHost();
    ASSERT_TRUE(host->hasFocus());

    // A key-up neither acts nor dismisses; an unbound key runs nothing and dismisses
    // nothing; the screenshot key takes its screenshot and the saver stays.
    key(Qt::Key_A, QEvent::KeyRelease);
    key(Qt::Key_F7);
    key(Qt::Key_Print);
    settle(100);
    EXPECT_EQ(keys, QList<int>({ Qt::Key_F7, Qt::Key_Print }));
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(screenSaverReady.value());

    // A bound key runs its action once, and the run ends after the action completed.
    key(Qt::Key_A);
    EXPECT_EQ(stops, 0);
    EXPECT_TRUE(waitUntil([&] { return stops == 1; }, 1000));
    EXPECT_EQ(keys.count(Qt::Key_A), 1);
    EXPECT_FALSE(screenSaverReady.value());
}

TEST_F(SaverHostTest, TwoDismissalsWithin500MsStopTheRunOnce)
{
    makeHost();
    key(Qt::Key_A);
    key(Qt::Key_A);
    mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton);
    EXPECT_EQ(stops, 1); // the press came first: keys wait for their action
    settle(150);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(keys.count(Qt::Key_A), 2); // both actions ran
    EXPECT_TRUE(host->dismissPending());
    settle(ScreenSaverHost::dismissGuardMs);
    EXPECT_FALSE(host->dismissPending());
    mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton);
    EXPECT_EQ(stops, 2);
}

TEST_F(SaverHostTest, OnlyARealPointerMoveEndsTheRun)
{
    makeHost();
    const QPointF still = QPointF(QCursor::pos());
    // Qt's report of the host appearing under a pointer that stands still.
    mouse(QEvent::MouseMove, still);
    EXPECT_EQ(stops, 0);
    // A drag (a button held) is no hover either.
    mouse(QEvent::MouseMove, still + QPointF(3, 0), Qt::LeftButton);
    EXPECT_EQ(stops, 0);
    mouse(QEvent::MouseMove, still + QPointF(3, 0));
    EXPECT_EQ(stops, 0); // the same place as the drag left it
    mouse(QEvent::MouseMove, still + QPointF(4, 1));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(host->cursor().shape(), Qt::BlankCursor);
}

TEST_F(SaverHostTest, TheHostKeepsTheFocusAndTabDoesNotMoveIt)
{
    makeHost();
    ASSERT_TRUE(host->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(host->hasFocus());

    // A dialog open when the host starts: the first-frame request holds back, the
    // context request does not.
    host.reset();
    screenSaverDialogActive.reset(true);
    makeHost();
    EXPECT_TRUE(host->hasFocus());
    const QString log = logText();
    EXPECT_TRUE(log.contains("[SCREENSAVE]: 🌙⌨️ Requesting keyboard focus."));
}
