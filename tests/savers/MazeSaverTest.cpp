// The maze saver: fitting to the area, generated mazes and their solutions over many
// seeds, the painted picture, and the maze rounds with and without frame export.
#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <set>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QThread>

#include "SmallTmpfs.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "savers/MazeSaver.h"
#include "settings/SaverSettings.h"

namespace {

bool onBorder(const MazeCell &cell, int rows, int columns)
{
    return cell.row == 0 || cell.col == 0 || cell.row == rows - 1 || cell.col == columns - 1;
}

// Open sides between neighbours, each counted once; false when a wall is one-sided.
bool countOpenSides(const MazeGrid &grid, int &open)
{
    open = 0;
    const int rows = static_cast<int>(grid.size());
    const int columns = static_cast<int>(grid[0].size());
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const MazeCell &cell = grid[r][c];
            if (c + 1 < columns) {
                if (cell.wallRight != grid[r][c + 1].wallLeft) {
                    return false;
                }
                open += cell.wallRight ? 0 : 1;
            }
            if (r + 1 < rows) {
                if (cell.wallBottom != grid[r + 1][c].wallTop) {
                    return false;
                }
                open += cell.wallBottom ? 0 : 1;
            }
        }
    }
    return true;
}

int reachableCells(const MazeGrid &grid)
{
    const int rows = static_cast<int>(grid.size());
    const int columns = static_cast<int>(grid[0].size());
    std::vector<bool> seen(static_cast<size_t>(rows * columns));
    std::deque<std::pair<int, int>> queue { { 0, 0 } };
    seen[0] = true;
    int count = 0;
    while (!queue.empty()) {
        const auto [r, c] = queue.front();
        queue.pop_front();
        ++count;
        const MazeCell &cell = grid[r][c];
        const std::tuple<bool, int, int> moves[] = {
            { cell.wallTop, r - 1, c },
            { cell.wallRight, r, c + 1 },
            { cell.wallBottom, r + 1, c },
            { cell.wallLeft, r, c - 1 },
        };
        for (const auto &[wall, nr, nc] : moves) {
            if (!wall && nr >= 0 && nr < rows && nc >= 0 && nc < columns
                && !seen[nr * columns + nc]) {
                seen[nr * columns + nc] = true;
                queue.emplace_back(nr, nc);
            }
        }
    }
    return count;
}

const MazeColours testColours { QColor(0, 0, 255), QColor(0, 200, 0), QColor(255, 0, 0),
    QColor(255, 255, 0) };

QImage paintPicture(const MazePicture &picture, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMaze(painter, QSizeF(size), picture, testColours);
    return image;
}

} // namespace

TEST(MazeModel, FitsTheLimitsToTheArea)
{
    struct Case
    {
        QSizeF area;
        MazeLimits configured;
        int cell;
        int rows;
        int columns;
    };
    const Case cases[] = {
        { QSizeF(1920, 1080), { 80, 80 }, 10, 80, 144 },
        { QSizeF(1920, 1080), { 200, 200 }, 10, 108, 192 },
        { QSizeF(1920, 1080), { 80, 80 }, 50, 21, 38 },
        { QSizeF(1280, 1024), { 40, 300 }, 10, 40, 128 },
        // Too narrow for ten minimum cells: never a column maximum below 10.
        { QSizeF(50, 50), { 80, 80 }, 10, 10, 10 }, { QSizeF(0, 0), { 80, 80 }, 10, 10, 10 },
        { QSizeF(1920, 1080), { 80, 80 }, 0, 80, 144 }, // a bad cell size reads as 10
    };
    for (const Case &c : cases) {
        const MazeLimits fitted = fitMazeToArea(c.area, c.configured, c.cell, c.cell);
        EXPECT_EQ(fitted.maxRows, c.rows) << c.area.width() << "x" << c.area.height();
        EXPECT_EQ(fitted.maxColumns, c.columns) << c.area.width() << "x" << c.area.height();
    }
    SaverRandom random(4);
    std::set<int> rowsSeen;
    for (int i = 0; i < 2000; ++i) {
        const auto [rows, columns] = drawMazeSize({ 14, 10 }, random);
        EXPECT_GE(rows, 10);
        EXPECT_LE(rows, 14);
        EXPECT_EQ(columns, 10);
        rowsSeen.insert(rows);
    }
    EXPECT_EQ(rowsSeen.size(), 5u);
}

