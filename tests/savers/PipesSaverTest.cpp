// The pipes saver: bounces, blocked cells, replacement, the point limit and a frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "SaverTestSupport.h"
#include "savers/PipesSaver.h"

namespace {

using Pipe = PipesSaver::Pipe;

// A pipe through the given points, heading along its last step, every point but the first
// in its visited cells.
Pipe pipeThrough(PipesSaver &saver, const QList<QPointF> &points, QSizeF size)
{
    Pipe pipe = saver.initPipe(QColor(Qt::red), size, points.first());
    pipe.points = points;
    pipe.head = points.last();
    for (int i = 1; i < points.size(); ++i) {
        pipe.visitedCells.insert(PipesSaver::cellKey(points[i]));
    }
    if (points.size() > 1) {
        const QPointF step = (points.last() - points[points.size() - 2]) / PipesSaver::stepLength;
        pipe.direction = step.toPoint();
    }
    pipe.turnInterval = 1000;
    return pipe;
}

// The pipes as the saver's painter strokes them where it cannot write the pixels itself (a
// scaled painter), drawn at eight times the size and averaged back: each pixel then has the
// share of it the outlines cover, without the raster's summing of the coverage where one
// outline overlaps itself (which makes the edges of a pipe bolder where it runs over itself).
QImage strokedFinely(const PipesSaver &saver, QSize size)
{
    constexpr int scale = 8;
    QImage fine(size * scale, QImage::Format_RGB32);
    fine.fill(Qt::black);
    {
        QPainter painter(&fine);
        painter.scale(scale, scale);
        saver.paintStrokes(painter);
    }
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            int sum[3] = {};
            for (int v = 0; v < scale; ++v) {
                const auto *row = reinterpret_cast<const QRgb *>(fine.constScanLine(y * scale + v));
                for (int u = 0; u < scale; ++u) {
                    const QRgb p = row[x * scale + u];
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                }
            }
            constexpr int n = scale * scale;
            image.setPixel(
                x, y, qRgb((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n));
        }
    }
    return image;
}

struct Difference
{
    int largest = 0; // of any channel
    QPoint at; // where
};

Difference difference(const QImage &a, const QImage &b)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int most = std::max({ std::abs(qRed(p) - qRed(q)),
                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
            if (most > d.largest) {
                d = { most, QPoint(x, y) };
            }
        }
    }
    return d;
}

} // namespace

TEST(PipesSaver, FivePipesAfterTheFirstFrameStepOncePerFrame)
{
    SaverRig<PipesSaver> rig(QSizeF(800, 600));
    EXPECT_TRUE(rig.saver.pipes.isEmpty());
    rig.start();
    ASSERT_EQ(rig.saver.pipes.size(), 5);
    for (const Pipe &pipe : rig.saver.pipes) {
        EXPECT_EQ(pipe.points.size(), 1);
        EXPECT_TRUE(pipe.visitedCells.isEmpty());
        EXPECT_GE(pipe.width, 3);
        EXPECT_LT(pipe.width, 20);
        EXPECT_GE(pipe.turnInterval, 5);
        EXPECT_LE(pipe.turnInterval, 54);
    }
    rig.timers.advance(16 * 150);
    for (const Pipe &pipe : rig.saver.pipes) {
        EXPECT_LE(pipe.points.size(), 100);
        for (int i = 1; i < pipe.points.size(); ++i) {
            const QPointF step = pipe.points[i] - pipe.points[i - 1];
            EXPECT_NEAR(std::abs(step.x()) + std::abs(step.y()), 20.0, 1e-9);
        }
    }
}

