// The warp saver: spawning on one timer, moving outward, restarting and a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "SaverTestSupport.h"
#include "savers/WarpSaver.h"
#include "settings/SaverSettings.h"

namespace {

class WarpSaverTest : public ::testing::Test
{
protected:
};

using WarpPoint = WarpSaver::WarpPoint;

WarpPoint pointAt(QPointF position, qreal speed)
{
    WarpPoint p;
    p.position = position;
    p.speed = speed;
    p.radius = 3;
    p.color = QColor(Qt::red);
    return p;
}

} // namespace

TEST_F(WarpSaverTest, SpawnsAPointEveryTwentyMillisecondsOnOneTimer)
{
    warpPoints = 10;
    SaverRig<WarpSaver> rig(QSizeF(800, 600));
    rig.start();
    EXPECT_EQ(rig.saver.points.size(), 1);
    EXPECT_EQ(rig.timers.runningCount(), 2); // the frames and the spawning
    rig.timers.advance(100);
    EXPECT_EQ(rig.saver.points.size(), 6);
    rig.timers.advance(80);
    EXPECT_EQ(rig.saver.points.size(), 10);
    EXPECT_EQ(rig.timers.runningCount(), 1);
    rig.timers.advance(1000);
    EXPECT_EQ(rig.saver.points.size(), 10);
}

TEST_F(WarpSaverTest, NewPointsStartNearTheCentre)
{
    warpUseColor = false;
    warpSpeed = 6.0;
    SaverRig<WarpSaver> rig(QSizeF(800, 600));
    for (int i = 0; i < 500; ++i) {
        rig.saver.spawnWarpPoint();
    }
    for (const WarpPoint &p : rig.saver.points) {
        const QPointF d = p.position - QPointF(400, 300);
        EXPECT_LT(std::hypot(d.x(), d.y()), 100);
        EXPECT_GE(p.speed, 0);
        EXPECT_LT(p.speed, 7.2);
        EXPECT_EQ(p.color.red(), p.color.green());
        EXPECT_EQ(p.color.green(), p.color.blue());
    }
    rig.saver.setShown(false);
    rig.saver.spawnWarpPoint();
    EXPECT_EQ(rig.saver.points.size(), 500);
}

TEST_F(WarpSaverTest, PointsMoveStraightOutwardAndRestartBeyondTheEdges)
{
    SaverRig<WarpSaver> rig(QSizeF(800, 600));
    WarpSaver &warp = rig.saver;
    warp.points = {
        pointAt({ 400, 300 }, 2), // on the centre: to the right
        pointAt({ 430, 340 }, 5), // along its line from the centre
        pointAt({ 798, 300 }, 2), // onto the edge: stays
        pointAt({ 799, 300 }, 2), // beyond it: restarts near the centre
        pointAt({ 100, 100 }, 0), // never moves
    };
    warp.moveWarpPoints();
    EXPECT_EQ(warp.points[0].position, QPointF(402, 300));
    EXPECT_NEAR(warp.points[1].position.x(), 433, 1e-9);
    EXPECT_NEAR(warp.points[1].position.y(), 344, 1e-9);
    EXPECT_EQ(warp.points[2].position, QPointF(800, 300));
    const QPointF d = warp.points[3].position - QPointF(400, 300);
    EXPECT_LT(std::hypot(d.x(), d.y()), 100);
    EXPECT_EQ(warp.points[3].speed, 2);
    EXPECT_EQ(warp.points[4].position, QPointF(100, 100));
}

TEST_F(WarpSaverTest, PaintsFasterPointsOverSlowerOnes)
{
    SaverRig<WarpSaver> rig(QSizeF(100, 100));
    WarpPoint fast = pointAt({ 50, 50 }, 3);
    fast.color = QColor(0, 255, 0);
    WarpPoint slow = pointAt({ 55, 50 }, 1);
    slow.color = QColor(0, 0, 255);
    rig.saver.points = { fast, slow };
    rig.saver.moveWarpPoints();
    const QImage frame = paintFrame(rig.saver, QSize(100, 100));
    // The fast point moved right by 3 (it started on the centre), the slow one by 1.
    EXPECT_EQ(frame.pixelColor(51, 50), QColor(0, 255, 0));
    EXPECT_EQ(frame.pixelColor(54, 50), QColor(0, 255, 0)); // where they overlap
    EXPECT_EQ(frame.pixelColor(57, 50), QColor(0, 0, 255));
    EXPECT_EQ(frame.pixelColor(20, 20), QColor(Qt::black));
    EXPECT_EQ(rig.saver.points[0].speed, 1); // sorted, slowest first
}

