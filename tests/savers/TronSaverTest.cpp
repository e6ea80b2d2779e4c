// The tron saver: its grid, moves and crashes, direction choice, fading, rounds and a frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "SaverTestSupport.h"
#include "savers/TronSaver.h"

namespace {

using LightCycle = TronSaver::LightCycle;

LightCycle cycleAt(QPoint position, QPoint direction, int colorIndex = 0)
{
    LightCycle cycle;
    cycle.position = position;
    cycle.direction = direction;
    cycle.color = TronSaver::cycleColors[colorIndex];
    cycle.trail = { position };
    return cycle;
}

// Puts the cycles on the board: their trails taken, the rest free.
void place(TronSaver &tron, const QList<LightCycle> &cycles)
{
    tron.cycles = cycles;
    tron.occupiedCells.clear();
    for (const LightCycle &c : cycles) {
        for (const QPoint &cell : c.trail) {
            tron.occupiedCells.insert(cell);
        }
    }
}

} // namespace

TEST(TronSaver, GridOfCellsOfAboutSixPixels)
{
    SaverRig<TronSaver> full(QSizeF(1920, 1080));
    EXPECT_EQ(full.saver.columns(), 320);
    EXPECT_EQ(full.saver.rows(), 180);
    EXPECT_DOUBLE_EQ(full.saver.cellSize(), 6.0);
    SaverRig<TronSaver> odd(QSizeF(1000, 700));
    EXPECT_EQ(odd.saver.columns(), 166);
    EXPECT_EQ(odd.saver.rows(), 116);
    EXPECT_DOUBLE_EQ(odd.saver.cellSize(), std::min(1000.0 / 166, 700.0 / 116));
}

TEST(TronSaver, AreasWithoutRoomForFiveCellsRunNoRound)
{
    for (const QSizeF size : { QSizeF(12, 12), QSizeF(5, 600), QSizeF(600, 5), QSizeF(0, 0) }) {
        SaverRig<TronSaver> rig(size);
        rig.start();
        EXPECT_FALSE(rig.saver.hasGrid());
        EXPECT_TRUE(rig.saver.cycles.isEmpty());
        EXPECT_EQ(rig.timers.runningCount(), 0);
        paintFrame(rig.saver, QSize(20, 20));
    }
    // Five cells exactly are enough.
    SaverRig<TronSaver> tight(QSizeF(30, 6));
    tight.start();
    EXPECT_EQ(tight.saver.cycles.size(), 5);
}

TEST(TronSaver, ARoundStartsFiveCyclesOnDistinctCells)
{
    SaverRig<TronSaver> rig(QSizeF(600, 400));
    rig.start();
    ASSERT_EQ(rig.saver.cycles.size(), 5);
    QSet<QPoint> starts;
    for (int i = 0; i < 5; ++i) {
        const LightCycle &c = rig.saver.cycles[i];
        EXPECT_EQ(c.color, TronSaver::cycleColors[i]);
        EXPECT_TRUE(c.alive);
        EXPECT_EQ(c.trail, QList<QPoint>({ c.position }));
        starts.insert(c.position);
    }
    EXPECT_EQ(starts.size(), 5);
    EXPECT_EQ(rig.saver.occupiedCells, starts);
    EXPECT_FALSE(rig.saver.roundOver());
}

TEST(TronSaver, CrashesIntoTrailsAndOffTheGrid)
{
    SaverRig<TronSaver> rig(QSizeF(120, 120)); // 20 x 20 cells
    TronSaver &tron = rig.saver;

    // Two cycles entering one free cell: the earlier one takes it.
    place(tron, { cycleAt({ 4, 5 }, { 1, 0 }), cycleAt({ 6, 5 }, { -1, 0 }) });
    tron.driveCycle(tron.cycles[0]);
    tron.driveCycle(tron.cycles[1]);
    EXPECT_TRUE(tron.cycles[0].alive);
    EXPECT_FALSE(tron.cycles[1].alive);
    EXPECT_EQ(tron.cycles[1].position, QPoint(5, 5));
    EXPECT_EQ(tron.cycles[1].particles.size(), 20);

    // Two cycles swapping cells both crash.
    place(tron, { cycleAt({ 4, 5 }, { 1, 0 }), cycleAt({ 5, 5 }, { -1, 0 }) });
    tron.driveCycle(tron.cycles[0]);
    tron.driveCycle(tron.cycles[1]);
    EXPECT_FALSE(tron.cycles[0].alive);
    EXPECT_FALSE(tron.cycles[1].alive);

    // Off the grid: the crash is at the cell outside it, and so are the particles.
    place(tron, { cycleAt({ 0, 7 }, { -1, 0 }) });
    tron.driveCycle(tron.cycles[0]);
    EXPECT_FALSE(tron.cycles[0].alive);
    EXPECT_EQ(tron.cycles[0].position, QPoint(-1, 7));
    EXPECT_EQ(tron.cycles[0].particles.first().position, QPointF(-1, 7));
    EXPECT_EQ(tron.cycles[0].trail.size(), 1);
}

