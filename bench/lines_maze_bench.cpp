// Frame times of the lines and the maze saver at 1920 x 1080, painted by the software
// rasteriser into a QImage as a widget's backing store would be. Each lines frame also
// reports the processor time of a frame over all threads (cpu_ms), which a busy machine
// disturbs less than the wall time. The strokes of one heavy frame are also drawn both
// ways in the same run, in bands of rows on the thread pool into a layer: by QPainter (the
// reference, as the saver drew them before) and by the hairline rasteriser.
//   build/bench/bench_lines_maze
#include <ctime>
#include <numeric>

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include "savers/Hairlines.h"

#include "savers/LinesSaver.h"
#include "savers/MazeSaver.h"
#include "settings/SaverSettings.h"
#include "skins/ProgramFonts.h"

namespace {

const QSizeF fullHd(1920, 1080);

QImage frameImage()
{
    QImage image(fullHd.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

double processCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// One frame of the lines saver: a step, then a paint over black.
void runLines(benchmark::State &state, const LinesSettings &settings)
{
    ManualSaverTimers timers;
    SaverRandom random(1);
    LinesSaver saver(timers, random, settings);
    saver.setUp(fullHd);
    // Fill the trails first: the cost of a frame grows with them.
    for (qint64 i = 0; i < saver.effectiveTailLength(); ++i) {
        saver.frameStep();
    }
    QImage image = frameImage();
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        saver.frameStep();
        image.fill(Qt::black);
        QPainter painter(&image);
        saver.paint(painter, fullHd);
    }
    state.counters["cpu_ms"]
        = (processCpuMs() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["strokes"] = static_cast<double>(saver.strokesLastPaint());
}

void BM_LinesIniDefaults(benchmark::State &state)
{
    // One line with a trail of 80 frames, mirrored into the four quarters.
    LinesSettings s = defaultLinesSettings();
    s.useQuadrantMirror = true;
    s.useRainbowColors = true;
    runLines(state, s);
}

// Every multiplier at its cap, both copy options on, turning.
LinesSettings cappedMaximum()
{
    LinesSettings s = defaultLinesSettings();
    s.lineCount = LinesSaver::maxLines;
    s.tailLength = LinesSaver::maxTailLength;
    s.useQuadrantMirror = true;
    s.useKaleidoscope = true;
    s.kaleidoscopeSegments = LinesSaver::maxKaleidoscopeSegments;
    s.enableRotation = true;
    s.rotationSpeed = 0.01;
    return s;
}

// 50 lines with trails of 2000, no copies: thinned to the stroke budget.
LinesSettings panelMaximumPlain()
{
    LinesSettings s = defaultLinesSettings();
    s.lineCount = 50;
    s.tailLength = 2000;
    return s;
}

void BM_LinesCappedMaximum(benchmark::State &state) { runLines(state, cappedMaximum()); }
void BM_LinesPanelMaximumPlain(benchmark::State &state) { runLines(state, panelMaximumPlain()); }

// The strokes of one frame of the saver with these settings, trails full.
struct FrameStrokes
{
    explicit FrameStrokes(const LinesSettings &settings)
        : saver(timers, random, settings)
    {
        saver.setUp(fullHd);
        for (qint64 i = 0; i <= saver.effectiveTailLength(); ++i) {
            saver.frameStep();
        }
        QImage image = frameImage();
        QPainter painter(&image);
        saver.paint(painter, fullHd);
    }
    ManualSaverTimers timers;
    SaverRandom random { 1 };
    LinesSaver saver;
};

// Runs band(top, rows, bits) for bands of rows of the layer side by side on the pool, as
// the saver does.
template <typename Band> void inBands(QImage &layer, const Band &band)
{
    const int bandCount = std::max(1, 2 * QThreadPool::globalInstance()->maxThreadCount());
    const int bandRows = (layer.height() + bandCount - 1) / bandCount;
    std::vector<int> bands(static_cast<size_t>(bandCount));
    std::iota(bands.begin(), bands.end(), 0);
    uchar *bits = layer.bits();
    QtConcurrent::blockingMap(bands, [&](int index) {
        const int top = index * bandRows;
        const int rows = std::min(bandRows, layer.height() - top);
        if (rows > 0) {
            band(top, rows, bits + layer.bytesPerLine() * top);
        }
    });
}

enum class DrawnBy { Painter, Hairlines };

// One frame's strokes into a transparent layer, in bands, then onto the frame.
void drawStrokes(benchmark::State &state, const LinesSettings &settings, DrawnBy drawnBy)
{
    const FrameStrokes frame(settings);
    const LineStrokes &strokes = frame.saver.lastStrokes();
    QImage layer(fullHd.toSize(), QImage::Format_ARGB32_Premultiplied);
    QImage image = frameImage();
    Hairlines hairlines;
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        image.fill(Qt::black);
        if (drawnBy == DrawnBy::Hairlines) {
            hairlines.clear(layer.rect());
            strokes.addTo(hairlines, 1.0);
        }
        inBands(layer, [&](int top, int rows, uchar *bits) {
            QImage part(bits, layer.width(), rows, layer.bytesPerLine(),
                QImage::Format_ARGB32_Premultiplied);
            part.fill(Qt::transparent);
            if (drawnBy == DrawnBy::Hairlines) {
                hairlines.draw(bits, layer.bytesPerLine(), top, rows);
                return;
            }
            QPainter p(&part);
            p.translate(0, -top);
            p.setClipRect(QRectF(QPointF(0, 0), fullHd));
            strokes.draw(p);
        });
        QPainter painter(&image);
        painter.drawImage(0, 0, layer);
    }
    state.counters["cpu_ms"]
        = (processCpuMs() - cpuStart) / static_cast<double>(state.iterations());
    state.counters["strokes"] = static_cast<double>(strokes.count());
}

void BM_LinesCappedStrokesByPainter(benchmark::State &state)
{
    drawStrokes(state, cappedMaximum(), DrawnBy::Painter);
}
void BM_LinesCappedStrokesByHairlines(benchmark::State &state)
{
    drawStrokes(state, cappedMaximum(), DrawnBy::Hairlines);
}
void BM_LinesPlainStrokesByPainter(benchmark::State &state)
{
    drawStrokes(state, panelMaximumPlain(), DrawnBy::Painter);
}
void BM_LinesPlainStrokesByHairlines(benchmark::State &state)
{
    drawStrokes(state, panelMaximumPlain(), DrawnBy::Hairlines);
}

struct SolvedMaze
{
    SolvedMaze()
    {
        resetSaverSettingsForTesting();
        mazeMaxRows = mazeMaxCols = 80;
        mazeMinCellWidth = mazeMinCellHeight = 10;
        mazeSolveSpeed = 10;
        saver.setUp(fullHd);
        saver.afterFirstFrame();
        // Reveal the whole route.
        timers.advance(static_cast<int>(saver.path().size()) * mazeSolveSpeed);
    }
    ManualSaverTimers timers;
    SaverRandom random { 7 };
    MazeSaver saver { timers, random };
};

void BM_MazeFrame(benchmark::State &state)
{
    SolvedMaze maze;
    QImage image = frameImage();
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        maze.saver.paint(painter, fullHd);
    }
    state.counters["rows"] = maze.saver.rows();
    state.counters["columns"] = maze.saver.columns();
    state.counters["path"] = static_cast<double>(maze.saver.path().size());
}

void BM_MazeLargestFrame(benchmark::State &state)
{
    // The largest maze the fitted limits allow: 80 x 144 cells.
    SolvedMaze maze;
    SaverRandom random(3);
    const MazeGrid grid = generateMaze(mazeMaxRows, mazeMaxCols, random);
    const auto [start, finish] = chooseMazeEnds(grid, random);
    const std::vector<MazeCell> path
        = solveMazeFloodFill(grid, mazeMaxRows, mazeMaxCols, start, finish);
    const MazePicture picture { &grid, mazeMaxRows, mazeMaxCols, &path, start, finish };
    const MazeColours colours = mazeColoursFromSettings();
    QImage image = frameImage();
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter painter(&image);
        paintMaze(painter, fullHd, picture, colours);
    }
    state.counters["path"] = static_cast<double>(path.size());
}

void BM_MazeExportRender(benchmark::State &state)
{
    // The export's picture at pixel ratio 2 (3840 x 2160), on the event loop.
    SolvedMaze maze;
    for (auto _ : state) {
        benchmark::DoNotOptimize(maze.saver.renderFrame());
    }
}

void BM_MazeExportEncode(benchmark::State &state)
{
    // The PNG encoding of that picture, on a worker.
    SolvedMaze maze;
    const QImage frame = maze.saver.renderFrame();
    qint64 bytes = 0;
    for (auto _ : state) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "PNG");
        bytes = png.size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_MazeGenerateAndSolve(benchmark::State &state)
{
    SaverRandom random(5);
    for (auto _ : state) {
        const MazeGrid grid = generateMaze(80, 144, random);
        const auto [start, finish] = chooseMazeEnds(grid, random);
        benchmark::DoNotOptimize(solveMazeFloodFill(grid, 80, 144, start, finish));
    }
}

} // namespace

BENCHMARK(BM_LinesIniDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesCappedMaximum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesPanelMaximumPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesCappedStrokesByPainter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesCappedStrokesByHairlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesPlainStrokesByPainter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesPlainStrokesByHairlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeLargestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeExportRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeExportEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeGenerateAndSolve)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    registerProgramFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
