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