TEST(PipesSaver, APipeAtTheEdgeBouncesOrTurns)
{
    SaverRig<PipesSaver> rig(QSizeF(400, 300));
    PipesSaver &saver = rig.saver;
    // Straight on would leave the area; reversed it meets its own previous cell.
    saver.pipes
        = { pipeThrough(saver, { { 350, 100 }, { 370, 100 }, { 390, 100 } }, QSizeF(400, 300)) };
    saver.stepPipe(saver.pipes[0], saver.pipes);
    const Pipe &pipe = saver.pipes[0];
    EXPECT_EQ(pipe.direction.x(), 0);
    EXPECT_EQ(pipe.head.x(), 390);
    EXPECT_EQ(std::abs(pipe.head.y() - 100), 20);

    // A free reversed cell: the pipe bounces back.
    saver.pipes = { pipeThrough(saver, { { 370, 100 }, { 390, 100 } }, QSizeF(400, 300)) };
    saver.pipes[0].visitedCells.insert(PipesSaver::cellKey({ 390, 120 }));
    saver.pipes[0].visitedCells.insert(PipesSaver::cellKey({ 390, 80 }));
    saver.stepPipe(saver.pipes[0], saver.pipes);
    EXPECT_EQ(saver.pipes[0].direction, QPoint(-1, 0));
    EXPECT_EQ(saver.pipes[0].head, QPointF(370, 100)); // back onto its start: it has no key
}

TEST(PipesSaver, APipeWithNoFreeCellGoesStraightOnAndOtherPipesBlockIt)
{
    SaverRig<PipesSaver> rig(QSizeF(400, 300));
    PipesSaver &saver = rig.saver;
    Pipe boxed = pipeThrough(saver, { { 350, 100 }, { 370, 100 }, { 390, 100 } }, QSizeF(400, 300));
    Pipe other = pipeThrough(saver, { { 10, 10 }, { 390, 120 }, { 390, 80 } }, QSizeF(400, 300));
    saver.pipes = { boxed, other };
    saver.stepPipe(saver.pipes[0], saver.pipes);
    EXPECT_EQ(saver.pipes[0].direction, QPoint(1, 0));
    EXPECT_EQ(saver.pipes[0].head, QPointF(410, 100));
    EXPECT_TRUE(PipesSaver::isPipeOutside(saver.pipes[0]));
}

TEST(PipesSaver, APipeOutsideForMoreThanTwentyStepsIsReplacedInItsPlace)
{
    SaverRig<PipesSaver> rig(QSizeF(400, 300));
    PipesSaver &saver = rig.saver;
    Pipe lost = pipeThrough(saver, { { -2000, 150 }, { -1980, 150 } }, QSizeF(400, 300));
    lost.color = QColor(Qt::cyan);
    saver.pipes = { lost };
    for (int step = 1; step <= 20; ++step) {
        saver.stepPipes();
        ASSERT_EQ(saver.pipes[0].outsideCount, step);
        ASSERT_EQ(saver.pipes[0].color, QColor(Qt::cyan));
    }
    saver.stepPipes();
    ASSERT_EQ(saver.pipes.size(), 1);
    EXPECT_NE(saver.pipes[0].color, QColor(Qt::cyan));
    EXPECT_EQ(saver.pipes[0].points.size(), 1);
    EXPECT_EQ(saver.pipes[0].outsideCount, 0);
    EXPECT_FALSE(PipesSaver::isPipeOutside(saver.pipes[0]));
}

TEST(PipesSaver, TheHundredAndFirstPointTakesTheOldestAndItsKeyAway)
{
    SaverRig<PipesSaver> rig(QSizeF(4000, 300));
    PipesSaver &saver = rig.saver;
    // A hundred points in a row, the oldest (after the start) crossed again at the end.
    QList<QPointF> points;
    for (int i = 0; i < 99; ++i) {
        points.append(QPointF(100 + 20 * i, 100));
    }
    points.append(points[1]);
    Pipe pipe = pipeThrough(saver, points, QSizeF(4000, 300));
    pipe.points.removeFirst();
    pipe.points.prepend(QPointF(80, 100));
    saver.pipes = { pipe };
    ASSERT_EQ(saver.pipes[0].points.size(), 100);
    saver.stepPipe(saver.pipes[0], saver.pipes);
    EXPECT_EQ(saver.pipes[0].points.size(), 100);
    EXPECT_EQ(saver.pipes[0].points.first(), QPointF(120, 100));
    EXPECT_FALSE(saver.pipes[0].visitedCells.contains(PipesSaver::cellKey({ 80, 100 })));

    saver.stepPipe(saver.pipes[0], saver.pipes);
    // The oldest point was also crossed later; its key goes all the same.
    EXPECT_FALSE(saver.pipes[0].visitedCells.contains(PipesSaver::cellKey({ 120, 100 })));
    EXPECT_TRUE(saver.pipes[0].points.contains(QPointF(120, 100)));
}