// Each pixel of a dot is covered by how far its centre lies inside the dot's edge, up to one
// pixel, in 255ths rounded: over the black background, the dot's colour times that cover.
// Dots within the area and across its sides (whose last pixels of a row are blended on their
// own), on pixel centres, corners and between, small and large.
TEST_F(WarpSaverTest, EachPixelIsCoveredByHowFarItsCentreLiesInsideTheEdge)
{
    const QSize area(61, 43);
    const struct
    {
        QPointF centre;
        qreal radius;
    } dots[] = {
        { { 30, 21 }, 1 },
        { { 30.5, 21.5 }, 6 },
        { { 12.37, 8.81 }, 3.42 },
        { { 60.8, 20.2 }, 5.5 },
        { { 59.1, 42.6 }, 2.75 },
        { { 0.3, 0.1 }, 4.9 },
        { { 57, 3 }, 6 },
        { { 3.99, 40.01 }, 1.01 },
    };
    const QRgb color = qRgb(250, 131, 7);
    for (const auto &dot : dots) {
        SaverRig<WarpSaver> rig { QSizeF(area) };
        WarpPoint point = pointAt(dot.centre, 0);
        point.radius = dot.radius;
        point.color = QColor(color);
        rig.saver.points = { point };
        const QImage frame = paintFrame(rig.saver, area);
        int covered = 0;
        for (int y = 0; y < area.height(); ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const qreal dx = x + 0.5 - dot.centre.x();
                const qreal dy = y + 0.5 - dot.centre.y();
                const qreal inside = dot.radius + 0.5 - std::sqrt(dx * dx + dy * dy);
                const int a = std::clamp(static_cast<int>(inside * 255 + 0.5), 0, 255);
                covered += a > 0 ? 1 : 0;
                ASSERT_EQ(frame.pixel(x, y),
                    qRgb((qRed(color) * a + 127) / 255, (qGreen(color) * a + 127) / 255,
                        (qBlue(color) * a + 127) / 255))
                    << "dot at " << dot.centre.x() << "," << dot.centre.y() << " radius "
                    << dot.radius << ", pixel " << x << "," << y;
            }
        }
        EXPECT_GT(covered, 0);
    }
}

// Dots are blended a band of rows at a time, and when there are thousands the bands go to
// worker threads side by side: a dot across a band's edge, or within one, must come out
// exactly as it does alone.
TEST_F(WarpSaverTest, EachDotOfACrowdLooksAsItDoesAlone)
{
    const QSize area(1280, 320);
    QList<WarpPoint> crowd;
    for (int row = 1; row <= 18; ++row) {
        for (int col = 0; col < 80; ++col) {
            WarpPoint p = pointAt(
                QPointF(8 + 16 * col, 16 * row + (col % 3) * 0.25), 1 + (row * 80 + col) % 7);
            p.radius = 6 - 0.1 * (col % 5);
            p.color = QColor::fromHsv((col * 17 + row * 5) % 360, 255, 255);
            crowd.append(p);
        }
    }
    SaverRig<WarpSaver> rig { QSizeF(area) };
    rig.saver.points = crowd;
    const QImage frame = paintFrame(rig.saver, area);
    for (int i = 0; i < crowd.size(); i += 7) {
        SaverRig<WarpSaver> alone { QSizeF(area) };
        alone.saver.points = { crowd[i] };
        const QImage single = paintFrame(alone.saver, area);
        const QRect around(crowd[i].position.toPoint() - QPoint(8, 8), QSize(16, 16));
        EXPECT_EQ(frame.copy(around), single.copy(around))
            << crowd[i].position.x() << "," << crowd[i].position.y();
        EXPECT_NE(single.pixelColor(crowd[i].position.toPoint()), QColor(Qt::black));
        // A dot centred on a pixel corner is the same above and below it.
        const QPointF c = crowd[i].position;
        if (c.y() == std::floor(c.y())) {
            for (int dy = 0; dy < 8; ++dy) {
                for (int dx = -8; dx < 8; ++dx) {
                    const int x = int(c.x()) + dx;
                    ASSERT_EQ(frame.pixel(x, int(c.y()) + dy), frame.pixel(x, int(c.y()) - 1 - dy))
                        << x << "," << c.y() << " row " << dy;
                }
            }
        }
    }
}
