// Frame time of each drawing saver at 1920 x 1080 on the software raster: the saver steps
// on a manual clock, 16 ms a frame, and paints into a QImage after every step. Prints the
// mean, the 95th percentile and the worst frame (step and paint together) of each saver,
// and the mean and 95th percentile of the processor time of a frame (all threads), which a busy
// machine disturbs less.
// Each saver runs first at the settings of the shipped jukebox.ini, then the savers with
// settings at the largest values the loader allows (the goal: p95 under 8 ms shipped, under
// 16 ms at the maxima).
// With --png it also writes the last frame of each saver into a folder; names given choose
// the savers (labels such as "warp 10000" by their first word).
//
//   build/bench/bench_savers [--png folder] [name ...]

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "core/IniDocument.h"
#include "savers/SaverCatalogue.h"
#include "savers/SaverTimers.h"
#include "savers/SlideshowSaver.h"
#include "settings/JukeboxIni.h"
#include "settings/SaverSettings.h"
#include "skins/ProgramFonts.h"

namespace {

constexpr QSize frameSize(1920, 1080);
constexpr int frameMs = 16;

struct Run
{
    QString name;
    QString label;
    int warmUpMs = 3000;
    int frames = 300;
    double goalMs = 8;
};

double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void waitForEvents(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// Pictures for the slideshow: two full-screen ones and one smaller with transparency.
void writePictures(const QString &folder)
{
    QImage large(frameSize, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x) {
            line[x] = qRgb(x * 255 / large.width(), y * 255 / large.height(), (x ^ y) & 0xff);
        }
    }
    large.save(folder + "/a.jpg");
    large.mirrored(true, false).save(folder + "/b.png");
    QImage small(800, 600, QImage::Format_ARGB32);
    small.fill(QColor(255, 200, 0, 160));
    small.save(folder + "/c.png");
}

void measure(const Run &run, const QString &pngFolder)
{
    ManualSaverTimers timers;
    SaverRandom random(12345);
    std::unique_ptr<Saver> saver = makeSaver(run.name, timers, random);
    if (!saver) {
        std::printf("%-22s no such saver\n", qPrintable(run.label));
        return;
    }
    QImage frame(frameSize, QImage::Format_ARGB32_Premultiplied);
    auto paintFrame = [&] {
        frame.fill(Qt::black);
        QPainter painter(&frame);
        saver->paint(painter, QSizeF(frameSize));
    };
    saver->setUp(QSizeF(frameSize));
    paintFrame();
    saver->afterFirstFrame();
    auto *slideshow = qobject_cast<SlideshowSaver *>(saver.get());
    if (slideshow) {
        waitForEvents([&] { return !slideshow->loading; });
    }
    for (int t = 0; t < run.warmUpMs; t += frameMs) {
        timers.advance(frameMs);
        if (slideshow) {
            waitForEvents([&] { return !slideshow->isLoadingSlide(); });
        }
    }
    std::vector<double> times;
    std::vector<double> paints;
    std::vector<double> cpuTimes;
    double cpu = 0;
    QElapsedTimer clock;
    for (int i = 0; i < run.frames; ++i) {
        const double cpuStart = cpuMs();
        clock.start();
        timers.advance(frameMs);
        const qint64 stepped = clock.nsecsElapsed();
        paintFrame();
        const qint64 total = clock.nsecsElapsed();
        cpuTimes.push_back(cpuMs() - cpuStart);
        cpu += cpuTimes.back();
        times.push_back(total / 1e6);
        paints.push_back((total - stepped) / 1e6);
        if (slideshow && slideshow->isLoadingSlide()) {
            // The picture decodes on a worker, off the frame.
            waitForEvents([&] { return !slideshow->isLoadingSlide(); });
        }
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    double paintSum = 0;
    for (size_t i = 0; i < times.size(); ++i) {
        sum += times[i];
        paintSum += paints[i];
    }
    const double mean = sum / times.size();
    const double p95 = sorted[static_cast<size_t>(sorted.size() * 0.95)];
    const double worst = sorted.back();
    std::sort(cpuTimes.begin(), cpuTimes.end());
    const double cpuP95 = cpuTimes[static_cast<size_t>(cpuTimes.size() * 0.95)];
    std::printf("%-16s mean %6.2f ms (paint %6.2f)  p95 %6.2f  worst %6.2f  cpu mean %6.2f p95 "
                "%6.2f ms  %s%s\n",
        qPrintable(run.label), mean, paintSum / times.size(), p95, worst, cpu / times.size(),
        cpuP95, p95 < run.goalMs ? "goal met" : "GOAL MISSED",
        p95 >= run.goalMs && cpuP95 < run.goalMs ? " (met by processor time)" : "");
    if (!pngFolder.isEmpty()) {
        frame.save(pngFolder + u'/' + QString(run.label).replace(u' ', u'-') + ".png");
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerProgramFonts();
    QString pngFolder;
    QStringList chosen;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--png") && i + 1 < argc) {
            pngFolder = QString::fromLocal8Bit(argv[++i]);
        } else {
            chosen << arg;
        }
    }
    auto wanted = [&](const Run &run) { return chosen.isEmpty() || chosen.contains(run.name); };
    if (!pngFolder.isEmpty()) {
        QDir().mkpath(pngFolder);
    }
    // The saver settings of the shipped jukebox.ini.
    ensureColorRegistry();
    QString error;
    const auto shipped = IniDocument::parse(
        QString::fromUtf8(
            loadAssetBytes(QStringLiteral("assets/settings/jukebox.ini")).value_or(QByteArray())),
        &error);
    if (shipped) {
        loadScreenSaverSection(*shipped);
    } else {
        std::fprintf(stderr, "the shipped jukebox.ini: %s\n", qPrintable(error));
    }
    QTemporaryDir pictures;
    writePictures(pictures.path());
    slideShowPath = pictures.path();
    slideShowInterval = 1;
    slideShowRandom = false;

    const std::vector<Run> runs = {
        { "rain", "rain", 20000, 300 },
        { "bubbles", "bubbles", 5000, 300 },
        { "slideshow", "slideshow", 900, 300 },
        { "stars", "stars", 2000, 300 },
        { "warp", "warp", 6000, 300 },
        { "life", "life", 2000, 300 },
        { "tron", "tron", 3000, 600 },
        { "pipes", "pipes", 3000, 300 },
        { "mondrian", "mondrian", 2500, 300 },
        { "lines", "lines", 3000, 300 },
        { "maze", "maze", 3000, 300 },
    };
    for (const Run &run : runs) {
        if (wanted(run)) {
            measure(run, pngFolder);
        }
    }
    // The heaviest settings the loader allows.
    starsQuantity = 1000;
    starsMaxSize = 20;
    starsPoints = 12;
    const Run heavyStars { "stars", "stars 1000 x 12", 2000, 300, 16 };
    if (wanted(heavyStars)) {
        measure(heavyStars, pngFolder);
    }
    warpPoints = 10000;
    warpPointSize = 5;
    warpSpeed = 10;
    const Run heavyWarp { "warp", "warp 10000", 201000, 300, 16 };
    if (wanted(heavyWarp)) {
        measure(heavyWarp, pngFolder);
    }
    // Every lines multiplier at its cap: the saver thins the strokes to its budget.
    linesLineCount = 1000;
    linesLineQuantity = 1000;
    linesCornerMirror = true;
    linesFullKaleidoscope = true;
    linesKaleidoscopeSegments = 360;
    linesEnableRotation = true;
    const Run heavyLines { "lines", "lines at its cap", 3000, 300, 16 };
    if (wanted(heavyLines)) {
        measure(heavyLines, pngFolder);
    }
    mazeMaxRows = mazeMaxCols = 200;
    mazeMinCellWidth = mazeMinCellHeight = 10;
    mazeSolveSpeed = 10;
    const Run heavyMaze { "maze", "maze 200 x 200", 3000, 300, 16 };
    if (wanted(heavyMaze)) {
        measure(heavyMaze, pngFolder);
    }
    return 0;
}
