// The base every saver runs on: its timers (manual in tests, QTimers in the jukebox) and
// the widget that sets a saver up, starts it after the first frame and stops it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "TestSupport.h"
#include "savers/SaverWidget.h"

namespace {

class CountingSaver : public Saver
{
public:
    using Saver::Saver;
    void afterFirstFrame() override
    {
        ++started;
        timers().repeat(10, [this] {
            ++ticks;
            requestRepaint();
        });
    }
    void paint(QPainter &painter, QSizeF size) override
    {
        ++paints;
        painter.fillRect(QRectF(QPointF(0, 0), size), Qt::red);
    }
    int started = 0;
    int ticks = 0;
    int paints = 0;
};

// Asks for one pixel of its top row at a time, far more often than frames are shown.
class PixelSaver : public Saver
{
public:
    using Saver::Saver;
    void afterFirstFrame() override
    {
        timers().repeat(1, [this] {
            ++ticks;
            requestRepaint(QRectF(ticks % 60, 2, 1, 1));
        });
    }
    void paint(QPainter &painter, QSizeF) override
    {
        if (ticks > 0) {
            clips.append(painter.clipBoundingRect());
        }
    }
    int framesPerRepaint() const override { return every; }
    int ticks = 0;
    int every = 1;
    QList<QRectF> clips;
};

// Asks, once a frame, for the parts it is given; remembers what each paint was clipped to.
class PartsSaver : public Saver
{
public:
    using Saver::Saver;
    void afterFirstFrame() override
    {
        timers().repeat(frameIntervalMs, [this] {
            for (const QRect &part : std::as_const(parts)) {
                requestRepaint(part);
            }
        });
    }
    void paint(QPainter &painter, QSizeF) override
    {
        if (painter.hasClipping()) {
            clips.append(painter.clipRegion());
        }
    }
    QList<QRect> parts;
    QList<QRegion> clips;
};

} // namespace

TEST(SaverTimers, ManualClockFiresDueTimersInTimeOrder)
{
    ManualSaverTimers timers;
    QStringList fired;
    timers.repeat(30, [&] { fired << QString("r%1").arg(timers.now()); });
    const auto once = timers.once(45, [&] { fired << QString("o%1").arg(timers.now()); });
    timers.once(100, [&] { fired << "never"; });
    timers.advance(60);
    EXPECT_EQ(fired, QStringList({ "r30", "o45", "r60" }));
    EXPECT_FALSE(timers.isRunning(once));
    EXPECT_EQ(timers.runningCount(), 2);
    // A callback may start another timer; it runs in the same advance when due.
    timers.once(5, [&] { timers.once(5, [&] { fired << QString("chain%1").arg(timers.now()); }); });
    timers.stopAll();
    timers.advance(200);
    EXPECT_EQ(fired.size(), 3);
}

TEST(SaverWidget, StartsAfterTheFirstFrameAndStopsItsTimersWhenItGoes)
{
    CountingSaver *saver = nullptr;
    auto widget = std::make_unique<SaverWidget>(
        [&](SaverTimers &timers, SaverRandom &random) {
            auto made = std::make_unique<CountingSaver>(timers, random);
            saver = made.get();
            return made;
        },
        QSizeF(64, 48));
    ASSERT_NE(saver, nullptr);
    EXPECT_EQ(saver->started, 0);
    const QImage frame = widget->grab().toImage();
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(Qt::red));
    ASSERT_TRUE(waitUntil([&] { return saver->started == 1 && saver->ticks >= 3; }));
    EXPECT_EQ(widget->timers().runningCount(), 1);
    const QPointer<Saver> watched(saver);
    widget.reset();
    EXPECT_TRUE(watched.isNull());
}

// A saver's repaints are of what it asked for only, and however often it asks (the rain's
// eighty column timers) at most one a displayed frame, or one in the frames it asks for; a
// layer that follows the frames steps at each displayed frame all the same.
TEST(SaverWidget, RepaintsOnlyWhatTheSaverAskedForAtMostOnceAFrame)
{
    for (const int every : { 1, 2 }) {
        SCOPED_TRACE(every);
        PixelSaver *saver = nullptr;
        SaverWidget widget(
            [&](SaverTimers &timers, SaverRandom &random) {
                auto made = std::make_unique<PixelSaver>(timers, random);
                made->every = every;
                saver = made.get();
                return made;
            },
            QSizeF(64, 48));
        int steps = 0;
        widget.setFrameFollower([&] { ++steps; });
        widget.show();
        ASSERT_TRUE(waitUntil([&] { return saver->ticks > 0; }));
        QElapsedTimer clock;
        clock.start();
        const int paintsBefore = int(saver->clips.size());
        const int stepsBefore = steps;
        ASSERT_TRUE(waitUntil([&] { return saver->ticks >= 300 && clock.elapsed() >= 300; }));
        const qint64 elapsed = clock.elapsed();
        const int paints = int(saver->clips.size()) - paintsBefore;
        const int stepped = steps - stepsBefore;
        EXPECT_GE(paints, 1);
        // The repaint time between two repaints, give or take the first and the last.
        EXPECT_LE(paints, elapsed / (every * Saver::frameIntervalMs) + 4)
            << saver->ticks << " asks";
        // Each repaint stands for `every` frames, each of them stepped.
        EXPECT_GE(stepped, every * (paints - 1));
        EXPECT_LE(stepped, elapsed / Saver::frameIntervalMs + 4 * every);
        for (const QRectF &clip : saver->clips) {
            EXPECT_GE(clip.top(), 2);
            EXPECT_LE(clip.bottom(), 3);
        }
    }
}

// A few parts are repainted as asked. Many small ones are repainted as the tiles they touch,
// so every layer above pays for a few rectangles, not hundreds; strips side by side over the
// whole height (the rain's columns) stay one rectangle.
TEST(SaverWidget, ManyPartsAreRepaintedAsTheTilesTheyTouch)
{
    struct Case
    {
        const char *name;
        QList<QRect> parts;
        int mostRects;
    };
    QList<QRect> dots;
    for (int i = 0; i < 60; ++i) {
        dots.append(QRect((i * 97) % 620, (i * 53) % 460, 6 + i % 9, 6 + i % 7));
    }
    QList<QRect> strips;
    for (int i = 0; i < 80; ++i) {
        strips.append(QRect(i * 8, 0, 8, 480));
    }
    const QList<Case> cases = {
        { "a few", { QRect(3, 4, 10, 10), QRect(300, 200, 5, 5) }, 2 },
        { "dots", dots, 48 },
        { "strips", strips, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PartsSaver *saver = nullptr;
        SaverWidget widget(
            [&](SaverTimers &timers, SaverRandom &random) {
                auto made = std::make_unique<PartsSaver>(timers, random);
                made->parts = c.parts;
                saver = made.get();
                return made;
            },
            QSizeF(640, 480));
        widget.show();
        ASSERT_TRUE(waitUntil([&] { return saver->clips.size() >= 3; }));
        QRegion asked;
        for (const QRect &part : c.parts) {
            asked += part;
        }
        const QRegion clip = saver->clips.last();
        EXPECT_TRUE(asked.subtracted(clip).isEmpty());
        EXPECT_LE(clip.rectCount(), c.mostRects) << asked.rectCount() << " asked";
        if (c.parts.size() <= 16) {
            EXPECT_EQ(clip, asked);
        }
    }
}
