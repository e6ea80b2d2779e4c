// The warp saver: spawning on one timer, moving outward, restarting and a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "SaverTestSupport.h"
#include "savers/WarpSaver.h"
#include "settings/SaverSettings.h"

namespace {

class WarpSaverTest : public ::testing::Test
{
protected:
    void TearDown() override { resetSaverSettingsForTesting(); }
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
