// Measures the visualization path of the audio engine: the CPU time the process spends
// per second of playback in a spectrum mode polled every 4 ms, and the decode time of a
// five-minute file. Run with SDL_AUDIODRIVER=dummy for a machine without a sound card.

#include <ctime>
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "WavWriter.h"
#include "playback/AudioController.h"
#include "playback/AudioDecoder.h"
#include "playback/SdlAudioEngine.h"

namespace {

double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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
    QCoreApplication app(argc, argv);
    const double playSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    QTemporaryDir dir;

    // Decode time of a five-minute stereo file.
    const QString longFile = dir.filePath("five-minutes.wav");
    writeFile(longFile, wav::bytes(wav::sine(440, 300.0, 0.5)));
    QElapsedTimer wall;
    wall.start();
    const auto decoded = decodeAudioFile(longFile, 44100);
    std::printf("decode of a 5-minute WAV: %lld ms (%s)\n", wall.elapsed(),
                decoded.ok() ? "ok" : qPrintable(decoded.error));

    // CPU per second of playback, spectrum mode at the 4 ms poll.
    const QString track = dir.filePath("track.wav");
    writeFile(track, wav::bytes(wav::sine(1000, playSeconds + 1.0, 0.5)));
    SdlAudioEngine engine;
    AudioController controller(engine, AudioControllerInputs {[] { return true; }, [] { return true; }});
    visualizerMode = VisualizerMode::bars;
    QCoro::waitFor(controller.init());
    int frames = 0;
    controller.frames().subscribe([&](const VisualizationFrame &) { ++frames; });
    QCoro::waitFor(controller.onAudioFileChanged(track));
    const double cpuStart = cpuSeconds();
    wall.restart();
    QEventLoop loop;
    QTimer::singleShot(int(playSeconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuSeconds() - cpuStart;
    const double elapsed = double(wall.elapsed()) / 1000.0;
    std::printf("spectrum mode, %d ms poll: %.1f ms CPU per second of playback, %.0f frames/s\n",
                controller.pollIntervalMs(), 1000.0 * cpu / elapsed, frames / elapsed);
    controller.dispose();
    return 0;
}
