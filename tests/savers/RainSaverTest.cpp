// The rain saver: its grid, a column's steps and trail, its column timers and a frame.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QSet>
#include <QTextLayout>

#include "SaverTestSupport.h"
#include "savers/RainSaver.h"

TEST(RainSaver, GlyphSetHoldsThreeHundredFourDistinctCharacters)
{
    EXPECT_EQ(RainSaver::glyphs.size(), 304);
    EXPECT_EQ(QSet<QChar>(RainSaver::glyphs.begin(), RainSaver::glyphs.end()).size(), 304);
    EXPECT_FALSE(RainSaver::glyphs.contains(RainSaver::emptyCell));
}

// Every glyph is drawn from some installed font, none as the empty box of a missing one.
TEST(RainSaver, EveryGlyphHasAFontThatDrawsIt)
{
    const QFont font = RainSaver::glyphFont(24);
    QStringList missing;
    for (const QChar glyph : RainSaver::glyphs) {
        QTextLayout layout(QString(glyph), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool drawn = false;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            for (const quint32 index : run.glyphIndexes()) {
                drawn = index != 0; // index 0: the font's "missing glyph" box
            }
        }
        if (!drawn) {
            missing
                << QStringLiteral("U+%1").arg(glyph.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u' ').toStdString();
}

TEST(RainSaver, GridFollowsTheAreaWidth)
{
    struct Case
    {
        QSizeF size;
        int cellSize;
        int rows;
    };
    const Case cases[] = {
        { QSizeF(1920, 1080), 24, 45 }, { QSizeF(1280, 1024), 16, 64 },
        { QSizeF(1919.9, 1080), 23, 46 }, // whole pixels only
        { QSizeF(79, 600), 0, 0 }, // narrower than a pixel a column: no grid
        { QSizeF(800, 5), 10, 0 }, // lower than one cell: no rows
    };
    for (const Case &c : cases) {
        SaverRig<RainSaver> rig(c.size);
        EXPECT_EQ(rig.saver.cellSize(), c.cellSize) << c.size.width();
        EXPECT_EQ(rig.saver.rowCount(), c.rows) << c.size.width();
        EXPECT_EQ(rig.saver.headRows.size(), c.rows > 0 ? 80 : 0);
        if (c.rows == 0) {
            // Nothing runs, and painting and stepping do nothing.
            EXPECT_EQ(rig.timers.runningCount(), 0);
            rig.saver.stepRainColumn(0);
            EXPECT_EQ(paintFrame(rig.saver, QSize(80, 40)).pixelColor(10, 10), QColor(Qt::black));
        }
    }
}

TEST(RainSaver, ASecondSizingWithTheSameWidthKeepsTheGrid)
{
    SaverRig<RainSaver> rig(QSizeF(1920, 1080));
    rig.saver.brightnessColumns[7][3] = 99;
    rig.saver.resize(QSizeF(1920, 600));
    EXPECT_EQ(rig.saver.rowCount(), 45);
    EXPECT_EQ(rig.saver.brightnessColumns[7][3], 99);
    // A new cell size and row count rebuilds it.
    rig.saver.resize(QSizeF(1280, 1024));
    EXPECT_EQ(rig.saver.rowCount(), 64);
    EXPECT_EQ(rig.saver.brightnessColumns[7][3], 0);
}

TEST(RainSaver, ColumnStepsMoveTheHeadAndLeaveATrail)
{
    SaverRig<RainSaver> rig(QSizeF(1920, 1080));
    RainSaver &rain = rig.saver;
    const int last = rain.rowCount() - 1;

    // A fast drop stops at the last row, then ends on the next step.
    rain.columnSpeeds[0] = 3;
    rain.headRows[0] = last - 1;
    rain.stepRainColumn(0);
    EXPECT_EQ(rain.headRows[0], last);
    EXPECT_EQ(rain.brightnessColumns[0][last], 255);
    rain.stepRainColumn(0);
    EXPECT_EQ(rain.headRows[0], -1);

    // With the head at row 5 the five rows above hold 50, 40, 30, 20 and 10.
    rain.columnSpeeds[1] = 1;
    rain.headRows[1] = 4;
    rain.stepRainColumn(1);
    ASSERT_EQ(rain.headRows[1], 5);
    EXPECT_EQ(rain.brightnessColumns[1].mid(0, 6), QList<int>({ 50, 40, 30, 20, 10, 255 }));
    EXPECT_TRUE(RainSaver::glyphs.contains(rain.glyphColumns[1][5]));

    // 26 or more rows above the head are at full brightness.
    rain.headRows[1] = 29;
    rain.stepRainColumn(1);
    EXPECT_EQ(rain.brightnessColumns[1][0], 255);
    EXPECT_EQ(rain.brightnessColumns[1][29], 10);

    // An idle column starts a drop on about one step in two; a new drop has no trail.
    int started = 0;
    for (int i = 0; i < 200; ++i) {
        rain.headRows[2] = -1;
        rain.brightnessColumns[2][0] = 0;
        rain.stepRainColumn(2);
        if (rain.headRows[2] == 0) {
            ++started;
            EXPECT_EQ(rain.brightnessColumns[2][0], 255);
            EXPECT_EQ(rain.brightnessColumns[2][1], 0);
        }
    }
    EXPECT_GT(started, 70);
    EXPECT_LT(started, 130);

    // Columns outside the grid do nothing.
    rain.stepRainColumn(80);
    rain.stepRainColumn(-1);
}

TEST(RainSaver, ColumnsStartOneAfterAnotherAndStopWithTheSaver)
{
    ManualSaverTimers timers;
    SaverRandom random(3);
    auto rain = std::make_unique<RainSaver>(timers, random);
    rain->setUp(QSizeF(1920, 1080));
    // Column 0 at once, every column within 79 x 199 ms.
    EXPECT_EQ(rain->runningColumnCount(), 1);
    EXPECT_EQ(timers.runningCount(), 80);
    timers.advance(2000);
    const int runningEarly = rain->runningColumnCount();
    EXPECT_GT(runningEarly, 1);
    EXPECT_LT(runningEarly, 80);
    rain.reset();
    EXPECT_EQ(timers.runningCount(), 0);
    timers.advance(20000);
    EXPECT_EQ(timers.runningCount(), 0);

    rain = std::make_unique<RainSaver>(timers, random);
    rain->setUp(QSizeF(1920, 1080));
    timers.advance(15721);
    EXPECT_EQ(rain->runningColumnCount(), 80);
}

TEST(RainSaver, PaintsGlyphCellsInGreenByBrightness)
{
    SaverRig<RainSaver> rig(QSizeF(800, 450)); // cells of 10 px, 45 rows
    RainSaver &rain = rig.saver;
    ASSERT_EQ(rain.cellSize(), 10);
    const QChar block = RainSaver::glyphs[0]; // "M"
    rain.glyphColumns[3][2] = block;
    rain.brightnessColumns[3][2] = 255;
    rain.glyphColumns[10][2] = block;
    rain.brightnessColumns[10][2] = 0; // drawn fully transparent
    rain.brightnessColumns[20][2] = 255; // an empty cell: never drawn
    rain.glyphColumns[30][2] = block;
    rain.brightnessColumns[30][2] = 60;

    const QImage frame = paintFrame(rain, QSize(800, 450));
    auto brightestIn = [&](int column, int row) {
        int best = 0;
        QColor brightest(Qt::black);
        for (int y = row * 10; y < row * 10 + 10; ++y) {
            for (int x = column * 10; x < column * 10 + 10; ++x) {
                const QColor c = frame.pixelColor(x, y);
                if (c.green() > best) {
                    best = c.green();
                    brightest = c;
                }
            }
        }
        return brightest;
    };
    const QColor head = brightestIn(3, 2);
    EXPECT_GT(head.green(), 200);
    EXPECT_LT(head.red(), 40);
    EXPECT_EQ(head.blue(), 0);
    EXPECT_EQ(brightestIn(10, 2), QColor(Qt::black));
    EXPECT_EQ(brightestIn(20, 2), QColor(Qt::black));
    const QColor dim = brightestIn(30, 2);
    EXPECT_GT(dim.green(), 20);
    EXPECT_LT(dim.green(), head.green() / 2);
}

// The rain repaints only the columns that stepped, each no wider than its glyphs' ink can
// reach, and paints its own black there (its host paints nothing beneath it): a frame kept
// from repaint to repaint of those parts alone, over red, is the frame painted whole on
// black, pixel for pixel, at the shipped size and at one whose columns are not whole pixels.
TEST(RainSaver, RepaintsOfTheSteppedColumnsKeepTheWholeFrame)
{
    for (const QSize size : { QSize(1920, 1080), QSize(1901, 700) }) {
        ManualSaverTimers timers;
        SaverRandom random(11);
        RainSaver rain(timers, random);
        QRegion asked;
        rain.setRepaintRequest([&](const QRectF &part) { asked += part.toAlignedRect(); });
        rain.setUp(QSizeF(size));
        QImage kept(size, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::black);
        for (int frame = 0; frame < 400; ++frame) {
            timers.advance(16);
            QPainter painter(&kept);
            painter.setClipRegion(asked);
            painter.fillRect(kept.rect(), Qt::red);
            rain.paint(painter, QSizeF(size));
            asked = QRegion();
        }
        const QImage whole = paintFrame(rain, size);
        int differing = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                differing += kept.pixel(x, y) != whole.pixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << size.width() << " x " << size.height();
        EXPECT_TRUE(rain.paintsOpaquely());
    }
}