TEST(PipesSaver, CellKeysRoundHalvesAwayFromZero)
{
    EXPECT_EQ(PipesSaver::cellKey({ 2.5, -2.5 }), QPoint(3, -3));
    EXPECT_EQ(PipesSaver::cellKey({ 2.49, -2.49 }), QPoint(2, -2));
}

TEST(PipesSaver, PaintsTheBodyWithJointDotsWhereItTurns)
{
    SaverRig<PipesSaver> rig(QSizeF(100, 100));
    PipesSaver &saver = rig.saver;
    Pipe pipe = pipeThrough(saver, { { 10, 50 }, { 50, 50 }, { 50, 90 } }, QSizeF(100, 100));
    pipe.points = { { 10, 50 }, { 30, 50 }, { 50, 50 }, { 50, 70 }, { 50, 90 } };
    pipe.width = 10;
    pipe.color = QColor(200, 0, 0);
    saver.pipes = { pipe };
    const QImage frame = paintFrame(saver, QSize(100, 100));
    EXPECT_EQ(frame.pixelColor(20, 53), QColor(200, 0, 0)); // the body
    EXPECT_EQ(frame.pixelColor(28, 53), QColor(200, 0, 0)); // no dot where it runs straight
    const QColor joint = frame.pixelColor(48, 52); // the dot where it turns
    EXPECT_GT(joint.green(), 30);
    EXPECT_GT(joint.red(), 200);
    const QColor shine = frame.pixelColor(25, 50); // the light line along the middle
    EXPECT_GT(shine.green(), 30);
    EXPECT_EQ(frame.pixelColor(80, 20), QColor(Qt::black));
}

// A pipe from a fractional start runs straight through points whose steps differ in their
// last bits (30.3 - 10.3 is not 50.3 - 30.3): no dot there, one where it turns.
TEST(PipesSaver, NoJointDotWhereAPipeFromAFractionalStartRunsStraight)
{
    SaverRig<PipesSaver> rig(QSizeF(100, 100));
    PipesSaver &saver = rig.saver;
    Pipe pipe = pipeThrough(saver,
        { { 10.3, 50.6 }, { 30.3, 50.6 }, { 50.3, 50.6 }, { 50.3, 70.6 } }, QSizeF(100, 100));
    pipe.width = 10;
    pipe.color = QColor(200, 0, 0);
    saver.pipes = { pipe };
    const QImage frame = paintFrame(saver, QSize(100, 100));
    EXPECT_EQ(frame.pixelColor(30, 47), QColor(200, 0, 0)); // where it runs straight
    EXPECT_GT(frame.pixelColor(50, 47).green(), 30); // the dot where it turns
}

// The picture the pipes are kept in is drawn again only where a step changed it: over many
// steps, bounces, turns and a pipe replaced after its time outside (this seed, this area),
// it stays the pipes stroked whole, pixel for pixel.
TEST(PipesSaver, TheKeptPictureStaysThePipesStrokedWhole)
{
    const QSize area(240, 180);
    SaverRig<PipesSaver> rig { QSizeF(area) };
    rig.start();
    for (int frame = 0; frame < 300; ++frame) {
        rig.timers.advance(Saver::frameIntervalMs);
        if (frame % 7 != 0) {
            continue;
        }
        QImage whole(area, QImage::Format_RGB32);
        whole.fill(Qt::black);
        {
            QPainter painter(&whole);
            rig.saver.paintStrokes(painter);
        }
        ASSERT_EQ(paintFrame(rig.saver, area).convertToFormat(QImage::Format_RGB32), whole)
            << "frame " << frame;
    }
}

