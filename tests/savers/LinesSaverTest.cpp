// The lines saver: its colour tables and colour timing, the movement and trail of one
// line, the response to a settings change, the caps on what a frame draws, and painted
// pixels (the trail fades from the newest position back).
#include <QThreadPool>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "savers/LinesSaver.h"
#include "settings/SaverSettings.h"

namespace {

QImage blackImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so without this fill the unpainted pixels would
    // read as noise. Qt::black is opaque, so later strokes blend onto solid black.
    image.fill(Qt::black);
    return image;
}

// Takes the largest channel, so a pure red and a pure blue pixel count as much as a white one, and
// the result is 0 only for black.
int brightness(QRgb pixel) { return std::max({ qRed(pixel), qGreen(pixel), qBlue(pixel) }); }

// Sets the four values the motion tests depend on and leaves the other fields at the defaults of
// LinesSettings. The speed range of 2 to 4 is narrow enough to be checked on each line.
LinesSettings plain(qint64 lines, qint64 tail)
{
    LinesSettings s;
    s.lineCount = lines;
    s.tailLength = tail;
    s.minSpeed = 2.0;
    s.maxSpeed = 4.0;
    return s;
}

// A started saver on a hand-driven clock. The saver is built from the timers and the random
// source, and members are built in the order of declaration, so it has to stay the last of the
// three. The seed has a default: two instances with the same settings, size and seed go through
// the same lines, which the comparison of two paint paths needs.
struct Running
{
    Running(LinesSettings settings, QSizeF size, std::uint32_t seed = 5)
        : random(seed)
        , saver(timers, random, settings)
    {
        // The order matters: setUp gives the saver its area and its lines, and only after the
        // first frame do clock ticks move them.
        saver.setUp(size);
        saver.afterFirstFrame();
    }
    // Moves the manual clock by n whole intervals without waiting, so each frame asked for is one
    // step: frames(10) leaves ten trail entries when the tail allows that many.
    void frames(int n) { timers.advance(n * LinesSaver::frameIntervalMs); }

    ManualSaverTimers timers;
    SaverRandom random;
    LinesSaver saver;
};

} // namespace

// The table is seven runs of 255 entries, 7 * 255 = 1785. Run k starts at index k * 255 and ends
// at k * 255 + 254, so index 5 * 255 = 1275 opens the sixth run with its start colour.
TEST(LinesColours, RainbowTableHas1785EntriesFromRedToRed)
{
    const std::vector<QRgb> &table = rainbowColorTable();
    ASSERT_EQ(table.size(), 1785u);
    EXPECT_EQ(table.front(), qRgb(255, 0, 0));
    EXPECT_EQ(table.back(), qRgb(255, 0, 0));
    // Each joint colour twice in a row: the end of one run and the start of the next.
    EXPECT_EQ(table[254], qRgb(255, 127, 0));
    EXPECT_EQ(table[255], qRgb(255, 127, 0));
    EXPECT_EQ(table[3 * 255 + 254], qRgb(0, 0, 255));
    EXPECT_EQ(table[5 * 255], qRgb(75, 0, 130));
    // Halfway through the first run: 127 * 127 / 254 = 63.5 rounds up.
    EXPECT_EQ(table[127], qRgb(255, 64, 0));
    // Comparing addresses shows that a second call returns the same table, not a rebuilt copy.
    EXPECT_EQ(&rainbowColorTable(), &table);
}