TEST(MazeModel, GeneratedMazesAreSpanningTreesWithOneValidRoute)
{
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SaverRandom random(seed);
        const auto [rows, columns] = drawMazeSize({ 40, 60 }, random);
        const MazeGrid grid = generateMaze(rows, columns, random);
        ASSERT_EQ(static_cast<int>(grid.size()), rows);
        int open = 0;
        ASSERT_TRUE(countOpenSides(grid, open)) << "seed " << seed;
        // rows x columns cells joined by cells - 1 open sides, all reachable: a spanning tree.
        EXPECT_EQ(open, rows * columns - 1) << "seed " << seed;
        EXPECT_EQ(reachableCells(grid), rows * columns) << "seed " << seed;
        for (int r = 0; r < rows; ++r) {
            EXPECT_TRUE(grid[r][0].wallLeft && grid[r][columns - 1].wallRight);
            for (int c = 0; c < columns; ++c) {
                EXPECT_TRUE(grid[r][c].visited);
                EXPECT_EQ(grid[r][c].row, r);
                EXPECT_EQ(grid[r][c].col, c);
            }
        }
        for (int c = 0; c < columns; ++c) {
            EXPECT_TRUE(grid[0][c].wallTop && grid[rows - 1][c].wallBottom);
        }

        const auto [start, finish] = chooseMazeEnds(grid, random);
        EXPECT_FALSE(start == finish);
        EXPECT_TRUE(onBorder(start, rows, columns));
        EXPECT_TRUE(onBorder(finish, rows, columns));

        const std::vector<MazeCell> path = solveMazeFloodFill(grid, rows, columns, start, finish);
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path.front(), start);
        EXPECT_EQ(path.back(), finish);
        std::set<std::pair<int, int>> visited;
        for (size_t i = 0; i < path.size(); ++i) {
            EXPECT_TRUE(visited.insert({ path[i].row, path[i].col }).second) << "seed " << seed;
            if (i == 0) {
                continue;
            }
            const MazeCell &a = grid[path[i - 1].row][path[i - 1].col];
            const int dr = path[i].row - a.row;
            const int dc = path[i].col - a.col;
            ASSERT_EQ(std::abs(dr) + std::abs(dc), 1) << "seed " << seed;
            const char16_t *side = dr < 0 ? u"top"
                : dr > 0                  ? u"bottom"
                : dc > 0                  ? u"right"
                                          : u"left";
            EXPECT_TRUE(isMazeSideOpen(a, side)) << "seed " << seed;
        }
    }
}

TEST(MazeModel, SideNamesAndUnreachableEnds)
{
    MazeCell cell;
    cell.wallTop = false;
    cell.wallLeft = false;
    EXPECT_TRUE(isMazeSideOpen(cell, u"top"));
    EXPECT_TRUE(isMazeSideOpen(cell, u"left"));
    EXPECT_FALSE(isMazeSideOpen(cell, u"right"));
    for (const char16_t *name : { u"Top", u"", u"north", u"top " }) {
        EXPECT_FALSE(isMazeSideOpen(cell, name));
    }
    // A grid with every wall standing has no route.
    MazeGrid closed(3, std::vector<MazeCell>(3));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            closed[r][c].row = r;
            closed[r][c].col = c;
        }
    }
    EXPECT_TRUE(solveMazeFloodFill(closed, 3, 3, closed[0][0], closed[2][2]).empty());
    EXPECT_EQ(mazeSolverTypeText(mazeSolverType), QStringLiteral("MazeSolverType.floodfill"));
}

