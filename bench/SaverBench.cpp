// Frame time of each drawing saver at 1920 x 1080 on the software raster: the saver steps
// on a manual clock, 16 ms a frame, and paints into a QImage after every step. Prints the
// mean, the 95th percentile and the worst frame (step and paint together) of each saver,
// and the mean and 95th percentile of the processor time of a frame (all threads), which a busy
// machine disturbs less.
// Each saver is painted as its host paints it: the part it asked to have repainted since
// its last repaint, at each of its repaints (every frame, or every other for the rain). Each runs
// first at the settings of the shipped jukebox.ini, fresh and again after ten minutes on the manual
// clock (its trails, pictures or grids as they are by then: the goal is a tenth minute within 1.2x
// the processor time of the first), then the savers with settings at the largest values the loader
// allows (the goal: p95 under 8 ms shipped, under 16 ms at the maxima). With --png it also writes
// the last frame of each saver into a folder; names given choose the savers (labels such as "warp
// 10000" by their first word); --fresh-only leaves the ten-minute runs out.
//
//   build/bench/bench_savers [--png folder] [--fresh-only] [name ...]

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>

#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "core/IniDocument.h"
#include "savers/SaverCatalogue.h"
#include "savers/SaverTimers.h"
#include "savers/SlideshowSaver.h"
#include "screen/PaintByRects.h"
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
    int frames = 3750; // a minute: a saver's rounds, fades and restarts come within it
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

struct Figures
{
    double mean = 0; // step and paint
    double paint = 0;
    double p95 = 0;
    double worst = 0;
    double cpuMean = 0; // all threads
    double cpuP95 = 0;
};

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(values.size() * 0.95)];
}

// One saver on the manual clock, painted as its host paints it: what it asked to have
// repainted since the last frame, on the saver's black.
class SaverRunner
{
public:
    explicit SaverRunner(const QString &name)
        : m_saver(makeSaver(name, m_timers, m_random))
        , m_frame(frameSize, QImage::Format_ARGB32_Premultiplied)
    {
    }
    bool valid() const { return m_saver != nullptr; }
    const QImage &frame() const { return m_frame; }

    void start()
    {
        m_saver->setRepaintRequest([this](const QRectF &part) {
            if (part.isEmpty()) {
                m_whole = true;
            } else {
                m_dirty += part.toAlignedRect() & m_frame.rect();
            }
        });
        m_saver->setUp(QSizeF(frameSize));
        m_whole = true;
        paintFrame();
        m_saver->afterFirstFrame();
        m_slideshow = qobject_cast<SlideshowSaver *>(m_saver.get());
        if (m_slideshow) {
            waitForEvents([&] { return !m_slideshow->loading; });
        }
    }
    // Moves the clock on by ms, a frame at a time, painting one repaint in paintEvery.
    void run(int ms, int paintEvery = 1)
    {
        const int every = paintEvery * std::max(1, m_saver->framesPerRepaint());
        for (int t = 0, n = 0; t < ms; t += frameMs, ++n) {
            m_timers.advance(frameMs);
            if (n % every == 0) {
                paintFrame();
            }
            settleSlide();
        }
    }
    Figures measure(int frames)
    {
        std::vector<double> times;
        std::vector<double> cpuTimes;
        double paintSum = 0;
        QElapsedTimer clock;
        // A saver shown once in several frames is painted as its host paints it, then: its
        // figures are still a displayed frame's, the repaint's share of it included.
        const int framesPerRepaint = std::max(1, m_saver->framesPerRepaint());
        for (int i = 0; i < frames; ++i) {
            const double cpuStart = cpuMs();
            clock.start();
            m_timers.advance(frameMs);
            const qint64 stepped = clock.nsecsElapsed();
            if ((i + 1) % framesPerRepaint == 0) {
                paintFrame();
            }
            const qint64 total = clock.nsecsElapsed();
            cpuTimes.push_back(cpuMs() - cpuStart);
            times.push_back(total / 1e6);
            paintSum += (total - stepped) / 1e6;
            // The picture decodes on a worker, off the frame.
            settleSlide();
        }
        Figures figures;
        for (size_t i = 0; i < times.size(); ++i) {
            figures.mean += times[i] / times.size();
            figures.cpuMean += cpuTimes[i] / times.size();
        }
        figures.paint = paintSum / times.size();
        figures.p95 = percentile95(times);
        figures.worst = *std::max_element(times.begin(), times.end());
        figures.cpuP95 = percentile95(cpuTimes);
        return figures;
    }

private:
    void paintFrame()
    {
        if (!m_whole && m_dirty.isEmpty()) {
            return;
        }
        const QRegion region = m_whole ? QRegion(m_frame.rect()) : m_dirty;
        m_whole = false;
        m_dirty = QRegion();
        QPainter painter(&m_frame);
        // As the host's widgets paint: the black a rectangle at a time, beneath a saver that
        // does not paint its own, then the saver once.
        if (!m_saver->paintsOpaquely()) {
            paintByRects(painter, region, [&] { painter.fillRect(m_frame.rect(), Qt::black); });
        }
        painter.setClipRegion(region);
        m_saver->paint(painter, QSizeF(frameSize));
    }
    void settleSlide()
    {
        if (m_slideshow && m_slideshow->isLoadingSlide()) {
            waitForEvents([&] { return !m_slideshow->isLoadingSlide(); });
        }
    }

