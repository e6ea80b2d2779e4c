// Measures the audio path of the engine, side by side in one run so that a busy machine
// slows both sides of each ratio alike:
//  - the engine's own load of a five-minute 192 kbit/s mp3 (decode, conversion to the
//    engine's samples, hand-over to the engine) against a plain FFmpeg decode of the same
//    file, and the peak memory of each against the size of the decoded result;
//  - the CPU time the process spends per second of playback in a spectrum mode polled
//    every 4 ms (the audio thread's mixing and the event loop's polling together).
// Medians and ranges over several rounds. Run with SDL_AUDIODRIVER=dummy on a machine
// without a sound card:
//   bench_audio [rounds (7)] [seconds of playback a round (5)] [load | visualizer (both)]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "WavWriter.h"
#include "playback/AudioController.h"
#include "playback/SdlAudioEngine.h"

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

// Resets the process's peak resident size to its current size.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

struct Run
{
    double ms = 0.0;
    long long peakBytes = 0; // above the resident size before the run
};

// The resident size in bytes, read cheaply enough to sample every millisecond.
long long residentBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    long long pages = 0, resident = 0;
    if (statm) {
        if (std::fscanf(statm, "%lld %lld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

Run measure(const std::function<void()> &work)
{
    const bool peakKnown = resetPeakMemory();
    const long long before = statusBytes("VmRSS");
    // The kernel's peak is kept lazily; a sampler catches short peaks it may miss.
    std::atomic<bool> done { false };
    std::atomic<long long> sampledPeak { before };
    std::thread sampler([&] {
        while (!done.load()) {
            sampledPeak = std::max(sampledPeak.load(), residentBytes());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    QElapsedTimer wall;
    wall.start();
    work();
    Run run;
    run.ms = double(wall.nsecsElapsed()) / 1e6;
    done = true;
    sampler.join();
    const long long peak = std::max(peakKnown ? statusBytes("VmHWM") : 0, sampledPeak.load());
    run.peakBytes = peak - before;
    return run;
}

// The plain decode: packets through the decoder, frames counted and dropped.
long long plainDecode(const QByteArray &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0) {
        return -1;
    }
    long long samples = -1;
    const AVCodec *codec = nullptr;
    AVCodecContext *context = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    int stream = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0
        && (stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)) >= 0
        && (context = avcodec_alloc_context3(codec))
        && avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0
        && avcodec_open2(context, codec, nullptr) >= 0) {
        samples = 0;
        while (true) {
            const int read = av_read_frame(format, packet);
            if (read >= 0 && packet->stream_index != stream) {
                av_packet_unref(packet);
                continue;
            }
            avcodec_send_packet(context, read >= 0 ? packet : nullptr);
            av_packet_unref(packet);
            while (avcodec_receive_frame(context, frame) >= 0) {
                samples += frame->nb_samples;
            }
            if (read < 0) {
                break;
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return samples;
}

struct Summary
{
    double median = 0.0, low = 0.0, high = 0.0;
};

Summary summarise(std::vector<double> values)
{
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    return { median, values.front(), values.back() };
}

void print(const char *what, const std::vector<double> &values, const char *unit, int decimals)
{
    const Summary s = summarise(values);
    std::printf("  %-44s median %.*f %s (range %.*f to %.*f)\n", what, decimals, s.median, unit,
        decimals, s.low, decimals, s.high);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

// Five minutes of stereo music-like sound (two tones under noise), 192 kbit/s.
bool makeMp3(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "aevalsrc=0.3*sin(2*PI*440*t)+0.1*(2*random(0)-1)|0.3*sin(2*PI*660*t)+0.1*(2*random(1)-"
            "1)"
            ":s=44100:d=300",
            "-c:a", "libmp3lame", "-b:a", "192k", path });
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit
        && ffmpeg.exitCode() == 0;
}

// One load or plain decode in a fresh process, whose heap holds nothing from earlier
// rounds to reuse, as on the first load of a run: prints its time in ms, its peak memory
// above the start and the size of its result, both in bytes.
int childRun(const QString &what, const QString &mp3)
{
    SdlAudioEngine engine;
    if (what == QLatin1String("load") && engine.init()) {
        return 1;
    }
    const QByteArray encodedPath = mp3.toUtf8();
    long long resultBytes = -1;
    const Run run = measure([&] {
        if (what == QLatin1String("decode")) {
            resultBytes = plainDecode(encodedPath) * AudioController::channelCount * 2;
            return;
        }
        const auto source = QCoro::waitFor(engine.loadFile(mp3));
        if (source.ok()) {
            const double seconds = engine.length(*source.value).value.value_or(0.0);
            resultBytes = std::llround(seconds * AudioController::sampleRate)
                * AudioController::channelCount * 2;
        }
    });
    std::printf("%.3f %lld %lld\n", run.ms, run.peakBytes, resultBytes);
    return resultBytes > 0 ? 0 : 1;
}

struct ChildRun
{
    Run run;
    long long resultBytes = 0;
};

std::optional<ChildRun> runChild(const QString &what, const QString &mp3)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), what, mp3 });
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3) {
        return std::nullopt;
    }
    return ChildRun { { fields[0].toDouble(), fields[1].toLongLong() }, fields[2].toLongLong() };
}