TEST(MazePainter, EndsAreSquaresOverEverythingAndTheirOwnWallsAreNotDrawn)
{
    SaverRandom random(9);
    const MazeGrid grid = generateMaze(10, 10, random);
    const std::vector<MazeCell> none;
    MazePicture picture { &grid, 10, 10, &none, grid[0][3], grid[9][9] };
    // 300 x 200: cells of 20 px, the maze 50 px in from the left.
    const QImage image = paintPicture(picture, QSize(300, 200));
    EXPECT_EQ(image.pixelColor(50 + 3 * 20 + 10, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(50 + 9 * 20 + 10, 9 * 20 + 10), QColor(255, 255, 0));
    // The square is 0.4 of the cell: 8 px, from 6 px in.
    EXPECT_EQ(image.pixelColor(50 + 3 * 20 + 5, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(50 + 3 * 20 + 7, 7), QColor(255, 0, 0));
    // The start cell's outer wall is missing; the next border cell's stands.
    EXPECT_EQ(image.pixelColor(50 + 3 * 20 + 10, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(50 + 4 * 20 + 10, 0), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(20, 100).alpha(), 0); // nothing left of the maze
}

TEST(MazePainter, ThePathShowsAsArrowsFromTheSecondCellOn)
{
    SaverRandom random(12);
    MazeGrid grid;
    MazeCell start;
    MazeCell finish;
    std::vector<MazeCell> path;
    while (path.size() < 3) {
        grid = generateMaze(10, 10, random);
        std::tie(start, finish) = chooseMazeEnds(grid, random);
        path = solveMazeFloodFill(grid, 10, 10, start, finish);
    }
    const std::vector<MazeCell> none;
    const std::vector<MazeCell> first(path.begin(), path.begin() + 1);
    const std::vector<MazeCell> two(path.begin(), path.begin() + 2);
    MazePicture picture { &grid, 10, 10, &none, start, finish };
    const QImage empty = paintPicture(picture, QSize(200, 200));
    picture.displayedPath = &first;
    EXPECT_EQ(paintPicture(picture, QSize(200, 200)), empty);
    picture.displayedPath = &two;
    const QImage arrow = paintPicture(picture, QSize(200, 200));
    const QPointF a(path[0].col * 20 + 10, path[0].row * 20 + 10);
    const QPointF b(path[1].col * 20 + 10, path[1].row * 20 + 10);
    const QPointF shaft = a * 0.3 + b * 0.7; // past the start square, before the head
    EXPECT_EQ(arrow.pixelColor(shaft.toPoint()), QColor(0, 200, 0));
    // The head: just behind the tip, on the shaft's line.
    const QPointF head = b - (b - a) * 0.1;
    EXPECT_EQ(arrow.pixelColor(head.toPoint()), QColor(0, 200, 0));
}

class MazeSaverTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        mazeMaxRows = mazeMaxCols = 80;
        mazeMinCellWidth = mazeMinCellHeight = 10;
        mazeSolveSpeed = 10;
        mazeFinalDelay = 2;
        mazeExportFrames = false;
        mazeOnlyExportSolution = false;
        mazeExportDir = path(QStringLiteral("frames"));
    }
    void TearDown() override
    {
        saver.reset();
        AppFolderTest::TearDown();
    }

    // A 100 x 100 area: every maze is 10 x 10.
    void start(std::uint32_t seed, QSizeF area = QSizeF(100, 100))
    {
        random = std::make_unique<SaverRandom>(seed);
        saver = std::make_unique<MazeSaver>(timers, *random);
        saver->setNotifier([this](SnackbarRequest request) { notices.push_back(request); });
        saver->setUp(area);
        saver->afterFirstFrame();
    }
    // Moves the clock on (letting frame writes finish) until the condition holds.
    bool runUntil(const std::function<bool()> &condition)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!condition() && elapsed.elapsed() < 30000) {
            if (timers.runningCount() > 0) {
                timers.advance(5);
            } else {
                QThread::msleep(1); // a frame write on its worker
            }
            QCoreApplication::processEvents();
        }
        return condition();
    }
    QStringList frameFiles() const
    {
        return QDir(path(QStringLiteral("frames")))
            .entryList({ QStringLiteral("*.png") }, QDir::Files);
    }
    std::set<int> frameNumbers() const
    {
        std::set<int> numbers;
        static const QRegularExpression name(QStringLiteral("^maze_\\d{13}_(\\d+)\\.png$"));
        for (const QString &file : frameFiles()) {
            const auto match = name.match(file);
            EXPECT_TRUE(match.hasMatch()) << file.toStdString();
            numbers.insert(match.captured(1).toInt());
        }
        return numbers;
    }

    ManualSaverTimers timers;
    std::unique_ptr<SaverRandom> random;
    std::unique_ptr<MazeSaver> saver;
    std::vector<SnackbarRequest> notices;
};