TEST(LinesColours, BlendsAndRandomColoursStayInTheirRanges)
{
    // 0 + 255 * 0.5 = 127.5, which rounds up to 128. The two lines below pin the ends: a share of
    // 1.0 gives exactly the second colour and 0.0 exactly the first.
    EXPECT_EQ(blendRgb(qRgb(0, 0, 0), qRgb(255, 255, 255), 0.5), qRgb(128, 128, 128));
    EXPECT_EQ(blendRgb(qRgb(255, 10, 0), qRgb(139, 0, 255), 1.0), qRgb(139, 0, 255));
    EXPECT_EQ(blendRgb(qRgb(10, 20, 30), qRgb(250, 0, 3), 0.0), qRgb(10, 20, 30));

    SaverRandom random(3);
    // The bounds are cut to whole numbers first: 5.9 and 5.0 both become 5, the range is empty,
    // and the lower bound comes back.
    EXPECT_EQ(randomIntBetween(5.9, 5.0, random), 5);
    // The cut goes towards zero, so -2.7 becomes -2 and not -3.
    EXPECT_EQ(randomIntBetween(-2.7, -2.7, random), -2);
    for (int i = 0; i < 200; ++i) {
        const int v = randomIntBetween(2.4, 6.6, random); // 2 + [0, 4)
        EXPECT_GE(v, 2);
        EXPECT_LE(v, 5);
    }
    const std::vector<QRgb> table = buildLineColourTable(false, random);
    ASSERT_EQ(table.size(), 4096u);
    // The highest channel over the whole table shows where the range ends. With 4096 entries of
    // three channels there are 12,288 draws, enough for the top value to turn up.
    int highest = 0;
    for (const QRgb c : table) {
        EXPECT_EQ(qAlpha(c), 255);
        highest = std::max({ highest, qRed(c), qGreen(c), qBlue(c) });
    }
    EXPECT_EQ(highest, 254); // never 255
    EXPECT_EQ(buildLineColourTable(true, random).size(), 1785u);
}

// The counter starts at colorStep, goes up by one per frame, and returns to 0 with a new target
// once it reaches 60 or more. A start of 10 needs 50 frames; 59 reaches 60 on the first frame. 60
// and 500 are already past the limit and also change on the first frame. From then on the distance
// is 60 frames for each start value.
TEST(LinesColours, NewTargetsComeEverySixtyFramesAfterTheColorStepStart)
{
    SaverRandom random(11);
    const std::vector<QRgb> table = buildLineColourTable(false, random);
    struct Case
    {
        qint64 colorStep;
        std::vector<int> changes;
    };
    const Case cases[] = {
        { 10, { 50, 110, 170 } },
        { 59, { 1, 61, 121 } },
        { 60, { 1, 61, 121 } },
        { 500, { 1, 61, 121 } },
    };
    for (const Case &c : cases) {
        SaverLine line;
        line.colourCounter = c.colorStep;
        line.colourTableLength = static_cast<int>(table.size());
        line.colour = LineColour::fromRgb(qRgb(0, 0, 0));
        line.targetColour = LineColour::fromRgb(qRgb(255, 255, 255));
        std::vector<int> changes;
        // 180 frames hold exactly three changes in each case: after 170 the next would come at
        // 230, and after 121 at 181.
        for (int frame = 1; frame <= 180; ++frame) {
            stepSaverLine(line, QSizeF(100, 100), 0, table, random);
            // A step raises the counter before testing it, so it reads 0 after a step only when
            // that step chose a new target.
            if (line.colourCounter == 0) {
                changes.push_back(frame);
            }
        }
        EXPECT_EQ(changes, c.changes) << "colorStep " << c.colorStep;
    }

    // The colour moves 2 % of the way on each frame.
    SaverLine blend;
    // From 0 the step only raises the counter to 1, far from 60, so the target set below stays in
    // place and the blend can be calculated by hand.
    blend.colourCounter = 0;
    blend.colourTableLength = static_cast<int>(table.size());
    blend.colour = LineColour::fromRgb(qRgb(0, 0, 0));
    blend.targetColour = LineColour::fromRgb(qRgb(255, 0, 100));
    stepSaverLine(blend, QSizeF(100, 100), 0, table, random);
    // Channels are fractions from 0 to 1. Red heads for 255 / 255 = 1, and 2 % of that is 0.02;
    // blue heads for 100 / 255 and gets 2 % of that, about 0.0078.
    EXPECT_DOUBLE_EQ(blend.colour.r, 0.02);
    EXPECT_DOUBLE_EQ(blend.colour.b, 100 / 255.0 * 0.02);
}

TEST(LinesColours, RainbowLinesStepOneEntryPerFrameAndWrap)
{
    const std::vector<QRgb> &table = rainbowColorTable();
    SaverLine line;
    line.useRainbow = true;
    line.colourTableLength = 1785;
    // Two short of the table's length of 1785: the first step reaches the last index, 1784, and
    // the second wraps to 0. Both ends of the table are red, so the wrap makes no jump in colour.
    line.colourIndex = 1783;
    SaverRandom random(1);
    stepSaverLine(line, QSizeF(10, 10), 5, table, random);
    EXPECT_EQ(line.colourIndex, 1784);
    stepSaverLine(line, QSizeF(10, 10), 5, table, random);
    EXPECT_EQ(line.colourIndex, 0);
    EXPECT_EQ(line.colour.toRgb(), table[0]);
    // The trail entry carries the colour after the step, so it matches the line's current colour
    // and not the previous one.
    EXPECT_EQ(line.trail.back().colour, table[0]);
}