// The pipes written as boxes into 32-bit pixels look as the painter's stroker draws them: the
// same width, round caps, mitred corners, the miter cut at its limit where a pipe turns back
// on itself at an edge, a pipe crossing itself or another, the dots and the shine, at the
// narrowest and widest widths and fractional positions.
TEST(PipesSaver, WrittenPipesLookAsTheStrokerDrawsThem)
{
    struct Case
    {
        const char *name;
        QList<QList<QPointF>> paths;
        qreal width;
    };
    const QSizeF size(160, 120);
    const QList<Case> cases = {
        { "turns",
            { { { 10.3, 30.6 }, { 30.3, 30.6 }, { 50.3, 30.6 }, { 50.3, 50.6 }, { 70.3, 50.6 },
                { 70.3, 30.6 }, { 90.3, 30.6 }, { 90.3, 10.6 } } },
            10 },
        { "reversal at an edge",
            { { { 20.5, 40.25 }, { 40.5, 40.25 }, { 60.5, 40.25 }, { 40.5, 40.25 }, { 40.5, 60.25 },
                { 40.5, 80.25 }, { 40.5, 60.25 } } },
            7.3 },
        { "self-crossing",
            { { { 20.7, 60.2 }, { 40.7, 60.2 }, { 60.7, 60.2 }, { 80.7, 60.2 }, { 80.7, 40.2 },
                { 60.7, 40.2 }, { 60.7, 60.2 }, { 60.7, 80.2 }, { 60.7, 100.2 } } },
            12 },
        { "thinnest, fractional start",
            { { { 0.37, 10.81 }, { 20.37, 10.81 }, { 20.37, 30.81 }, { 40.37, 30.81 },
                { 40.37, 50.81 } } },
            3 },
        { "widest", { { { 30.55, 30.45 }, { 50.55, 30.45 }, { 50.55, 50.45 }, { 70.55, 50.45 } } },
            19.9 },
        { "a loop back to its tail",
            { { { 40.5, 40.5 }, { 60.5, 40.5 }, { 60.5, 60.5 }, { 40.5, 60.5 }, { 40.5, 40.5 } } },
            8 },
        { "two pipes, past the edge",
            { { { 110.2, 30.4 }, { 130.2, 30.4 }, { 150.2, 30.4 }, { 170.2, 30.4 },
                  { 170.2, 50.4 } },
                { { 140.6, 0.3 }, { 140.6, 20.3 }, { 140.6, 40.3 }, { 140.6, 60.3 } } },
            9.5 },
    };
    for (const Case &c : cases) {
        SaverRig<PipesSaver> rig(size);
        PipesSaver &saver = rig.saver;
        int hue = 0;
        for (const QList<QPointF> &path : c.paths) {
            Pipe pipe = pipeThrough(saver, path, size);
            pipe.width = c.width;
            pipe.color = QColor::fromHsv(hue, 255, 255);
            hue += 140;
            saver.pipes.append(pipe);
        }
        QImage written(size.toSize(), QImage::Format_RGB32);
        written.fill(Qt::black);
        {
            QPainter painter(&written);
            saver.paintStrokes(painter);
        }
        // Where a dot's edge meets the body's in one pixel, the fine drawing knows which parts
        // of the pixel each covers and the written one only how much: a few levels apart.
        const Difference d = difference(written, strokedFinely(saver, size.toSize()));
        EXPECT_LE(d.largest, 16) << c.name << ": at " << d.at.x() << ", " << d.at.y();
    }
}