TEST_F(MazeSaverTest, StartsFittedToTheAreaAndHoldsEachSolvedMaze)
{
    start(3, QSizeF(1920, 1080));
    EXPECT_EQ(mazeMaxRows, 80);
    EXPECT_EQ(mazeMaxCols, 144);
    EXPECT_LE(saver->rows(), 80);
    EXPECT_LE(saver->columns(), 144);
    EXPECT_GE(saver->rows(), 10);

    saver.reset();
    start(5);
    ASSERT_EQ(saver->rows(), 10);
    ASSERT_EQ(saver->columns(), 10);
    const size_t n = saver->path().size();
    ASSERT_GE(n, 2u);
    EXPECT_TRUE(saver->displayedPath().empty());
    timers.advance(10);
    EXPECT_EQ(saver->displayedPath().size(), 1u);
    timers.advance(static_cast<int>(n - 1) * 10 - 1);
    EXPECT_EQ(saver->displayedPath().size(), n - 1);
    timers.advance(1);
    EXPECT_EQ(saver->displayedPath().size(), n);
    // One frame, then the solved maze stays for the final delay and 300 ms more.
    timers.advance(16 + 2000 + 300 - 1);
    EXPECT_EQ(saver->roundsStarted(), 1);
    EXPECT_EQ(saver->displayedPath().size(), n);
    timers.advance(1);
    EXPECT_EQ(saver->roundsStarted(), 2);
    EXPECT_TRUE(saver->displayedPath().empty());
    // Export off: no folder, no file, no notification.
    EXPECT_FALSE(QDir(path(QStringLiteral("frames"))).exists());
    EXPECT_TRUE(notices.empty());
}

TEST_F(MazeSaverTest, ExportWritesANumberedFrameForEveryStepAndTheSolvedMaze)
{
    mazeExportFrames = true;
    start(5);
    const size_t n = saver->path().size();
    ASSERT_TRUE(runUntil([&] { return saver->isHolding() && !notices.empty(); }));
    EXPECT_EQ(mazeFrameCounter, static_cast<int>(n + 1));
    std::set<int> expected;
    for (int i = 0; i <= static_cast<int>(n); ++i) {
        expected.insert(i);
    }
    EXPECT_EQ(frameNumbers(), expected);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, QStringLiteral("Maze solution saved."));
    EXPECT_EQ(notices[0].line2, QStringLiteral("Maze size: 10 x 10"));
    EXPECT_EQ(notices[0].backgroundColor, snackbarInfoColor);

    // Frames are twice the area's size; the last step and the final frame look alike.
    QMap<int, QString> byNumber;
    for (const QString &file : frameFiles()) {
        byNumber[file.section(u'_', 2).section(u'.', 0, 0).toInt()] = file;
    }
    const QString dir = path(QStringLiteral("frames")) + u'/';
    const QImage last(dir + byNumber[static_cast<int>(n)]);
    EXPECT_EQ(last.size(), QSize(200, 200));
    // Opaque, on the saver's black, as the maze shows on the screen.
    EXPECT_FALSE(last.hasAlphaChannel());
    int black = 0;
    for (int y = 0; y < last.height(); ++y) {
        for (int x = 0; x < last.width(); ++x) {
            black += last.pixel(x, y) == qRgb(0, 0, 0);
        }
    }
    EXPECT_GT(black, last.width() * last.height() / 2);
    EXPECT_EQ(last, QImage(dir + byNumber[static_cast<int>(n - 1)]));
    EXPECT_NE(last, QImage(dir + byNumber[0]));
}

