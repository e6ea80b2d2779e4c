// Measures the visualizer: the time each painter takes for one frame of 1920 x 1080, and
// the CPU the process spends while a track plays through the audio engine with the
// spectrum visualizer shown at 60 frames a second. Run with SDL_AUDIODRIVER=dummy on a
// machine without a sound card, and under a real X server (or QT_QPA_PLATFORM=offscreen).
//
//   bench_visualizer [painter|play|all] [seconds of playback] [width height [mode]]

#include <cstdio>
#include <cstring>
#include <ctime>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "WavWriter.h"
#include "playback/AudioController.h"
#include "playback/SdlAudioEngine.h"
#include "screen/AudioVisualizer.h"
#include "screen/VisualizerCanvas.h"
#include "screen/VisualizerPainters.h"
#include "settings/Settings.h"
#include "skins/ProgramFonts.h"

namespace {

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A frame as the controller sends it: a lively waveform and 32 bands between 0.3 and 1.
VisualizationFrame sampleFrame(int seed)
{
    VisualizationFrame frame;
    frame.wave.resize(256);
    frame.fft.resize(32);
    for (int j = 0; j < 256; ++j) {
        frame.wave[j] = float(0.15 * std::sin((j + seed) * 0.21) + 0.05 * std::sin(j * 1.7));
    }
    for (int j = 0; j < 32; ++j) {
        frame.fft[j] = float(0.65 + 0.35 * std::sin((j + seed) * 0.5));
    }
    return frame;
}

void benchPainters()
{
    masterVolume.reset(100.0);
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const int rounds = 200;
    for (VisualizerMode mode : { VisualizerMode::waveform, VisualizerMode::bars,
             VisualizerMode::zoned, VisualizerMode::zonedLED }) {
        // One untimed round fills the glow cache the way the first frame on screen does.
        {
            const VisualizationFrame frame = sampleFrame(0);
            QPainter painter(&target);
            painterForMode(mode, frame)->paint(painter, target.size());
        }
        std::vector<double> times;
        QElapsedTimer total;
        total.start();
        for (int i = 0; i < rounds; ++i) {
            const VisualizationFrame frame = sampleFrame(i);
            QElapsedTimer one;
            one.start();
            target.fill(Qt::black);
            QPainter painter(&target);
            painterForMode(mode, frame)->paint(painter, target.size());
            painter.end();
            times.push_back(one.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "%-9s painter, 1920x1080: median %.2f ms, mean %.2f ms, 95th percentile %.2f ms "
            "(clearing the image included)\n",
            qPrintable(visualizerModeName(mode)), times[times.size() / 2],
            total.nsecsElapsed() / 1e6 / rounds, times[times.size() * 95 / 100]);
        QImage copy = target;
        copy.save(QStringLiteral("/tmp/vis/bench-%1.png").arg(visualizerModeName(mode)));
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

// CPU of the whole process per second of playback in a visualizer mode: first the engine and
// controller alone, then with the visualizer view shown at the given size.
void playWithVisualizer(double seconds, QSize size, VisualizerMode mode)
{
    QTemporaryDir dir;
    const QString track = dir.filePath("track.wav");
    // A chord with a beat, so the spectrum moves.
    wav::Samples samples = wav::sine(220, 2 * seconds + 2.0, 0.3);
    const wav::Samples high = wav::sine(3520, 2 * seconds + 2.0, 0.2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double beat = (i / 2 / 11025) % 2 ? 1.0 : 0.3;
        samples[i] = std::int16_t(samples[i] + high[i] * beat);
    }
    writeFile(track, wav::bytes(samples));

    masterVolume.reset(100.0);
    visualizerEnabled = true;
    visualizerMode = mode;
    SdlAudioEngine engine;
    AudioController controller(
        engine, AudioControllerInputs { [] { return true; }, [] { return true; } });
    QCoro::waitFor(controller.init());
    controller.setVisualizerMode(mode);
    int frames = 0;
    const Subscription listening
        = controller.frames().subscribe([&](const VisualizationFrame &) { ++frames; });
    QCoro::waitFor(controller.onAudioFileChanged(track));

    const auto measure = [&](const char *what, VisualizerCanvas *canvas) {
        const int framesBefore = frames;
        const int paintsBefore = canvas ? canvas->paintCount() : 0;
        const double cpuStart = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double cpu = cpuSeconds() - cpuStart;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        std::printf("%s: %.1f %% of a core, %.0f frames/s from the controller", what,
            100.0 * cpu / elapsed, (frames - framesBefore) / elapsed);
        if (canvas) {
            std::printf(", %.1f paints/s", (canvas->paintCount() - paintsBefore) / elapsed);
        }
        std::printf("\n");
    };
    std::printf("platform %s, poll %d ms\n", qPrintable(QGuiApplication::platformName()),
        controller.pollIntervalMs());
    measure("engine and controller playing, no view", nullptr);

    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(size);
    auto *view = new AudioVisualizer(controller, &window);
    view->resize(size);
    window.show();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();
    char label[96];
    std::snprintf(label, sizeof label, "the same with the %s visualizer shown at %dx%d",
        qPrintable(visualizerModeName(mode)), size.width(), size.height());
    measure(label, view->canvas());
    window.grab().save(QStringLiteral("/tmp/vis/bench-view.png"));
    controller.dispose();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerProgramFonts();
    const QByteArray what = argc > 1 ? QByteArray(argv[1]) : QByteArray("all");
    if (what == "painter" || what == "all") {
        benchPainters();
    }
    if (what == "painter") {
        return 0;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
    const int width = argc > 4 ? std::atoi(argv[3]) : 1920;
    const int height = argc > 4 ? std::atoi(argv[4]) : 1080;
    VisualizerMode mode = VisualizerMode::bars;
    for (VisualizerMode m : { VisualizerMode::waveform, VisualizerMode::bars, VisualizerMode::zoned,
             VisualizerMode::zonedLED, VisualizerMode::none }) {
        if (argc > 5 && visualizerModeName(m) == QLatin1String(argv[5])) {
            mode = m;
        }
    }
    playWithVisualizer(seconds, QSize(width, height), mode);
    return 0;
}
