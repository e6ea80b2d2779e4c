// What the displays cost on the home page at 1920 x 1080 with the default skin, on the
// software raster (the offscreen platform's image backing store), while the event loop
// runs as in the program:
//   1. a Now Playing line too wide for its box, running through it (the dot-matrix row);
//   2. a 720p video playing on the media display, zoomed to the whole 1920 x 1080 area
//      (libmpv's software renderer on its own thread, the picture painted by the screen);
//   3. both at once, the video back in the skin's mini display beside the running line.
// For each it prints the window's repaints (mean, 95th percentile and worst time of one
// repaint, and how many a second) and the processor time of the whole process (all
// threads, libmpv's included) as a share of one core.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_displays [seconds]

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/AppFolders.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "library/MediaKindFlags.h"
#include "models/DisplayLines.h"
#include "models/MediaDisplayState.h"
#include "models/Snackbar.h"
#include "platform/FakeDisplayService.h"
#include "platform/FakeWindowService.h"
#include "playback/MediaPlayer.h"
#include "playback/VideoFrameSource.h"
#include "screen/FadeSlideRoute.h"
#include "screen/HomePage.h"
#include "screen/JukeboxApp.h"
#include "screen/MainLayer.h"
#include "screen/MediaDisplay.h"
#include "screen/ScoreboardLines.h"
#include "screen/SkinChange.h"
#include "screen/SkinTextDisplay.h"
#include "settings/Settings.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"

namespace {

constexpr QSize screenSize(1920, 1080);

double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times every repaint of the window: the toolkit paints a window when it handles its
// update request.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;
    QWidget *window = nullptr;
    bool recording = false;
    std::vector<double> repaints;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!recording || receiver != window || event->type() != QEvent::UpdateRequest) {
            return QApplication::notify(receiver, event);
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        repaints.push_back(double(timer.nsecsElapsed()) / 1e6);
        return handled;
    }
};

void waitFor(const std::function<bool()> &done, int limitMs = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The event loop as the program runs it: sleeping until the next event.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void measure(
    TimingApplication &app, const char *what, int seconds, const std::function<QString()> &extra)
{
    app.repaints.clear();
    app.recording = true;
    const double cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    runFor(seconds * 1000);
    const double wallMs = double(wall.elapsed());
    const double cpu = cpuMs() - cpuBefore;
    app.recording = false;
    std::vector<double> ms = app.repaints;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) {
        sum += v;
    }
    std::printf("%s\n", what);
    if (ms.empty()) {
        std::printf("  no repaints\n");
    } else {
        std::printf("  repaint mean %6.3f ms  p95 %6.3f ms  worst %6.3f ms  (%.1f a second)\n",
            sum / double(ms.size()), ms[size_t(double(ms.size() - 1) * 0.95)], ms.back(),
            double(ms.size()) * 1000.0 / wallMs);
    }
    std::printf(
        "  processor time %5.1f %% of one core%s\n", cpu / wallMs * 100.0, qPrintable(extra()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    qputenv("JUKEBOX_AUDIO_OUTPUT", "null");
    TimingApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;

    QTemporaryDir folder;
    const QString video = folder.filePath(QStringLiteral("720p.mp4"));
    const int made = QProcess::execute(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("testsrc2=size=1280x720:rate=30:duration=%1").arg(3 * seconds + 10),
            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", video });
    if (made != 0) {
        std::fprintf(stderr, "ffmpeg could not make the test video\n");
        return 1;
    }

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
    singleScreenActive = true;
    notificationsEnabled.reset(false); // the zoom's notice would slide over the measurement
    enableVisualisation = true;
    visualisationTransparency = 100;

    MediaPlayer player(QStringLiteral("bench video"), nullptr, MediaPlayer::VideoOutput::software);
    trackPlayer = &player;

    JukeboxApp window;
    app.window = &window;
    window.resize(screenSize);
    window.show();
    readyToLoadSkin.set(true);
    primaryArea.reset(QRectF(QPointF(0, 0), screenSize));
    secondaryArea.reset(QRectF(QPointF(0, 0), screenSize));
    viewportReady().complete();
    QCoro::waitFor(changeSkin(1));
    waitFor([&] { return window.homePage() && mainUiReady().isCompleted(); });
    waitFor([&] { return window.homeRoute() && !window.homeRoute()->transitioning(); });
    HomePage *home = window.homePage();
    if (!home || !home->mainLayer()->built() || !home->mediaDisplay()) {
        std::fprintf(stderr, "the home page did not come up with the default skin\n");
        return 1;
    }
    std::printf("home page %dx%d, default skin, platform %s, %d s a run\n", window.width(),
        window.height(), qPrintable(QGuiApplication::platformName()), seconds);
    mediaDisplayVisible.set(false);
    runFor(1500); // the fades of the skin's layout

    // 1. The moving line: after its 5 s wait it runs for the rest of the run.
    const QString longTitle = QStringLiteral(
        "A title far too long for the Now Playing box, so that it runs through it");
    updateDisplayLine(1, 1, longTitle);
    runFor(ScoreboardLines::startPauseMs + 200);
    measure(
        app, "1. a Now Playing line running through its box", seconds, [] { return QString(); });

    // 2. The video on the media display, zoomed to the whole area; the line stands still.
    updateDisplayLine(1, 1, QStringLiteral("Short title"));
    isVideoMedia.set(true);
    mediaDisplayVisible.set(true);
    QCoro::waitFor(toggleMediaZoom());
    player.open(video);
    VideoFrameSource *frames = player.videoFrames();
    waitFor([&] {
        return frames->frameCount() > 0 && home->mediaDisplay()->displayRect().size() == screenSize;
    });
    runFor(1500); // the move and the fade of the zoom
    quint64 firstFrame = frames->frameCount();
    QElapsedTimer clock;
    clock.start();
    const auto pictures = [&] {
        return QStringLiteral("; %1 video pictures a second at %2 x %3")
            .arg(double(frames->frameCount() - firstFrame) * 1000.0 / double(clock.elapsed()), 0,
                'f', 1)
            .arg(frames->targetSize().width())
            .arg(frames->targetSize().height());
    };
    measure(app, "2. a 720p video on the media display at 1920 x 1080", seconds, pictures);

    // 3. Both: the video back in the mini display, beside the running line.
    QCoro::waitFor(toggleMediaZoom());
    mediaOpacity.set(1.0);
    runFor(1500);
    updateDisplayLine(1, 1, longTitle + QStringLiteral(" again"));
    runFor(ScoreboardLines::startPauseMs + 200);
    firstFrame = frames->frameCount();
    clock.restart();
    measure(app, "3. both: the line running and the video in the mini display", seconds, pictures);

    player.stop();
    trackPlayer = nullptr;
    setDisplayPlatform(nullptr, nullptr);
    return 0;
}
