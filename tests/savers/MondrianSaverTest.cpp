// The mondrian saver: rectangles, the reveal and pause, its start log and a frame.
#include <gtest/gtest.h>

#include "SaverTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "savers/MondrianSaver.h"

// Drives the saver through a rig whose timers are advanced by hand, so the reveal, pause and
// restart are checked to the millisecond. The painting test skips the timers: it sets the
// rectangles and the revealed count itself, then reads single pixels of a frame. The log tests
// open the log at a level first, build a rig, and flush before reading the text.
TEST(MondrianSaver, RevealsFortyRectanglesPausesAndStartsAgain)
{
    SaverRig<MondrianSaver> rig(QSizeF(800, 600));
    MondrianSaver &saver = rig.saver;
    rig.start();
    ASSERT_EQ(saver.rects.size(), 40);
    for (const auto &r : saver.rects) {
        EXPECT_GE(r.rect.width(), 10);
        EXPECT_LT(r.rect.width(), 800);
        // A rectangle may overhang either side by up to a quarter of its width: one 400 wide can
        // start from -100 to just under 900.
        EXPECT_GE(r.rect.left(), -r.rect.width() / 4);
        EXPECT_LT(r.rect.left(), 800 + r.rect.width() / 4);
        EXPECT_TRUE(std::find(MondrianSaver::colors.begin(), MondrianSaver::colors.end(), r.color)
            != MondrianSaver::colors.end());
    }
    EXPECT_EQ(saver.revealedCount, 0);
    rig.timers.advance(50);
    EXPECT_EQ(saver.revealedCount, 1);
    // 50 + 1950 = 2000 ms, which is 40 ticks of 50 ms; the pause begins only on the tick after the
    // last reveal.
    rig.timers.advance(1950);
    EXPECT_EQ(saver.revealedCount, 40);
    EXPECT_FALSE(saver.isPausing());
    rig.timers.advance(50);
    EXPECT_TRUE(saver.isPausing());
    EXPECT_EQ(rig.timers.runningCount(), 1);
    // Copied by value, because the restart replaces the list.
    const QRectF first = saver.rects.first().rect;
    rig.timers.advance(2999);
    EXPECT_EQ(saver.revealedCount, 40);
    rig.timers.advance(1);
    // Cleared, new rectangles, nothing shown for 50 ms.
    EXPECT_EQ(saver.revealedCount, 0);
    EXPECT_NE(saver.rects.first().rect, first);
    rig.timers.advance(49);
    EXPECT_EQ(saver.revealedCount, 0);
    rig.timers.advance(1);
    EXPECT_EQ(saver.revealedCount, 1);
}

TEST(MondrianSaver, PaintsTheRevealedRectanglesInOrder)
{
    SaverRig<MondrianSaver> rig(QSizeF(100, 100));
    MondrianSaver &saver = rig.saver;
    saver.rects = { { QRectF(0, 0, 50, 50), QColor(244, 67, 54) },
        { QRectF(25, 25, 50, 50), QColor(33, 150, 243) },
        { QRectF(100, 0, 40, 40), QColor(255, 255, 255) } }; // wholly outside
    // The second rectangle covers (60, 60) but is not yet revealed, so that pixel must stay black.
    saver.revealedCount = 1;
    QImage frame = paintFrame(saver, QSize(100, 100));
    EXPECT_EQ(frame.pixelColor(30, 30), QColor(244, 67, 54));
    EXPECT_EQ(frame.pixelColor(60, 60), QColor(Qt::black));
    // (30, 30) lies in both of the first two rectangles, so the later one must win there.
    saver.revealedCount = 3;
    frame = paintFrame(saver, QSize(100, 100));
    EXPECT_EQ(frame.pixelColor(30, 30), QColor(33, 150, 243));
    EXPECT_EQ(frame.pixelColor(10, 10), QColor(244, 67, 54));
    EXPECT_EQ(frame.pixelColor(90, 90), QColor(Qt::black));
    EXPECT_EQ(frame.pixelColor(99, 10), QColor(Qt::black));
}

class MondrianSaverLog : public AppFolderTest
{
};

TEST_F(MondrianSaverLog, LogsItsStartFromLevelFour)
{
    openLog(4);
    {
        // The rig is never started, so the lines checked below do not depend on start().
        SaverRig<MondrianSaver> rig(QSizeF(100, 100));
    }
    flushLogFile();
    const QString text = logText();
    EXPECT_TRUE(text.contains("SCREENSAVE:\tMondrian Block Screen Saver.")) << text.toStdString();
    EXPECT_TRUE(text.contains("SCREENSAVE:\tWill draw 40 rectangles at 50 ms intervals, wait 3 "
                              "seconds, clear and start again."));
    EXPECT_LT(text.indexOf("Mondrian Block"), text.indexOf("Will draw"));
}

TEST_F(MondrianSaverLog, LogsNothingAtLevelThree)
{
    openLog(3);
    {
        SaverRig<MondrianSaver> rig(QSizeF(100, 100));
    }
    flushLogFile();
    EXPECT_FALSE(logText().contains("SCREENSAVE:"));
}
