#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include "MediaDbFixture.h"
#include "core/Log.h"
#include "library/MediaDbWorker.h"

namespace {

class MediaDbWorkerTest : public MediaDbTest
{
protected:
    void TearDown() override
    {
        mediaDbWorker().stop();
        MediaDbTest::TearDown();
    }
};

TEST(LogCapture, NotesLinesAtTheirLevelAndWritesNothing)
{
    const int level = debugLevel;
    debugLevel = 3;
    LogLines outer;
    LogLines inner;
    {
        LogCapture capture(outer);
        logAtLevel(QStringLiteral("kept at 3"), 3);
        logAtLevel(QStringLiteral("above the level"), 4);
        {
            LogCapture nested(inner);
            logMessage(QStringLiteral("plain"));
        }
        logAtLevel(QStringLiteral("outer again"), 2);
    }
    debugLevel = level;
    ASSERT_EQ(outer.size(), 2);
    EXPECT_EQ(outer[0].text, QStringLiteral("kept at 3"));
    EXPECT_EQ(outer[0].level, 3);
    EXPECT_EQ(outer[1].text, QStringLiteral("outer again"));
    ASSERT_EQ(inner.size(), 1);
    EXPECT_EQ(inner[0].level, 1);
}

// Jobs run one after another off the event loop, in the order they were queued; a caller
// that waits sees everything queued before it, and a job's lines reach the log only when
// its result is delivered on the event loop, in the order the jobs ran.
TEST_F(MediaDbWorkerTest, JobsRunInOrderOffTheEventLoopAndTheirLinesComeBackWithTheResults)
{
    openLog(4);
    std::atomic<bool> release = false;
    std::atomic<bool> firstRan = false;
    QList<int> order; // written by the jobs only, read after they are done
    const Qt::HANDLE eventLoop = QThread::currentThreadId();
    QFuture<bool> first = MediaDatabase::later([&] {
        firstRan = true;
        while (!release) {
            std::this_thread::yield();
        }
        order.append(1);
        logAtLevel(QStringLiteral("first job"), 4);
        return QThread::currentThreadId() != eventLoop && MediaDbWorker::onWorkerThread();
    });
    QFuture<void> second = MediaDatabase::later([&] {
        order.append(2);
        logAtLevel(QStringLiteral("second job"), 4);
    });
    ASSERT_TRUE(waitUntil([&] { return firstRan.load(); }));
    EXPECT_FALSE(first.isFinished()); // the event loop went on while the job waited
    release = true;
    const int seen = mediaDbWorker().now([&] {
        order.append(3);
        return int(order.size());
    });
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(order, QList<int>({ 1, 2, 3 }));
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_TRUE(first.result());
    const QString log = logText();
    ASSERT_TRUE(log.contains(QStringLiteral("first job"))) << log.toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("first job")), log.indexOf(QStringLiteral("second job")));
}

TEST_F(MediaDbWorkerTest, AnExceptionOfAJobReachesWhoeverAsked)
{
    QFuture<int> later = MediaDatabase::later([]() -> int { throw std::runtime_error("later"); });
    EXPECT_THROW(mediaDbWorker().now([] { throw std::runtime_error("now"); }), std::runtime_error);
    ASSERT_TRUE(waitUntil([&] { return later.isFinished(); }));
    EXPECT_THROW(later.waitForFinished(), std::runtime_error);
    // The worker goes on.
    EXPECT_EQ(mediaDbWorker().now([] { return 7; }), 7);
}

// Stopping lets every queued job run and delivers their results at once, so nothing of one
// test reaches the next; a later job starts the worker again.
TEST_F(MediaDbWorkerTest, StopRunsWhatWasQueuedDeliversItAndJoins)
{
    openLog(4);
    QFuture<int> queued = MediaDatabase::later([] {
        logAtLevel(QStringLiteral("queued before the stop"), 4);
        return 5;
    });
    mediaDbWorker().stop();
    ASSERT_TRUE(queued.isFinished());
    EXPECT_EQ(queued.result(), 5);
    EXPECT_TRUE(logText().contains(QStringLiteral("queued before the stop")));
    EXPECT_EQ(mediaDbWorker().now([] { return MediaDbWorker::onWorkerThread(); }), true);
}

} // namespace