TEST_F(MazeSaverTest, OnlySolutionWritesTheEmptyAndTheSolvedMaze)
{
    mazeExportFrames = true;
    mazeOnlyExportSolution = true;
    start(5);
    ASSERT_TRUE(runUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(frameNumbers(), (std::set<int> { 0, 1 }));
    // The next round numbers from 0 again, under a new time stamp.
    ASSERT_TRUE(runUntil([&] { return notices.size() == 2; }));
    EXPECT_EQ(frameFiles().size(), 4u);
    EXPECT_EQ(frameNumbers(), (std::set<int> { 0, 1 }));
}

// A folder that takes no frame: a file where it should be, or a full disk. The first frame
// that cannot be written ends the export for the rest of the run with one notice and one
// log line; the maze goes on at its own speed to its end and on to the next one, and no
// "saved" notice claims what was not saved.
TEST_F(MazeSaverTest, AnExportThatCannotWriteStopsAfterOneNoticeAndTheMazeGoesOn)
{
    SmallTmpfs disk;
    struct Case
    {
        const char *name;
        std::function<bool()> prepare; // false: the case cannot be made here
    };
    const std::vector<Case> cases = {
        { "a file in the folder's place",
            [&] {
                mazeExportDir = path(QStringLiteral("frames"));
                writeFileBytes(mazeExportDir, "not a folder");
                return true;
            } },
        { "a full disk",
            [&] {
                mazeExportDir = disk.path(QStringLiteral("frames"));
                return disk.mounted() && QDir().mkpath(mazeExportDir) && disk.fill();
            } },
    };
    openLog(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.prepare()) {
            std::cout << "skipped " << c.name << ": " << disk.whyNot().toStdString() << "\n";
            continue;
        }
        flushLogFile();
        const qsizetype logged = logText().size();
        notices.clear();
        mazeExportFrames = true;
        mazeOnlyExportSolution = false;
        start(5);
        // The real write, counted.
        int attempts = 0;
        saver->setFrameWriter(
            [&](QImage image, QString file, std::function<void(MazeFrameWrite)> done) {
                ++attempts;
                done(writeMazeFrameFile(image, file));
            });
        const size_t n = saver->path().size();
        ASSERT_TRUE(runUntil([&] { return saver->isHolding(); }));
        EXPECT_EQ(saver->displayedPath().size(), n);
        ASSERT_TRUE(runUntil([&] { return saver->roundsStarted() == 2 && saver->isHolding(); }));
        // The first step's frame was the only one rendered and tried.
        EXPECT_EQ(attempts, 1);
        EXPECT_EQ(mazeFrameCounter, 0);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].title, QStringLiteral("Error saving maze:"));
        EXPECT_EQ(notices[0].backgroundColor, snackbarErrorColor);
        EXPECT_TRUE(notices[0].line2.value_or(QString()).startsWith(u'"'));
        flushLogFile();
        const QString lines = logText().mid(logged);
        EXPECT_EQ(lines.count(QStringLiteral("SCREENSAVER_MAZE:\tERROR:\tFrame export stopped")), 1)
            << lines.toStdString();
        saver.reset();
    }
}

TEST_F(MazeSaverTest, ARoundStopsExportingAtItsFrameLimitAndSaysSo)
{
    mazeExportFrames = true;
    openLog(2);
    start(5);
    ASSERT_GE(saver->path().size(), 6u);
    std::vector<QString> written;
    saver->setFrameWriter([&](QImage, QString path, std::function<void(MazeFrameWrite)> done) {
        written.push_back(path);
        done({});
    });
    saver->setFrameLimit(4);
    ASSERT_TRUE(runUntil([&] {
        return saver->isHolding() && !notices.empty()
            && notices.back().title == QStringLiteral("Maze solution saved.");
    }));
    EXPECT_EQ(written.size(), 4u); // three steps and the final frame
    EXPECT_TRUE(written.back().endsWith(QStringLiteral("_3.png")));
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].title, QStringLiteral("Maze frame export stopped."));
    EXPECT_EQ(notices[0].line2, QStringLiteral("At most 4 frames are saved per maze."));
    flushLogFile();
    EXPECT_TRUE(logText().contains(QStringLiteral("SCREENSAVER_MAZE:\tFrame export stopped")));
}

TEST_F(MazeSaverTest, NothingFollowsOnceTheSaverIsRemoved)
{
    start(5);
    timers.advance(25);
    const size_t shown = saver->displayedPath().size();
    saver->setShown(false);
    timers.advance(60000);
    EXPECT_EQ(saver->displayedPath().size(), shown);
    EXPECT_EQ(saver->roundsStarted(), 1);
    EXPECT_EQ(timers.runningCount(), 0);
}

namespace {

int largestChannelDifference(const QImage &a, const QImage &b)
{
    int largest = a.size() == b.size() ? 0 : 256;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest
                = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    }
    return largest;
}

