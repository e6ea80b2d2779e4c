// The life saver: its grid, the wrapping neighbourhood, a blinker across an edge and a frame.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "savers/LifeSaver.h"

namespace {

QList<QPoint> liveCells(const LifeSaver &life)
{
    QList<QPoint> cells;
    for (int r = 0; r < life.rows(); ++r) {
        for (int c = 0; c < life.columns(); ++c) {
            if (life.cell(r, c)) {
                cells.append(QPoint(r, c));
            }
        }
    }
    return cells;
}

} // namespace

TEST(LifeSaver, GridOfEightPixelCellsSeededThreeInTen)
{
    struct Case
    {
        QSizeF size;
        int columns;
        int rows;
    };
    for (const Case &c : { Case { QSizeF(1920, 1080), 240, 135 },
             Case { QSizeF(1000, 1000), 125, 125 }, Case { QSizeF(1003, 1003), 125, 125 } }) {
        SaverRig<LifeSaver> rig(c.size);
        EXPECT_TRUE(rig.saver.isEmpty());
        rig.start();
        EXPECT_EQ(rig.saver.columns(), c.columns);
        EXPECT_EQ(rig.saver.rows(), c.rows);
        const double share = double(liveCells(rig.saver).size()) / (c.columns * c.rows);
        EXPECT_NEAR(share, 0.3, 0.02);
    }
}

TEST(LifeSaver, AnAreaBelowOneCellKeepsTheSpinner)
{
    SaverRig<LifeSaver> rig(QSizeF(7, 300));
    rig.start();
    EXPECT_TRUE(rig.saver.isEmpty());
    rig.saver.stepLifeGeneration();
    EXPECT_TRUE(rig.saver.isEmpty());
    EXPECT_EQ(rig.timers.runningCount(), 2); // the spinner and the idle generation timer
    rig.timers.advance(2000);
    EXPECT_TRUE(rig.saver.isEmpty());
}

TEST(LifeSaver, NeighboursWrapAroundEveryEdge)
{
    SaverRig<LifeSaver> rig(QSizeF(80, 80));
    rig.start();
    LifeSaver &life = rig.saver;
    // The top-left cell's neighbours in the bottom row and the right column bring it to life.
    life.setLiveCells({ { 9, 9 }, { 9, 0 }, { 0, 9 } });
    life.stepLifeGeneration();
    EXPECT_TRUE(life.cell(0, 0));

    // A blinker across the left and right edges turns upright and back.
    const QList<QPoint> lying = { { 5, 0 }, { 5, 1 }, { 5, 9 } };
    const QList<QPoint> standing = { { 4, 0 }, { 5, 0 }, { 6, 0 } };
    life.setLiveCells(lying);
    life.stepLifeGeneration();
    EXPECT_EQ(liveCells(life), standing);
    life.stepLifeGeneration();
    EXPECT_EQ(liveCells(life), QList<QPoint>({ { 5, 0 }, { 5, 1 }, { 5, 9 } }));

    // And across the top and bottom edges, every 500 ms.
    life.setLiveCells({ { 9, 4 }, { 0, 4 }, { 1, 4 } });
    rig.timers.advance(500);
    EXPECT_EQ(liveCells(life), QList<QPoint>({ { 0, 3 }, { 0, 4 }, { 0, 5 } }));
}

TEST(LifeSaver, PaintsLiveCellsAsDeepPurpleSquares)
{
    SaverRig<LifeSaver> rig(QSizeF(1003, 1003));
    rig.start();
    QList<QPoint> all;
    for (int r = 0; r < 125; ++r) {
        for (int c = 0; c < 125; ++c) {
            if (!(r == 3 && c == 4)) {
                all.append(QPoint(r, c));
            }
        }
    }
    rig.saver.setLiveCells(all);
    const QImage frame = paintFrame(rig.saver, QSize(1003, 1003));
    const QColor purple(0x67, 0x3A, 0xB7);
    EXPECT_EQ(frame.pixelColor(0, 0), purple);
    EXPECT_EQ(frame.pixelColor(999, 999), purple);
    EXPECT_EQ(frame.pixelColor(4 * 8, 3 * 8), QColor(Qt::black)); // the dead cell
    EXPECT_EQ(frame.pixelColor(4 * 8 + 7, 3 * 8 + 7), QColor(Qt::black));
    EXPECT_EQ(frame.pixelColor(4 * 8 + 8, 3 * 8), purple);
    EXPECT_EQ(frame.pixelColor(1001, 500), QColor(Qt::black)); // the strip of no cell
    EXPECT_EQ(frame.pixelColor(500, 1000), QColor(Qt::black));
}

TEST(LifeSaver, ANewAreaSizeReseedsTheGrid)
{
    SaverRig<LifeSaver> rig(QSizeF(80, 80));
    rig.start();
    rig.saver.resize(QSizeF(80, 80));
    EXPECT_EQ(rig.saver.columns(), 10);
    rig.saver.resize(QSizeF(160, 40));
    EXPECT_EQ(rig.saver.columns(), 20);
    EXPECT_EQ(rig.saver.rows(), 5);
    EXPECT_EQ(rig.timers.runningCount(), 1);
}