TEST(TronSaver, ACycleNeverTurnsBackAndPrefersOpenSpace)
{
    SaverRig<TronSaver> rig(QSizeF(120, 120));
    TronSaver &tron = rig.saver;
    place(tron, { cycleAt({ 10, 10 }, { 1, 0 }) });
    for (int i = 0; i < 50; ++i) {
        EXPECT_NE(tron.chooseCycleDirection(tron.cycles[0]), QPoint(-1, 0));
    }
    // A wall right ahead and one above: down is the way.
    tron.occupiedCells.insert(QPoint(11, 10));
    tron.occupiedCells.insert(QPoint(10, 9));
    EXPECT_EQ(tron.chooseCycleDirection(tron.cycles[0]), QPoint(0, 1));
    EXPECT_EQ(tron.countFreeCellsAhead(QPoint(10, 10), QPoint(0, 1)), 9);
    EXPECT_EQ(tron.countFreeCellsAhead(QPoint(10, 10), QPoint(1, 0)), 0);
    EXPECT_TRUE(tron.isOnGridBorder(QPoint(19, 4)));
    EXPECT_FALSE(tron.isTronCellBlocked(QPoint(19, 4)));
    EXPECT_TRUE(tron.isTronCellBlocked(QPoint(20, 4)));
}

TEST(TronSaver, ADeadTrailFadesForFiftyTicksBeforeItsCellsComeFree)
{
    SaverRig<TronSaver> rig(QSizeF(120, 120));
    TronSaver &tron = rig.saver;
    LightCycle dead = cycleAt({ 3, 3 }, { 1, 0 });
    dead.trail = { { 3, 3 }, { 4, 3 }, { 5, 3 } };
    dead.alive = false;
    place(tron, { dead });
    for (int tick = 1; tick < 50; ++tick) {
        tron.tronTick();
    }
    EXPECT_GT(tron.cycles[0].opacity, 0);
    EXPECT_TRUE(tron.occupiedCells.contains(QPoint(4, 3)));
    tron.tronTick();
    EXPECT_TRUE(tron.occupiedCells.isEmpty());
    EXPECT_TRUE(tron.cycles[0].trail.isEmpty());
}

TEST(TronSaver, ARoundWithNoneAliveRestartsFiveSecondsAfterTheTickThatEndsIt)
{
    SaverRig<TronSaver> rig(QSizeF(600, 400));
    rig.start();
    for (LightCycle &c : rig.saver.cycles) {
        c.alive = false;
    }
    rig.timers.advance(16);
    EXPECT_TRUE(rig.saver.roundOver());
    EXPECT_TRUE(rig.saver.restartPending());
    rig.timers.advance(4999);
    EXPECT_TRUE(rig.saver.roundOver());
    rig.timers.advance(1);
    EXPECT_FALSE(rig.saver.roundOver());
    EXPECT_EQ(rig.saver.cycles.size(), 5);
    EXPECT_TRUE(std::all_of(rig.saver.cycles.begin(), rig.saver.cycles.end(),
        [](const LightCycle &c) { return c.alive; }));
    EXPECT_EQ(rig.timers.runningCount(), 1); // one tick timer, no restart
}

