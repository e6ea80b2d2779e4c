// Measures the visualizer: the time each painter takes for one frame of 1920 x 1080, and
// the CPU the process spends while a track plays through the audio engine with the
// spectrum visualizer shown at 60 frames a second. Run with SDL_AUDIODRIVER=dummy on a
// machine without a sound card, and under a real X server (or QT_QPA_PLATFORM=offscreen).
//
//   bench_visualizer [painter|play|all] [seconds of playback] [width height]

#include <ctime>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "WavWriter.h"
#include "playback/AudioController.h"
#include "playback/SdlAudioEngine.h"

#include "screen/VisualizerPainters.h"
#include "settings/Settings.h"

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
    for (VisualizerMode mode : {VisualizerMode::waveform, VisualizerMode::bars, VisualizerMode::zoned,
                                VisualizerMode::zonedLED}) {
        // One untimed round fills the glow cache the way the first frame on screen does.
        {
            const VisualizationFrame frame = sampleFrame(0);
            QPainter painter(&target);
            painterForMode(mode, frame)->paint(painter, target.size());
        }
        double worst = 0;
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
            worst = std::max(worst, one.nsecsElapsed() / 1e6);
        }
        std::printf("%-9s painter, 1920x1080: %.2f ms a frame on average, %.2f ms at worst (clear included)\n",
                    qPrintable(visualizerModeName(mode)), total.nsecsElapsed() / 1e6 / rounds, worst);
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

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QByteArray what = argc > 1 ? QByteArray(argv[1]) : QByteArray("all");
    if (what == "painter" || what == "all") {
        benchPainters();
    }
    if (what == "painter") {
        return 0;
    }
    return 0;
}