TEST(LinesMotion, EndsBounceAtTheEdgesAndTrailsKeepTheirLength)
{
    SaverRandom random(1);
    const std::vector<QRgb> &table = rainbowColorTable();
    SaverLine line;
    line.useRainbow = true;
    line.colourTableLength = 1785;
    // At speed 10 the first step takes A from x = 10 to exactly 0, and B from y = 50 to exactly
    // 60, the height of the area. Both ends land on an edge in the same step.
    line.endA = QPointF(10, 5);
    line.velocityA = QPointF(-1, 0);
    line.endB = QPointF(50, 50);
    line.velocityB = QPointF(0, 1);
    line.speed = 10;
    stepSaverLine(line, QSizeF(100, 60), 3, table, random);
    // Exactly on the edge counts as outside.
    EXPECT_EQ(line.endA, QPointF(0, 5));
    EXPECT_EQ(line.velocityA, QPointF(1, 0));
    EXPECT_EQ(line.endB, QPointF(50, 60));
    EXPECT_EQ(line.velocityB, QPointF(0, -1));
    // Four more steps take A through x = 10, 20, 30 and 40. With a tail of 3 only the last three
    // positions stay, oldest first, so the front entry is at 20.
    for (int i = 0; i < 4; ++i) {
        stepSaverLine(line, QSizeF(100, 60), 3, table, random);
    }
    ASSERT_EQ(line.trail.size(), 3u);
    EXPECT_EQ(line.trail.back().a, line.endA);
    EXPECT_EQ(line.trail.back().b, line.endB);
    EXPECT_EQ(line.trail.front().a, QPointF(20, 5));

    for (const qint64 tail : { 0, -4 }) {
        // Works on a copy that already has three entries, so the step has to remove what is there
        // as well as add nothing. Zero and a negative tail give the same result.
        SaverLine none = line;
        stepSaverLine(none, QSizeF(100, 60), tail, table, random);
        EXPECT_TRUE(none.trail.empty()) << tail;
    }

    // An end left outside by a shrink turns on every frame until it is back inside.
    SaverLine outside;
    // The step goes from 150 to 151, still beyond the width of 100, so the velocity turns to -1.
    // The next one lands on 150, outside as well, and turns it back to 1.
    outside.endA = QPointF(150, 30);
    outside.velocityA = QPointF(1, 0);
    outside.speed = 1;
    stepSaverLine(outside, QSizeF(100, 60), 0, table, random);
    EXPECT_EQ(outside.velocityA.x(), -1);
    stepSaverLine(outside, QSizeF(100, 60), 0, table, random);
    EXPECT_EQ(outside.velocityA.x(), 1);
}

TEST(LinesSaver, StartsAfterTheFirstFrameAndStepsOncePerTick)
{
    Running run(plain(3, 80), QSizeF(320, 200));
    ASSERT_EQ(run.saver.lines().size(), 3u);
    // The lines exist as soon as the saver is set up; a trail only grows with ticks.
    EXPECT_TRUE(run.saver.lines()[0].trail.empty());
    run.frames(10);
    // Ten steps are below the tail of 80, so nothing has been trimmed yet and there is one entry
    // per tick.
    EXPECT_EQ(run.saver.lines()[0].trail.size(), 10u);
    EXPECT_EQ(run.timers.runningCount(), 1);
    for (const SaverLine &line : run.saver.lines()) {
        // The speed is drawn from a half-open range: 2.0 can occur, 4.0 can't.
        EXPECT_GE(line.speed, 2.0);
        EXPECT_LT(line.speed, 4.0);
        // The starting colorStep of 10 plus one for each of the ten frames. The sum of 20 is below
        // 60, so no reset has happened.
        EXPECT_EQ(line.colourCounter, 10 + 10);
    }
}