void benchLoad(const QString &mp3, int rounds)
{
    std::vector<double> decodeMs, loadMs, ratios, decodePeak, loadPeak, peakRatios;
    double resultMb = 0.0;
    for (int round = 0; round < rounds; ++round) {
        // The order alternates, so neither side always runs on a warmer machine.
        std::optional<ChildRun> decode, load;
        if (round % 2 == 0) {
            decode = runChild(QStringLiteral("decode"), mp3);
            load = runChild(QStringLiteral("load"), mp3);
        } else {
            load = runChild(QStringLiteral("load"), mp3);
            decode = runChild(QStringLiteral("decode"), mp3);
        }
        if (!decode || !load) {
            std::printf("round %d failed\n", round + 1);
            continue;
        }
        resultMb = double(load->resultBytes) / 1e6;
        decodeMs.push_back(decode->run.ms);
        loadMs.push_back(load->run.ms);
        ratios.push_back(load->run.ms / decode->run.ms);
        decodePeak.push_back(double(decode->run.peakBytes) / 1e6);
        loadPeak.push_back(double(load->run.peakBytes) / 1e6);
        peakRatios.push_back(loadPeak.back() / resultMb);
    }
    std::printf(
        "audio load of a five-minute 192 kbit/s mp3 (result %.1f MB), %d rounds, each side\n"
        "in a fresh process:\n",
        resultMb, rounds);
    print("plain FFmpeg decode", decodeMs, "ms", 0);
    print("engine load (decode to the engine's samples)", loadMs, "ms", 0);
    print("load / decode", ratios, "x", 2);
    print("peak memory of the plain decode", decodePeak, "MB", 1);
    print("peak memory of the load", loadPeak, "MB", 1);
    print("peak memory of the load / result size", peakRatios, "x", 2);
}

// The floor under the visualizer's cost: a timer at the poll period with nothing to do,
// on the same event loop (its wake-ups alone).
double bareTimerCpuMs(int periodMs, double seconds)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(periodMs);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    timer.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return 1000.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start)
        / (double(wall.nsecsElapsed()) / 1e9);
}

void benchVisualizer(SdlAudioEngine &engine, const QString &track, int rounds, double playSeconds)
{
    std::vector<double> total, eventLoop, others, frameRates, bare;
    int pollMs = 0;
    for (int round = 0; round < rounds; ++round) {
        AudioController controller(
            engine, AudioControllerInputs { [] { return true; }, [] { return true; } });
        visualizerMode = VisualizerMode::bars;
        QCoro::waitFor(controller.init());
        int frames = 0;
        const Subscription listening
            = controller.frames().subscribe([&](const VisualizationFrame &) { ++frames; });
        QCoro::waitFor(controller.onAudioFileChanged(track));
        pollMs = controller.pollIntervalMs();
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double loopStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        QElapsedTimer wall;
        wall.start();
        frames = 0;
        QEventLoop loop;
        QTimer::singleShot(int(playSeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double elapsed = double(wall.nsecsElapsed()) / 1e9;
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        const double loopCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - loopStart;
        total.push_back(1000.0 * process / elapsed);
        eventLoop.push_back(1000.0 * loopCpu / elapsed);
        others.push_back(1000.0 * (process - loopCpu) / elapsed);
        frameRates.push_back(frames / elapsed);
        bare.push_back(bareTimerCpuMs(pollMs, std::min(playSeconds, 3.0)));
        QCoro::waitFor(controller.stop());
        controller.dispose();
        if (!engine.isInitialised() && engine.init()) {
            std::printf("the engine cannot start again\n");
            return;
        }
    }
    std::printf(
        "spectrum visualizer, %d ms poll, %d rounds of %.0f s:\n", pollMs, rounds, playSeconds);
    print("CPU per second of playback (process)", total, "ms", 1);
    print("  of it the event loop (polling, frames)", eventLoop, "ms", 1);
    print("  of it other threads (audio mixing)", others, "ms", 1);
    print("frames delivered per second", frameRates, "", 0);
    print("a bare timer at the poll period, for reference", bare, "ms", 1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--child") {
        return childRun(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
    }
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);
    const double playSeconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    const QByteArray only = argc > 3 ? QByteArray(argv[3]) : QByteArray();
    QTemporaryDir dir;

    SdlAudioEngine engine;
    if (auto error = engine.init()) {
        std::printf("audio engine: %s\n", qPrintable(*error));
        return 1;
    }
    const QString mp3 = dir.filePath("five-minutes.mp3");
    if (only == "visualizer") {
        // the load is left out
    } else if (makeMp3(mp3)) {
        plainDecode(mp3.toUtf8()); // brings the file into the page cache
        benchLoad(mp3, rounds);
    } else {
        std::printf("ffmpeg could not make the mp3; the load is not measured\n");
    }

    if (only == "load") {
        return 0;
    }
    const QString track = dir.filePath("track.wav");
    writeFile(track, wav::bytes(wav::sine(1000, playSeconds + 1.0, 0.5)));
    benchVisualizer(engine, track, std::max(1, rounds / 2), playSeconds);
    engine.deinit();
    return 0;
}
