// Frame times of the lines and the maze saver at 1920 x 1080, painted by the software
// rasteriser into a QImage as a widget's backing store would be.
//   build/bench/bench_lines_maze
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "savers/LinesSaver.h"
#include "savers/MazeSaver.h"
#include "settings/SaverSettings.h"

namespace {

const QSizeF fullHd(1920, 1080);

QImage frameImage()
{
    QImage image(fullHd.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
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
    for (auto _ : state) {
        saver.frameStep();
        image.fill(Qt::black);
        QPainter painter(&image);
        saver.paint(painter, fullHd);
    }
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

void BM_LinesCappedMaximum(benchmark::State &state)
{
    // Every multiplier at its cap, both copy options on, turning.
    LinesSettings s = defaultLinesSettings();
    s.lineCount = LinesSaver::maxLines;
    s.tailLength = LinesSaver::maxTailLength;
    s.useQuadrantMirror = true;
    s.useKaleidoscope = true;
    s.kaleidoscopeSegments = LinesSaver::maxKaleidoscopeSegments;
    s.enableRotation = true;
    s.rotationSpeed = 0.01;
    runLines(state, s);
}

void BM_LinesPanelMaximumPlain(benchmark::State &state)
{
    // 50 lines with trails of 2000, no copies: thinned to the stroke budget.
    LinesSettings s = defaultLinesSettings();
    s.lineCount = 50;
    s.tailLength = 2000;
    runLines(state, s);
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
BENCHMARK(BM_MazeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeLargestFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeExportRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeExportEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MazeGenerateAndSolve)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