// One running saver takes a chain of settings, each built on the one before, so that every call
// changes only a few fields. The position of end A tells whether the lines were kept or created
// again.
TEST(LinesSaver, SettingsChangesRestartOnlyWhatTheyMust)
{
    LinesSettings s = plain(2, 50);
    s.rotationSpeed = 0.01;
    Running run(s, QSizeF(320, 200));
    run.frames(20);
    // The angle grows while rotation is off.
    EXPECT_NEAR(run.saver.rotationAngle(), 0.2, 1e-12);
    // The reference point for the next calls: while the ends stay here, the lines have not been
    // recreated.
    const QPointF before = run.saver.lines()[0].endA;

    LinesSettings mirrorAndStep = s;
    // A new colorStep doesn't touch the lines that are running. It is the start value of their
    // counter, so it shows only once lines are created again further down.
    mirrorAndStep.colorStep = 33;
    mirrorAndStep.useQuadrantMirror = true;
    mirrorAndStep.enableRotation = true;
    run.saver.setSettings(mirrorAndStep);
    EXPECT_EQ(run.saver.lines()[0].endA, before);
    EXPECT_EQ(run.saver.lines()[0].trail.size(), 20u);
    EXPECT_NEAR(run.saver.rotationAngle(), 0.2, 1e-12);

    LinesSettings shorter = mirrorAndStep;
    shorter.tailLength = 5;
    run.saver.setSettings(shorter);
    EXPECT_EQ(run.saver.lines()[0].endA, before);
    // The trail is cut inside setSettings, with no tick in between, from 20 entries to 5.
    EXPECT_EQ(run.saver.lines()[0].trail.size(), 5u);
    shorter.tailLength = -3;
    run.saver.setSettings(shorter);
    EXPECT_TRUE(run.saver.lines()[0].trail.empty());

    LinesSettings green = shorter;
    green.tailLength = 50;
    // The position is taken again after three more frames, so the comparison below sees the effect
    // of setSettings alone and not of the motion.
    run.frames(3);
    const QPointF beforeGreen = run.saver.lines()[0].endA;
    // The colour range feeds the colour table, so changing it starts the lines anew: other ends,
    // empty trails. The tail changes above left the ends in place.
    green.minGreen = 9;
    run.saver.setSettings(green);
    EXPECT_NE(run.saver.lines()[0].endA, beforeGreen);
    EXPECT_TRUE(run.saver.lines()[0].trail.empty());
    EXPECT_EQ(run.saver.lines()[0].colourCounter, 33); // new lines take the new colorStep

    LinesSettings more = green;
    more.lineCount = 4;
    run.saver.setSettings(more);
    EXPECT_EQ(run.saver.lines().size(), 4u);
}

TEST(LinesSaver, TheTrailFadesFromTheNewestPositionBack)
{
    LinesSettings s = plain(1, 40);
    s.useRainbowColors = true;
    // Equal bounds give the line a constant speed of 6, and the fixed seed of 21 gives it the same
    // path on each run, so the sampled points don't vary.
    s.minSpeed = s.maxSpeed = 6.0;
    Running run(s, QSizeF(400, 300), 21);
    run.frames(40);
    const SaverLine &line = run.saver.lines()[0];
    ASSERT_EQ(line.trail.size(), 40u);
    QImage image = blackImage(400, 300);
    {
        // The inner block ends the painter before the image is read.
        QPainter painter(&image);
        run.saver.paint(painter, QSizeF(400, 300));
    }
    // Reads the pixel under the middle of a segment, a point the stroke covers whatever its angle.
    auto midpoint = [&](QPointF a, QPointF b) {
        const QPointF m = (a + b) / 2;
        return brightness(image.pixel(static_cast<int>(m.x()), static_cast<int>(m.y())));
    };
    // The trail is stored oldest first: index 2 is close to the faded end, index 20 is half way,
    // and the line's own ends are the current position, which is not yet dimmed.
    const int oldest = midpoint(line.trail[2].a, line.trail[2].b);
    const int middle = midpoint(line.trail[20].a, line.trail[20].b);
    const int newest = midpoint(line.endA, line.endB);
    EXPECT_LT(oldest, middle);
    EXPECT_LT(middle, newest);
    EXPECT_GT(newest, 100);
    // 40 trail entries plus the current segment.
    EXPECT_EQ(run.saver.strokesLastPaint(), 41);
}