    ManualSaverTimers m_timers;
    SaverRandom m_random { 12345 };
    std::unique_ptr<Saver> m_saver;
    QImage m_frame;
    QRegion m_dirty;
    bool m_whole = false;
    SlideshowSaver *m_slideshow = nullptr;
};

void printFigures(const QString &label, const Figures &f, double goalMs)
{
    std::printf("%-26s mean %6.2f ms (paint %6.2f)  p95 %6.2f  worst %6.2f  cpu mean %6.2f p95 "
                "%6.2f ms  %s%s\n",
        qPrintable(label), f.mean, f.paint, f.p95, f.worst, f.cpuMean, f.cpuP95,
        f.p95 < goalMs ? "goal met" : "GOAL MISSED",
        f.p95 >= goalMs && f.cpuP95 < goalMs ? " (met by processor time)" : "");
}

// A run of ten minutes on the manual clock: the state a saver has reached when it has shown
// for a while, painted one frame in eight on the way.
constexpr int longRunMs = 10 * 60 * 1000;
constexpr int longRunPaintEvery = 8;

void measure(const Run &run, const QString &pngFolder, bool longRun)
{
    SaverRunner fresh(run.name);
    if (!fresh.valid()) {
        std::printf("%-22s no such saver\n", qPrintable(run.label));
        return;
    }
    fresh.start();
    fresh.run(run.warmUpMs);
    const Figures first = fresh.measure(run.frames);
    printFigures(run.label, first, run.goalMs);
    if (!pngFolder.isEmpty()) {
        fresh.frame().save(pngFolder + u'/' + QString(run.label).replace(u' ', u'-') + ".png");
    }
    if (!longRun) {
        return;
    }
    SaverRunner aged(run.name);
    aged.start();
    aged.run(longRunMs, longRunPaintEvery);
    const Figures tenth = aged.measure(run.frames);
    printFigures(run.label + QStringLiteral(" at 10 min"), tenth, run.goalMs);
    const double ratio = tenth.cpuMean / std::max(first.cpuMean, 1e-3);
    std::printf("%-26s %.2fx the fresh saver's processor time  %s\n", "", ratio,
        ratio <= 1.2 ? "flat" : "GROWS (goal 1.2x)");
    if (!pngFolder.isEmpty()) {
        aged.frame().save(pngFolder + u'/' + QString(run.label).replace(u' ', u'-') + "-10min.png");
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
    bool longRuns = true;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--png") && i + 1 < argc) {
            pngFolder = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--fresh-only")) {
            longRuns = false;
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
        { "rain", "rain", 20000 },
        { "bubbles", "bubbles", 5000 },
        { "slideshow", "slideshow", 900 },
        { "stars", "stars", 2000 },
        { "warp", "warp", 6000 },
        { "life", "life", 2000 },
        { "tron", "tron", 3000 },
        { "pipes", "pipes", 3000 },
        { "mondrian", "mondrian", 2500 },
        { "lines", "lines", 3000 },
        { "maze", "maze", 3000 },
    };
    for (const Run &run : runs) {
        if (wanted(run)) {
            measure(run, pngFolder, longRuns);
        }
    }
    // The heaviest settings the loader allows.
    starsQuantity = 1000;
    starsMaxSize = 20;
    starsPoints = 12;
    const Run heavyStars { "stars", "stars 1000 x 12", 2000, 300, 16 };
    if (wanted(heavyStars)) {
        measure(heavyStars, pngFolder, false);
    }
    warpPoints = 10000;
    warpPointSize = 5;
    warpSpeed = 10;
    const Run heavyWarp { "warp", "warp 10000", 201000, 300, 16 };
    if (wanted(heavyWarp)) {
        measure(heavyWarp, pngFolder, false);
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
        measure(heavyLines, pngFolder, false);
    }
    mazeMaxRows = mazeMaxCols = 200;
    mazeMinCellWidth = mazeMinCellHeight = 10;
    mazeSolveSpeed = 10;
    const Run heavyMaze { "maze", "maze 200 x 200", 3000, 300, 16 };
    if (wanted(heavyMaze)) {
        measure(heavyMaze, pngFolder, false);
    }
    return 0;
}