TEST(TronSaver, TheLoneSurvivorKeepsAShortTailAndTheDeadTrailsVanish)
{
    SaverRig<TronSaver> rig(QSizeF(600, 400));
    TronSaver &tron = rig.saver;
    LightCycle survivor = cycleAt({ 40, 30 }, { 1, 0 });
    survivor.trail.clear();
    for (int x = 30; x <= 40; ++x) {
        survivor.trail.append(QPoint(x, 30));
    }
    LightCycle dead = cycleAt({ 10, 10 }, { 0, 1 }, 1);
    dead.trail = { { 10, 10 }, { 10, 11 } };
    dead.alive = false;
    place(tron, { survivor, dead });
    tron.tronTick();
    EXPECT_EQ(tron.cycles[0].trail.size(), 6);
    EXPECT_TRUE(tron.cycles[1].trail.isEmpty());
    EXPECT_FALSE(tron.occupiedCells.contains(QPoint(10, 11)));
    // The cells cut from the tail stay taken.
    EXPECT_TRUE(tron.occupiedCells.contains(QPoint(30, 30)));
    EXPECT_TRUE(tron.roundOver());
}

// The particles move once a tick, as a paint follows each tick; the painter only draws, so
// a repaint of part of the area (the song information moving over it) moves nothing.
TEST(TronSaver, ParticlesShowForNineteenTicksAndOnlyWithATrail)
{
    SaverRig<TronSaver> rig(QSizeF(120, 120));
    TronSaver &tron = rig.saver;
    LightCycle early = cycleAt({ 0, 3 }, { -1, 0 }); // crashes on its first move
    LightCycle later = cycleAt({ 5, 3 }, { 1, 0 }, 1);
    later.trail = { { 4, 3 }, { 5, 3 } };
    place(tron, { early, later });
    tron.occupiedCells.insert(QPoint(6, 3));
    tron.driveCycle(tron.cycles[0]);
    tron.driveCycle(tron.cycles[1]);
    ASSERT_FALSE(tron.cycles[1].alive);
    tron.moveParticlesAndSparkles(); // the crash's own tick
    for (int tick = 1; tick <= 19; ++tick) {
        EXPECT_GT(tron.cycles[1].particles.first().life, 0) << tick;
        const QPointF at = tron.cycles[1].particles.first().position;
        paintFrame(tron, QSize(120, 120));
        paintFrame(tron, QSize(120, 120));
        EXPECT_EQ(tron.cycles[1].particles.first().position, at);
        tron.tronTick();
    }
    EXPECT_LE(tron.cycles[1].particles.first().life, 0);
    // The cycle with a one-cell trail is never drawn, so its particles never moved.
    EXPECT_EQ(tron.cycles[0].particles.first().life, 1.0);
}

TEST(TronSaver, PaintsTrailsInTheirCycleColours)
{
    SaverRig<TronSaver> rig(QSizeF(120, 120));
    TronSaver &tron = rig.saver;
    LightCycle cycle = cycleAt({ 10, 10 }, { 1, 0 });
    cycle.trail = { { 2, 10 }, { 3, 10 }, { 4, 10 }, { 5, 10 }, { 6, 10 }, { 7, 10 }, { 8, 10 } };
    place(tron, { cycle });
    const QImage frame = paintFrame(tron, QSize(120, 120));
    const QColor core = frame.pixelColor(5 * 6 + 3, 10 * 6 + 3);
    const QColor color = TronSaver::cycleColors[0];
    EXPECT_NEAR(core.red(), color.red(), 2);
    EXPECT_NEAR(core.green(), color.green(), 2);
    EXPECT_NEAR(core.blue(), color.blue(), 2);
    // The glow reaches past the core line, the area far from it stays black.
    const QColor glow = frame.pixelColor(5 * 6 + 3, 10 * 6 + 3 + 8);
    EXPECT_GT(glow.blue(), 0);
    EXPECT_LT(glow.blue(), core.blue());
    EXPECT_EQ(frame.pixelColor(100, 20), QColor(Qt::black));
}