TEST(LinesSaver, CopiesAndCapsBoundWhatAFrameDraws)
{
    struct Case
    {
        bool mirror;
        bool kaleidoscope;
        qint64 segments;
        qint64 copies;
    };
    // Copies add up as 1 for the original, 3 for the mirror and 2 for each kaleidoscope segment: 6
    // segments give 1 + 12 = 13, and mirror with 3 segments gives 1 + 3 + 6 = 10. Zero or negative
    // segments add nothing and leave the original.
    const Case cases[] = {
        { false, false, 6, 1 },
        { true, false, 6, 4 },
        { false, true, 6, 13 },
        { false, true, 0, 1 },
        { false, true, -2, 1 },
        { true, true, 3, 10 },
    };
    for (const Case &c : cases) {
        LinesSettings s = plain(2, 10);
        s.useQuadrantMirror = c.mirror;
        s.useKaleidoscope = c.kaleidoscope;
        s.kaleidoscopeSegments = c.segments;
        Running run(s, QSizeF(120, 90));
        run.frames(10);
        QImage image = blackImage(120, 90);
        QPainter painter(&image);
        run.saver.paint(painter, QSizeF(120, 90));
        // Two lines, each with ten trail entries and its current segment, times the copies: for 13
        // copies that is 2 * 11 * 13 = 286.
        EXPECT_EQ(run.saver.strokesLastPaint(), 2 * 11 * c.copies) << c.segments;
    }

    // Each amount is far above its cap, so lines, trail entries, segments and strokes are all
    // limited at once.
    LinesSettings huge = plain(1'000'000, 1'000'000);
    huge.useQuadrantMirror = true;
    huge.useKaleidoscope = true;
    huge.kaleidoscopeSegments = 1000;
    Running run(huge, QSizeF(160, 120));
    EXPECT_EQ(run.saver.lines().size(), static_cast<size_t>(LinesSaver::maxLines));
    // The cap on trail entries is shared by all lines, so the more lines there are, the shorter
    // each trail gets.
    EXPECT_EQ(run.saver.effectiveTailLength(), LinesSaver::maxTrailEntries / LinesSaver::maxLines);
    run.frames(30);
    QImage image = blackImage(160, 120);
    QPainter painter(&image);
    run.saver.paint(painter, QSizeF(160, 120));
    const qint64 copies = 1 + 3 + 2 * LinesSaver::maxKaleidoscopeSegments;
    EXPECT_LE(run.saver.strokesLastPaint(), LinesSaver::maxStrokesPerFrame);
    // Every line still shows its current segment and a thinned trail.
    EXPECT_GE(run.saver.strokesLastPaint(), 2 * LinesSaver::maxLines * copies);

    // One long trail is thinned evenly, the newest entry kept.
    LinesSettings longTrail = plain(1, 2000);
    longTrail.useQuadrantMirror = true;
    longTrail.useKaleidoscope = true;
    longTrail.kaleidoscopeSegments = 20;
    Running thin(longTrail, QSizeF(160, 120));
    thin.frames(2000);
    QImage thinImage = blackImage(160, 120);
    QPainter thinPainter(&thinImage);
    thin.saver.paint(thinPainter, QSizeF(160, 120));
    EXPECT_LE(thin.saver.strokesLastPaint(), LinesSaver::maxStrokesPerFrame);
    // The lower bound catches a thinning that drops far more entries than the cap requires.
    EXPECT_GT(thin.saver.strokesLastPaint(), LinesSaver::maxStrokesPerFrame / 2);
}

TEST(LinesSaver, AZeroSizeAreaDrawsNothingVisible)
{
    Running run(plain(5, 20), QSizeF(0, 0));
    for (const SaverLine &line : run.saver.lines()) {
        // An area without extent leaves the origin as the only place for an end to start.
        EXPECT_EQ(line.endA, QPointF(0, 0));
        EXPECT_EQ(line.endB, QPointF(0, 0));
    }
    run.frames(5);
    QImage image = blackImage(20, 20);
    QPainter painter(&image);
    run.saver.paint(painter, QSizeF(0, 0));
    // The painter is still in scope here, so it has to be ended by hand before its image is
    // compared.
    painter.end();
    QImage black = blackImage(20, 20);
    EXPECT_EQ(image, black);
}

