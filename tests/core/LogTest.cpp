/*
 * Checks how a time is written, how the log file is opened, filtered by level, written from many
 * threads and closed, and what the startup buffer and banner contain. The log tests work on
 * process-wide state: the clock source, debugLevel, logFilePath and the open log. They open the
 * log where they need it, write entries, then read the text back and look for what must and must
 * not be there.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <QRegularExpression>

#include "TestSupport.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/ProductInfo.h"

using namespace std::chrono;

TEST(Clock, TimestampFormat)
{
    EXPECT_EQ(Clock::formatLocalTimestamp(localTimePoint(2025, 11, 26, 14, 46, 11, 947827)),
        QString("2025-11-26 14:46:11.947827"));
    // 6000 microseconds are exactly 6 milliseconds, so three digits are written; 947827 has a part
    // below a millisecond and gets all six.
    EXPECT_EQ(Clock::formatLocalTimestamp(localTimePoint(2025, 1, 2, 3, 4, 5, 6000)),
        QString("2025-01-02 03:04:05.006"));
    EXPECT_EQ(Clock::formatLocalTimestamp(localTimePoint(2025, 1, 2, 3, 4, 5, 0)),
        QString("2025-01-02 03:04:05.000"));
    // The next second, and back to an earlier one: the date part is never stale.
    EXPECT_EQ(Clock::formatLocalTimestamp(localTimePoint(2025, 1, 2, 3, 4, 6, 123456)),
        QString("2025-01-02 03:04:06.123456"));
    EXPECT_EQ(Clock::formatLocalTimestamp(localTimePoint(2025, 1, 2, 3, 4, 5, 999000)),
        QString("2025-01-02 03:04:05.999"));
}

class LogTest : public AppFolderTest
{
protected:
    void TearDown() override
    {
        // The source is shared by the whole process, so a fixed time left in place would reach
        // later tests.
        Clock::setSource({});
        AppFolderTest::TearDown();
    }
};

TEST_F(LogTest, EntryFormatAndMultiLineMessages)
{
    Clock::setSource([] { return localTimePoint(2025, 11, 26, 14, 46, 11, 947827); });
    openLog(1);
    EXPECT_TRUE(logMessage("first\nsecond"));
    // The whole text is compared: one stamp for the entry, no second stamp after the inner line
    // break, and one newline at the end.
    EXPECT_EQ(logText(), QString("2025-11-26 14:46:11.947827: first\nsecond\n"));
}

TEST_F(LogTest, LevelGate)
{
    // A level equal to the open one passes and a higher one does not: 3 is written, 4 is dropped.
    // The trace message is held back at 3 too.
    openLog(3);
    logAtLevel("level three", 3);
    logAtLevel("level four", 4);
    logTraceMessage("trace");
    const QString text = logText();
    EXPECT_TRUE(text.contains("level three"));
    EXPECT_FALSE(text.contains("level four"));
    EXPECT_FALSE(text.contains("trace"));
}

TEST_F(LogTest, ClosedOrOffLogWritesNothing)
{
    // A level above 0 is not enough while no file is open.
    debugLevel = 3;
    EXPECT_FALSE(logMessage("before open"));
    openLog(3);
    debugLevel = 0;
    EXPECT_FALSE(logMessage("while off"));
    // The level goes up again before closing, so the refusal after the close comes from the closed
    // file and not from level 0.
    debugLevel = 5;
    EXPECT_TRUE(closeLogFile());
    EXPECT_FALSE(logMessage("after close"));
    const QString text = readFileText(logFilePath);
    EXPECT_TRUE(text.contains("🛑Logging terminated."));
    EXPECT_FALSE(text.contains("before open"));
    EXPECT_FALSE(text.contains("while off"));
    EXPECT_FALSE(text.contains("after close"));
}

TEST_F(LogTest, OpeningEmptiesTheFileAndWorksOncePerProcess)
{
    writeFileBytes(logFilePath, "old run\n");
    openLog(2);
    // The refused second open must leave the first log working: "new run" is still written after
    // it.
    EXPECT_FALSE(openLogFile(logFilePath));
    logMessage("new run");
    const QString text = logText();
    EXPECT_FALSE(text.contains("old run"));
    EXPECT_TRUE(text.contains("new run"));
}

TEST_F(LogTest, FlushWithoutSinkFails) { EXPECT_FALSE(flushLogFile()); }

TEST_F(LogTest, WritersOnManyThreadsKeepEveryEntryWholeAndInOrder)
{
    openLog(5);
    constexpr int threads = 8;
    constexpr int perThread = 3000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // The writer number is captured by value, because the loop changes t while the threads
        // run.
        writers.emplace_back([t] {
            for (int n = 0; n < perThread; ++n) {
                logAtLevel(QStringLiteral("writer %1 entry %2 of a line long enough to be split")
                               .arg(t)
                               .arg(n),
                    4);
            }
        });
    }
    // All writers must have ended before the text is read, or the count would fall short.
    for (std::thread &writer : writers) {
        writer.join();
    }
    const QStringList lines = logText().split(u'\n', Qt::SkipEmptyParts);
    // 8 writers with 3000 entries make 24000 lines. An entry cut by another would change this
    // count or fail the pattern below.
    ASSERT_EQ(lines.size(), threads * perThread);
    static const QRegularExpression entry(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d+: writer (\\d) "
                       "entry (\\d+) of a line long enough to be split$"));
    // Holds the entry number expected next from each writer. Writers may interleave freely, but
    // the first line of writer 3 must be entry 0, its next one entry 1. The pattern takes a single
    // digit for the writer, so more than ten threads would need a wider one.
    std::vector<int> next(threads, 0);
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = entry.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int t = match.captured(1).toInt();
        ASSERT_EQ(match.captured(2).toInt(), next[t]) << "writer " << t << " out of order";
        ++next[t];
    }
}

TEST_F(LogTest, DeleteLogFile)
{
    writeFileBytes(logFilePath, "old");
    deleteLogFile(logFilePath);
    EXPECT_FALSE(QFile::exists(logFilePath));
    deleteLogFile(logFilePath); // a missing file is no error
}

TEST_F(LogTest, StartupBufferEntries)
{
    Clock::setSource([] { return localTimePoint(2025, 1, 2, 3, 4, 5, 6000); });
    // The stamp is put straight before the text, so the caller supplies the colon and the newline.
    appendStartupLog(": Created \"x\"\n");
    EXPECT_EQ(startupLogBuffer, QString("2025-01-02 03:04:05.006: Created \"x\"\n"));
}

TEST(LogBanner, FrameAndVersionText)
{
    // A banner asked for before the product texts are set (an earlier test in the same
    // program may do so) leaves no trace in a later one.
    versionText = QStringLiteral("not yet set");
    EXPECT_TRUE(logBanner().contains("not yet set"));
    setProductGlobals();
    const QString banner = logBanner();
    EXPECT_FALSE(banner.contains("not yet set"));
    // The split below drops these two characters, so row 0 is the first row of stars.
    ASSERT_TRUE(banner.startsWith("\n\n"));
    EXPECT_TRUE(banner.endsWith(QString(79, '*') + "\n" + QString(79, '*') + "\n\n"));
    EXPECT_TRUE(banner.contains(versionText));
    EXPECT_EQ(
        versionText, QString("Tessaly V0.967(Beta) (build: 4470) (2025-11-26T14:46:11.947827)"));
    const QStringList lines = banner.mid(2).split('\n');
    // Frame: stars, blank frame, six letter rows, blank frame, stars.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(lines[i].size(), 79) << i;
        EXPECT_TRUE(lines[i].startsWith('*') && lines[i].endsWith('*')) << i;
    }
    // Row 2 is the first letter row, drawn with full blocks.
    EXPECT_TRUE(lines[2].contains(QChar(0x2588)));
    EXPECT_EQ(logSeparator(), QString(80, QChar(0x2014)));
}