// The trails are kept in pictures that each paint only adds to, blurring and scaling up only
// around what it added. Through a whole game (trails that grow, crashes, fading trails, a
// lone survivor, a new round) a frame drawn from the kept pictures, as the host draws it
// (shifted by whole pixels and clipped to the saver), must be the frame of the same state
// drawn from nothing; an area whose sides are no multiple of the glow's scale tests the
// pictures' edges.
TEST(TronSaver, TrailsKeptFromFrameToFrameLookAsTrailsDrawnAfresh)
{
    const QSize area(362, 242);
    const QPoint offset(9, 5);
    SaverRig<TronSaver> rig(QSizeF(area), 3);
    TronSaver &tron = rig.saver;
    rig.start();
    QImage host(area + QSize(2 * offset.x(), 2 * offset.y()), QImage::Format_ARGB32_Premultiplied);
    bool sawFading = false;
    int rounds = 0;
    bool wasOver = false;
    for (int tick = 0; tick < 4000 && !(sawFading && rounds >= 2); ++tick) {
        rig.timers.advance(TronSaver::tickMs);
        sawFading = sawFading
            || std::any_of(tron.cycles.begin(), tron.cycles.end(), [](const LightCycle &c) {
                   return !c.alive && c.opacity > 0 && c.opacity < 1 && c.trail.size() >= 2;
               });
        if (wasOver && !tron.roundOver()) {
            ++rounds;
        }
        wasOver = tron.roundOver();
        SaverRig<TronSaver> fresh { QSizeF(area) };
        fresh.saver.cycles = tron.cycles;
        fresh.random = rig.random;
        const QImage afresh = paintFrame(fresh.saver, area);

        host.fill(Qt::black);
        {
            QPainter painter(&host);
            painter.translate(offset);
            painter.setClipRect(QRect(QPoint(0, 0), area));
            tron.paint(painter, QSizeF(area));
        }
        // Nothing beyond the saver's own area is touched.
        QImage expected(host.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::black);
        QPainter(&expected).drawImage(offset, afresh);
        ASSERT_EQ(host, expected) << "tick " << tick;
    }
    EXPECT_TRUE(sawFading);
    EXPECT_GE(rounds, 2);
}

// Minute ten costs what minute one does: however long the trails have grown, a tick asks to
// have only the cells around the heads repainted, and a paint adds only the new segments to
// the kept pictures.
TEST(TronSaver, ALongRoundRepaintsAndDrawsOnlyWhatEachTickAdds)
{
    const QSize area(1920, 1080);
    SaverRig<TronSaver> rig(QSizeF(area), 5);
    TronSaver &tron = rig.saver;
    QList<QRectF> parts;
    tron.setRepaintRequest([&](const QRectF &part) { parts.append(part); });
    rig.start();
    paintFrame(tron, area);
    // Well into a round: every cycle alive with a long trail behind it.
    int ticks = 0;
    const auto longestTrail = [&] {
        qsizetype longest = 0;
        for (const LightCycle &cycle : std::as_const(tron.cycles)) {
            longest = std::max(longest, cycle.trail.size());
        }
        return longest;
    };
    while (longestTrail() < 400 && ticks < 20000) {
        rig.timers.advance(TronSaver::tickMs);
        paintFrame(tron, area);
        ++ticks;
        if (tron.roundOver()) {
            // A round that ended early: the next one.
            rig.timers.advance(TronSaver::restartMs);
            paintFrame(tron, area);
        }
    }
    ASSERT_GE(longestTrail(), 400);
    for (int tick = 0; tick < 20; ++tick) {
        const int alive = static_cast<int>(std::count_if(
            tron.cycles.begin(), tron.cycles.end(), [](const LightCycle &c) { return c.alive; }));
        parts.clear();
        rig.timers.advance(TronSaver::tickMs);
        if (alive < 5) {
            break; // a crash repaints the crashed trail whole
        }
        ASSERT_FALSE(parts.isEmpty());
        QRegion asked;
        for (const QRectF &part : std::as_const(parts)) {
            ASSERT_FALSE(part.isEmpty()) << "an empty part is the whole area";
            asked += part.toAlignedRect();
        }
        qint64 pixels = 0;
        for (const QRect &rect : asked) {
            pixels += qint64(rect.width()) * rect.height();
        }
        EXPECT_LT(pixels, qint64(area.width()) * area.height() / 20) << "tick " << tick;
        QImage frame(area, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        painter.setClipRegion(asked);
        tron.paint(painter, QSizeF(area));
        EXPECT_LE(tron.segmentsDrawnLastPaint(), 5);
    }
}