TEST(LinesSaver, APaintAtAnotherSizeRecreatesTheLinesThere)
{
    Running run(plain(3, 20), QSizeF(1920, 1080));
    run.frames(4);
    QImage image = blackImage(300, 200);
    QPainter painter(&image);
    // The paint itself notices that the size differs from the one in setUp. Positions from 1920 x
    // 1080 could lie far outside 300 x 200, so the lines are created again within the new area and
    // old trails don't carry over.
    run.saver.paint(painter, QSizeF(300, 200));
    EXPECT_EQ(run.saver.canvasSize(), QSizeF(300, 200));
    for (const SaverLine &line : run.saver.lines()) {
        EXPECT_TRUE(line.trail.empty());
        EXPECT_LE(line.endA.x(), 300);
        EXPECT_LE(line.endB.y(), 200);
    }
}

TEST(LinesSaver, TheHostSaverTakesTheGlobals)
{
    resetSaverSettingsForTesting();
    // The number of lines comes from linesLineQuantity, as the check for 4 below shows;
    // linesLineCount, set to 12, has no part in it despite its name.
    linesLineQuantity = 4;
    linesLineCount = 12;
    linesUseRainbowColor = false;
    ManualSaverTimers timers;
    SaverRandom random(2);
    const std::unique_ptr<Saver> saver = makeLinesSaver(timers, random);
    auto *lines = dynamic_cast<LinesSaver *>(saver.get());
    ASSERT_NE(lines, nullptr);
    // Compares the whole record, so a global that fails to reach the saver shows up here even if
    // no check names it.
    EXPECT_EQ(lines->settings(), linesSettingsFromGlobals());
    lines->setUp(QSizeF(100, 100));
    EXPECT_EQ(lines->lines().size(), 4u);
    // With rainbow colours off the saver holds the table of random colours, 4096 entries instead
    // of 1785.
    EXPECT_EQ(lines->colourTable().size(), 4096u);
    resetSaverSettingsForTesting();
}

// From some thousands of strokes a frame is drawn by bands of rows on workers and copied
// on: every band must show the strokes as a painter drawing them directly does. Source atop
// an opaque frame blends as source over does, but keeps the saver from taking its copy.
TEST(LinesSaver, ThousandsOfStrokesShowInEveryBandAsDrawnDirectly)
{
    LinesSettings heavy = plain(50, 2000);
    heavy.useQuadrantMirror = true;
    heavy.useKaleidoscope = true;
    heavy.kaleidoscopeSegments = 20;
    heavy.enableRotation = true;
    heavy.rotationSpeed = 0.01;
    const QSize area(640, 400);
    // Same settings, size and default seed: both savers hold identical lines after the same number
    // of frames, so a difference in the images can only come from the way they were painted.
    Running banded(heavy, QSizeF(area));
    Running direct(heavy, QSizeF(area));
    banded.frames(40);
    direct.frames(40);
    QImage bandedFrame = blackImage(area.width(), area.height());
    QImage directFrame = blackImage(area.width(), area.height());
    {
        QPainter painter(&bandedFrame);
        banded.saver.paint(painter, QSizeF(area));
    }
    {
        QPainter painter(&directFrame);
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        direct.saver.paint(painter, QSizeF(area));
    }
    // Without enough strokes the saver would not use its workers, and the comparison would say
    // nothing about bands.
    ASSERT_GE(banded.saver.strokesLastPaint(), LinesSaver::strokesWorthWorkers);
    // Strokes cut at a band's edge start their smoothing afresh there: a level or two here
    // and there, nothing a strip of missing or doubled strokes would leave.
    constexpr int strip = 8;
    // Each strip of 8 rows is judged separately. Eight missing rows out of 400 are only 2 % of the
    // frame and would be lost in a sum over the whole image.
    for (int top = 0; top < area.height(); top += strip) {
        qint64 difference = 0;
        qint64 lit = 0;
        for (int y = top; y < top + strip; ++y) {
            for (int x = 0; x < area.width(); ++x) {
                const int a = brightness(bandedFrame.pixel(x, y));
                const int b = brightness(directFrame.pixel(x, y));
                difference += std::abs(a - b);
                lit += b;
            }
        }
        EXPECT_GT(lit, 0) << top;
        // The summed difference must stay below a twentieth, 5 %, of the strip's brightness. The
        // check above makes sure that there is light to compare with.
        EXPECT_LT(difference * 20, lit) << "rows from " << top;
    }
}