// A black frame of the given size painted through a painter shifted by origin, on an image of
// the given pixel ratio.
template <typename Paint> QImage shiftedFrame(QSize size, QPointF origin, qreal ratio, Paint paint)
{
    QImage frame(((QSizeF(size) + QSizeF(origin.x(), origin.y())) * ratio).toSize(),
        QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.translate(origin);
    paint(painter);
    return frame;
}

// The saver's frame.
QImage saverFrame(MazeSaver &saver, QSize size, QPointF origin = {}, qreal ratio = 1)
{
    return shiftedFrame(
        size, origin, ratio, [&](QPainter &painter) { saver.paint(painter, QSizeF(size)); });
}

// The same maze drawn stroke by stroke.
QImage strokedFrame(const MazeSaver &saver, QSize size, QPointF origin = {}, qreal ratio = 1)
{
    const MazePicture picture { &saver.grid(), saver.rows(), saver.columns(),
        &saver.displayedPath(), saver.start(), saver.finish() };
    return shiftedFrame(size, origin, ratio, [&](QPainter &painter) {
        paintMaze(painter, QSizeF(size), picture, mazeColoursFromSettings());
    });
}

} // namespace

// The walls are drawn once a round and copied at every frame after: the copy must show the
// walls of the maze on screen now, on the same pixels as strokes would, wherever the host
// paints it and at any pixel ratio.
TEST_F(MazeSaverTest, EveryFrameShowsTheWallsOfTheMazeOfItsRound)
{
    // Every maze 10 x 10: only the round tells one maze from the next.
    const QSize area(100, 100);
    start(11, QSizeF(area));
    timers.advance(45);
    ASSERT_GE(saver->displayedPath().size(), 2u);
    struct Host
    {
        QPointF origin;
        qreal ratio;
    };
    for (const Host &host :
        { Host { {}, 1 }, Host { { 7, 3 }, 1 }, Host { {}, 2 }, Host { { 0.5, 0.25 }, 1 } }) {
        EXPECT_LE(largestChannelDifference(saverFrame(*saver, area, host.origin, host.ratio),
                      strokedFrame(*saver, area, host.origin, host.ratio)),
            1)
            << host.origin.x() << "," << host.origin.y() << " x" << host.ratio;
    }
    // The path is added to the copy a step at a time: it shows every step as strokes do.
    while (!saver->isHolding()) {
        timers.advance(10);
        ASSERT_LE(largestChannelDifference(saverFrame(*saver, area), strokedFrame(*saver, area)), 1)
            << saver->displayedPath().size() << " cells";
    }
    const QImage firstRound = saverFrame(*saver, area);
    ASSERT_TRUE(runUntil([&] { return saver->roundsStarted() == 2; }));
    const QImage secondRound = saverFrame(*saver, area);
    EXPECT_GT(largestChannelDifference(secondRound, firstRound), 200);
    EXPECT_LE(largestChannelDifference(secondRound, strokedFrame(*saver, area)), 1);
}

// A reveal asks to have only its step repainted, and what the host then paints there is what
// the whole frame shows there.
TEST_F(MazeSaverTest, ARevealRepaintsOnlyItsStep)
{
    const QSize area(1920, 1080);
    start(3, QSizeF(area));
    QList<QRectF> parts;
    saver->setRepaintRequest([&](const QRectF &part) { parts.append(part); });
    QImage shown = saverFrame(*saver, area);
    const double cell = std::min(1920.0 / saver->columns(), 1080.0 / saver->rows());
    for (int step = 0; step < 40 && !saver->isHolding(); ++step) {
        parts.clear();
        timers.advance(mazeSolveSpeed);
        ASSERT_EQ(parts.size(), 1);
        const QRectF part = parts.first();
        ASSERT_FALSE(part.isEmpty());
        EXPECT_LE(part.width() * part.height(), (2 * cell + 4) * (cell + 4) + 1);
        {
            QPainter painter(&shown);
            painter.setClipRect(part.toAlignedRect());
            painter.fillRect(shown.rect(), Qt::black);
            saver->paint(painter, QSizeF(area));
        }
        ASSERT_EQ(shown, saverFrame(*saver, area)) << "step " << step;
    }
}
