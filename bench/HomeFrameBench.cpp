// Frame time of the whole home page at 1920 x 1080 with the default skin on the software
// raster (the offscreen platform's image backing store), measured through the window's
// own repaint: idle (a full repaint of the window) and while a notification slides in
// and out (each animation step as the window repaints it, and a full repaint at each
// step). Prints the mean, the 95th percentile and the worst frame of each.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_home_frame [frames]

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include "core/AppFolders.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "models/Notice.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "screen/FadeSlideRoute.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "screen/MainLayer.h"
#include "screen/NotificationOverlay.h"
#include "screen/SkinChange.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/ProgramFonts.h"
#include "skins/SkinGlobals.h"

namespace {

constexpr QSize screenSize(1920, 1080);
constexpr int frameMs = 16;

void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void report(const char *what, std::vector<double> ms)
{
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    std::printf("%-44s mean %6.3f ms  p95 %6.3f ms  worst %6.3f ms  (%zu frames)\n", what,
        sum / double(ms.size()), ms[size_t(double(ms.size() - 1) * 0.95)], ms.back(), ms.size());
}

// Counts the paints of a widget: proof that a step was really drawn.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

double timed(const std::function<void()> &frame)
{
    QElapsedTimer timer;
    timer.start();
    frame();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    registerProgramFonts();
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

    QTemporaryDir folder;
    setAppFolderForTesting(folder.path());
    ensureSkinsFolder();
    resourcePaths = { QStringLiteral("skins") };
    skinNames = { QStringLiteral("Default") };
    currentSkinNumber = 1;
    userPrimaryRect.reset(QRectF(QPointF(0, 0), screenSize));
    QCoro::waitFor(registerFontFolders(appFolder));

    FakeDisplayService displays;
    FakeWindowService windowService;
    windowService.windowBounds = QRectF(QPointF(0, 0), screenSize);
    displays.displays = { makeDisplay("L", "DISPLAY1", QRectF(QPointF(0, 0), screenSize)) };
    displays.primary = displays.displays.first();
    setDisplayPlatform(&displays, &windowService);
    notificationsEnabled.reset(true);

    JukeboxApp window;
    window.resize(screenSize);
    window.show();
    readyToLoadSkin.set(true);
    QCoro::waitFor(changeSkin(1));
    primaryArea.reset(QRectF(QPointF(0, 0), screenSize));
    secondaryArea.reset(QRectF(QPointF(0, 0), screenSize));
    viewportReady().complete();
    waitFor([&] { return window.homePage() && mainUiReady().isCompleted(); });
    waitFor([&] { return window.homeRoute() && !window.homeRoute()->transitioning(); });
    waitFor([] { return !snackbarsSuppressed.value(); });
    if (!window.homePage() || !window.homePage()->mainLayer()->built()) {
        std::fprintf(stderr, "the home page did not come up with the default skin\n");
        return 1;
    }
    std::printf("home page %dx%d, default skin, platform %s\n", window.width(), window.height(),
        qPrintable(QGuiApplication::platformName()));

    // Warm-up: the first paint decodes the wallpaper.
    window.repaint();

    std::vector<double> idle;
    for (int i = 0; i < frames; ++i) {
        idle.push_back(timed([&] { window.repaint(); }));
    }
    report("idle: full repaint of the window", idle);

    // One notification: slide-in, a little of the hold, slide-out, a step every 16 ms.
    SnackbarRequest request = infoNotice(QChar(0xE405), QStringLiteral("Now playing: Copper Sun"))
                                  .line2(QStringLiteral("Ada Moreno"))
                                  .line3(QStringLiteral("Harvest Radio"));
    std::vector<double> partial;
    std::vector<double> full;
    int shown = 0;
    int paintedSteps = 0;
    while (int(partial.size()) < frames) {
        request.title = QStringLiteral("Now playing: track %1").arg(++shown); // never a repeat
        showSnackbar(request);
        SnackbarView *view = window.notificationOverlay()->view();
        if (!view) {
            std::fprintf(stderr, "the notification did not show\n");
            return 1;
        }
        view->setTime(0);
        window.repaint();
        PaintCounter counter;
        view->installEventFilter(&counter);
        std::vector<int> steps;
        for (int ms = 0; ms <= request.slideInMs; ms += frameMs) {
            steps.push_back(ms);
        }
        for (int ms = request.slideInMs + request.holdMs; ms < view->durationMs(); ms += frameMs) {
            steps.push_back(ms);
        }
        for (int ms : steps) {
            // The step as it runs: the animation moves and fades the box, the window
            // repaints what changed.
            const int before = counter.paints;
            partial.push_back(timed([&] {
                view->setTime(ms);
                QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
            }));
            paintedSteps += counter.paints > before;
            full.push_back(timed([&] { window.repaint(); }));
        }
        window.notificationOverlay()->closeCurrent();
        QCoreApplication::processEvents();
    }
    report("sliding notification: the step as repainted", partial);
    std::printf("  (%d of %zu steps painted the box; the others left it unchanged)\n", paintedSteps,
        partial.size());
    report("sliding notification: full repaint at each step", full);

    setDisplayPlatform(nullptr, nullptr);
    return 0;
}