// A frame of thousands of strokes is laid down by the saver's own rasteriser: it must look
// as the painter draws the same strokes, whatever the copies and the turn: no line missing
// or shifted, colours within a level. On a high-density screen, where the pen is wider,
// painters draw the bands, each with a margin beyond its edges; how many bands there are
// follows the machine's cores, so the frame is drawn with a few and with many.
TEST(LinesSaver, ItsOwnRasteriserDrawsTheFrameAsThePainterDoes)
{
    struct Case
    {
        const char *name;
        bool mirror;
        bool kaleidoscope;
        bool rotation;
        bool rainbow;
        qreal ratio;
        int largest; // levels a channel may differ by
        double mean;
    };
    const Case cases[] = {
        { "plain", false, false, false, false, 1.0, 1, 0.01 },
        { "mirrored, rainbow", true, false, false, true, 1.0, 1, 0.01 },
        { "kaleidoscope, turning", true, true, true, false, 1.0, 1, 0.01 },
        { "kaleidoscope, turning, ratio 2", true, true, true, true, 2.0, 16, 0.5 },
    };
    const QSize area(480, 300);
    QThreadPool *pool = QThreadPool::globalInstance();
    // The pool is shared by the whole process, so its limit is kept here and put back after the
    // loops.
    const int machineThreads = pool->maxThreadCount();
    for (const int threads : { 2, 15 }) {
        pool->setMaxThreadCount(threads);
        for (const Case &c : cases) {
            LinesSettings s = plain(50, 2000);
            s.useQuadrantMirror = c.mirror;
            s.useKaleidoscope = c.kaleidoscope;
            s.kaleidoscopeSegments = 20;
            s.enableRotation = c.rotation;
            s.rotationSpeed = 0.01;
            s.useRainbowColors = c.rainbow;
            Running run(s, QSizeF(area));
            // Without the kaleidoscope there are few copies, so the trails must be longer to reach
            // the worker threshold: 50 lines * 401 strokes = 20,050 for the plain case. With 44
            // copies, 40 frames already ask for 50 * 41 * 44 = 90,200.
            run.frames(c.kaleidoscope ? 40 : 400);
            // At ratio 2 the image has 960 x 600 pixels, while the painter still works in the 480
            // x 300 coordinates of the area.
            QImage own(area * c.ratio, QImage::Format_ARGB32_Premultiplied);
            own.setDevicePixelRatio(c.ratio);
            own.fill(Qt::black);
            {
                QPainter painter(&own);
                run.saver.paint(painter, QSizeF(area));
            }
            ASSERT_GE(run.saver.strokesLastPaint(), LinesSaver::strokesWorthWorkers) << c.name;
            QImage painted(own.size(), QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(c.ratio);
            painted.fill(Qt::black);
            {
                QPainter painter(&painted);
                painter.setClipRect(QRectF(QPointF(0, 0), QSizeF(area)));
                // Replays the strokes recorded by the paint above, so both images show the same
                // set, already thinned and turned.
                run.saver.lastStrokes().draw(painter);
            }
            qint64 difference = 0;
            int largest = 0;
            qint64 lit = 0;
            for (int y = 0; y < own.height(); ++y) {
                for (int x = 0; x < own.width(); ++x) {
                    const QRgb a = own.pixel(x, y);
                    const QRgb b = painted.pixel(x, y);
                    for (const int d :
                        { qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b) }) {
                        difference += std::abs(d);
                        largest = std::max(largest, std::abs(d));
                    }
                    // Counts lit pixels, not brightness. At least a quarter of the image must be
                    // lit, or two nearly black images would pass as equal.
                    lit += brightness(b) > 0 ? 1 : 0;
                }
            }
            EXPECT_GT(lit, own.width() * own.height() / 4) << c.name;
            EXPECT_LE(largest, c.largest) << c.name << ", " << threads << " threads";
            // The mean runs over all channel values. At ratio 1 these are 3 * 480 * 300 = 432,000,
            // so a limit of 0.01 allows 4,320 levels of difference in total.
            EXPECT_LE(static_cast<double>(difference) / (3.0 * own.width() * own.height()), c.mean)
                << c.name;
        }
    }
    pool->setMaxThreadCount(machineThreads);
}
