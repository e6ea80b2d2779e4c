// The texts of the display writers and the now-playing text file.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PlaybackFixture.h"
#include "SmallTmpfs.h"

namespace {

class DisplayWritersTest : public PlaybackTest
{
protected:
    void playingItem(
        const QString &title, std::optional<double> durationMs, PlayerTimeSpan position)
    {
        QueueItem item;
        item.title = title;
        item.artist = QStringLiteral("Artist");
        item.album = QStringLiteral("Album");
        item.duration = durationMs;
        item.position = position;
        nowPlaying.set(item);
        playState.set(PlayState::playing);
    }
};

TEST_F(DisplayWritersTest, TimeTexts)
{
    EXPECT_EQ(formatMillisecondsAsTime(3'725'000.0), QStringLiteral("01:02:05"));
    EXPECT_EQ(formatMillisecondsAsTime(59'999.0), QStringLiteral("00:59"));
    EXPECT_EQ(formatMillisecondsAsTime(0.0), QStringLiteral("00:00"));
    EXPECT_EQ(formatMillisecondsAsTime(std::nullopt), QStringLiteral("00:00"));
    EXPECT_EQ(formatMillisecondsAsTime(std::nan("")), std::nullopt);
    EXPECT_EQ(getAudioDuration(std::chrono::seconds(187)), QStringLiteral("03:07"));
}

TEST_F(DisplayWritersTest, TheCreditCountHasAtLeastTwoDigitsWithTheFreePlayBonus)
{
    struct Case
    {
        int credits;
        int bonus;
        const char *text;
    };
    for (const Case &c :
        { Case { 0, 0, "00" }, Case { 0, 1, "01" }, Case { 7, 0, "07" }, Case { 123, 0, "123" } }) {
        creditCount.set(c.credits);
        freePlayCreditBonus = c.bonus;
        updateCreditDisplay();
        EXPECT_EQ(displayLines(4).value(), QStringList { QString::fromLatin1(c.text) });
    }
}

TEST_F(DisplayWritersTest, TheQueueViewAndTheUpNextLine)
{
    for (int i = 0; i < 6; ++i) {
        runTask(AddTrackToPlayQueue(i)); // durations 1 s to 6 s
    }
    queuePosition = 0;
    updateQueueDisplay();
    EXPECT_EQ(displayLines(2).value(), (QStringList { "Title 1", "Title 2", "Title 3" }));
    EXPECT_EQ(queueTotalMs, 20'000.0); // items 1 to 5, shown or not
    EXPECT_EQ(line(1, 5), QStringLiteral("Up Next: 5 songs. Total: 00:20"));

    queuePosition = 4;
    updateQueueDisplay();
    EXPECT_EQ(displayLines(2).value(), (QStringList { "Title 5", "", "" }));
    EXPECT_EQ(line(1, 5), QStringLiteral("Up Next: 1 song. Total: 00:06"));

    queuePosition = 5;
    updateQueueDisplay();
    EXPECT_EQ(displayLines(2).value(), (QStringList { "", "", "" }));
    EXPECT_EQ(line(1, 5), QString());

    queuePosition = 9; // past the end: clamped to the length
    updateQueueDisplay();
    EXPECT_EQ(queuePosition, 6);
}

// The ready message stands on display 2 while the queue has nothing to show, however often
// the empty view is drawn again (the song delay ran out on an empty queue), and gives way
// to the first title queued.
TEST_F(DisplayWritersTest, TheReadyMessageStandsUntilATitleIsQueued)
{
    updateDisplayLine(2, 1, jukeboxReadyText);
    updateQueueDisplay();
    updateQueueDisplay();
    EXPECT_EQ(displayLines(2).value(), (QStringList { jukeboxReadyText, "", "" }));

    runTask(AddTrackToPlayQueue(0));
    queuePosition = -1; // queued, not yet playing
    updateQueueDisplay();
    EXPECT_EQ(displayLines(2).value(), (QStringList { "Title 0", "", "" }));
    queuePosition = 0; // it plays: nothing waits after it
    updateQueueDisplay();
    EXPECT_EQ(displayLines(2).value(), (QStringList { "", "", "" }));
}

TEST_F(DisplayWritersTest, RunTimeLines)
{
    resetRunTimeLine(-1);
    EXPECT_EQ(line(1, 4), QStringLiteral("Run Time: --:--"));

    runTask(AddTrackToPlayQueue(0));
    setDisplayLineCounts(6, 3);
    playingItem(QStringLiteral("Song"), 222'000.0, std::chrono::seconds(75));
    resetRunTimeLine(0);
    EXPECT_EQ(line(1, 4), QStringLiteral("Run Time: 00:00/03:42"));
    EXPECT_EQ(line(1, 1), QStringLiteral("Song"));
    EXPECT_EQ(trackDurationMs, 222'000.0);
    updatePlayPositionDisplay();
    EXPECT_EQ(line(1, 5), QStringLiteral("Run Time: 01:15/03:42"));
    EXPECT_EQ(line(1, 4), QStringLiteral("Run Time: 00:00/03:42"));

    // Idle: nothing; the idle text on display 1: left alone.
    playState.set(PlayState::stopped);
    updateDisplayLine(1, 5, QStringLiteral("kept"));
    updatePlayPositionDisplay();
    EXPECT_EQ(line(1, 5), QStringLiteral("kept"));
    playState.set(PlayState::playing);
    idleTextShown = true;
    updatePlayPositionDisplay();
    EXPECT_EQ(line(1, 5), QStringLiteral("kept"));

    // A duration that is no number shows as unknown; the position still counts.
    idleTextShown = false;
    playingItem(QStringLiteral("Song"), std::nan(""), std::chrono::seconds(1));
    resetRunTimeLine(0);
    EXPECT_EQ(line(1, 4), QStringLiteral("Run Time: --:--"));
    updatePlayPositionDisplay();
    EXPECT_EQ(line(1, 5), QStringLiteral("Run Time: 00:01/--:--"));
}

TEST_F(DisplayWritersTest, TheNowPlayingFileIsWrittenWhenItsTextChanges)
{
    writeDisplayTxt = true;
    displayOutputFile = path(QStringLiteral("display.txt"));
    const auto written = [] { return waitUntil([] { return !displayFileWriteRunning(); }); };
    playingItem(QStringLiteral("Song"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    EXPECT_EQ(readFileText(displayOutputFile),
        QStringLiteral("Song\nArtist\nRun Time: 01:15/03:42\nAlbum\n"));
    QFile::remove(displayOutputFile);
    updatePlayPositionDisplay(); // the same text: not written again
    ASSERT_TRUE(written());
    EXPECT_FALSE(QFileInfo::exists(displayOutputFile));
    playingItem(QStringLiteral("Other"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    EXPECT_TRUE(readFileText(displayOutputFile).startsWith(QStringLiteral("Other\n")));

    // Written while the idle text shows, too; never while idle; not at all when off.
    idleTextShown = true;
    playingItem(QStringLiteral("Third"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    EXPECT_TRUE(readFileText(displayOutputFile).startsWith(QStringLiteral("Third\n")));
    writeDisplayTxt = false;
    playingItem(QStringLiteral("Fourth"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    EXPECT_TRUE(readFileText(displayOutputFile).startsWith(QStringLiteral("Third\n")));
}

TEST_F(DisplayWritersTest, ANowPlayingFileThatCannotBeWrittenIsReportedAndTriedAgain)
{
    openLog(1);
    writeDisplayTxt = true;
    displayOutputFile = path(QStringLiteral("missing-folder/display.txt"));
    const auto written = [] { return waitUntil([] { return !displayFileWriteRunning(); }); };
    playingItem(QStringLiteral("Song"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    EXPECT_FALSE(lastDisplayFileText.has_value());
    updatePlayPositionDisplay(); // the same content again: a new attempt, reported once
    ASSERT_TRUE(written());
    EXPECT_EQ(logText().count("Unable to write"), 1);
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("missing-folder"))));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    EXPECT_EQ(readFileText(displayOutputFile),
        QStringLiteral("Song\nArtist\nRun Time: 01:15/03:42\nAlbum\n"));
    // Changes that arrive while a write runs: only the newest is written after it.
    playingItem(QStringLiteral("Two"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    playingItem(QStringLiteral("Three"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    playingItem(QStringLiteral("Four"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(waitUntil([] {
        return !displayFileWriteRunning() && lastDisplayFileText.value_or("").startsWith("Four");
    }));
    EXPECT_TRUE(readFileText(displayOutputFile).startsWith(QStringLiteral("Four\n")));
}

// A display of many lines takes the whole queue view in one update, not one a line (each
// update copies the list and redraws the display).
TEST_F(DisplayWritersTest, TheQueueViewIsOneUpdateHoweverManyLines)
{
    setDisplayLineCounts(5, maxDisplayLines);
    for (int i = 0; i < 3; ++i) {
        runTask(AddTrackToPlayQueue(i));
    }
    queuePosition = 0;
    int updates = 0;
    Subscription listening
        = displayLines(2).subscribe([&updates](const QStringList &) { ++updates; });
    updateQueueDisplay();
    listening.reset();
    EXPECT_EQ(updates, 1);
    ASSERT_EQ(displayLines(2).value().size(), maxDisplayLines);
    EXPECT_EQ(displayLines(2).value().mid(0, 3), (QStringList { "Title 1", "Title 2", "" }));
}

// On a full disk the now-playing file keeps the text it had, and says so once; a named
// pipe (a program that shows the text) receives the text and stays a pipe.
TEST_F(DisplayWritersTest, TheNowPlayingFileKeepsItsTextOnAFullDiskAndAPipeReceivesIt)
{
    openLog(1);
    writeDisplayTxt = true;
    const auto written = [] { return waitUntil([] { return !displayFileWriteRunning(); }); };

    const QString pipe = path(QStringLiteral("now-playing"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int reader
        = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    displayOutputFile = pipe;
    playingItem(QStringLiteral("Piped"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    char received[256] = {};
    const ssize_t got = ::read(reader, received, sizeof received);
    ::close(reader);
    EXPECT_EQ(QByteArray(received, int(std::max<ssize_t>(got, 0))),
        QByteArray("Piped\nArtist\nRun Time: 01:15/03:42\nAlbum\n"));
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    SmallTmpfs disk;
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.whyNot().toStdString();
    }
    displayOutputFile = disk.path(QStringLiteral("display.txt"));
    playingItem(QStringLiteral("Before"), 222'000.0, std::chrono::seconds(75));
    updatePlayPositionDisplay();
    ASSERT_TRUE(written());
    const QByteArray before = readFileBytes(displayOutputFile);
    ASSERT_TRUE(before.startsWith("Before\n"));
    ASSERT_TRUE(disk.fill());
    for (const char *title : { "After", "Later" }) {
        playingItem(QString::fromLatin1(title), 222'000.0, std::chrono::seconds(75));
        updatePlayPositionDisplay();
        ASSERT_TRUE(written());
        EXPECT_EQ(readFileBytes(displayOutputFile), before) << title;
    }
    EXPECT_EQ(
        logText().count(QStringLiteral("Position: \t❌ Unable to write \"") + displayOutputFile), 1)
        << logText().toStdString();
    EXPECT_EQ(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden),
        (QStringList { ".filler", "display.txt" }));
}

TEST_F(DisplayWritersTest, TimedMessagesClearTheMessageLine)
{
    // A loaded machine only delays a timer; a coarse one may fire up to 5 % early. Each
    // line stays at least that much of its time, measured from when it was shown.
    QElapsedTimer shown;
    shown.start();
    showDisplayMessage(QStringLiteral("A"), 0); // 0 means one second
    EXPECT_EQ(line(1, 5), QStringLiteral("A"));
    EXPECT_EQ(currentMessageName, QStringLiteral("MSG_DISPLAY"));
    EXPECT_TRUE(waitUntil([] { return line(1, 5).isEmpty(); }, 3000));
    EXPECT_GE(shown.elapsed(), 940);

    // A later message has its own full time: A's earlier timer does not cut it short.
    showDisplayMessage(QStringLiteral("A"), 300);
    settle(100);
    shown.start();
    showDisplayMessage(QStringLiteral("B"), 600);
    EXPECT_EQ(line(1, 5), QStringLiteral("B"));
    EXPECT_TRUE(waitUntil([] { return line(1, 5) != QStringLiteral("B"); }, 3000));
    EXPECT_GE(shown.elapsed(), 560) << "B was cut short at A's time";
    EXPECT_TRUE(line(1, 5).isEmpty());
}

// While a title plays, every position event writes the message line's regular text (the
// Up Next line): a timed message keeps the line for its time all the same, and the
// regular text comes back when it is up, or at once for an empty message.
TEST_F(DisplayWritersTest, ATimedMessageHoldsTheLineAgainstThePositionEvents)
{
    for (int i = 0; i < 3; ++i) {
        runTask(AddTrackToPlayQueue(i)); // durations 1 s to 3 s
    }
    queuePosition = 0;
    playingItem(QStringLiteral("Title 0"), 1000.0, std::chrono::seconds(0));
    updateQueueDisplay();
    const QString upNext = QStringLiteral("Up Next: 2 songs. Total: 00:05");
    ASSERT_EQ(line(1, 5), upNext);

    showDisplayMessage(QStringLiteral("Selection queue is full."), 400);
    for (int tick = 0; tick < 3; ++tick) {
        updatePlayPositionDisplay();
        updateQueueDisplay();
        EXPECT_EQ(line(1, 5), QStringLiteral("Selection queue is full.")) << tick;
        EXPECT_EQ(line(1, 4), QStringLiteral("Run Time: 00:00/00:01")); // the others go on
    }
    EXPECT_TRUE(waitUntil([&] { return line(1, 5) == upNext; }, 2000)) << line(1, 5).toStdString();
    updatePlayPositionDisplay();
    EXPECT_EQ(line(1, 5), upNext);

    // A message going off (its empty text) ends its own text at once, and leaves another
    // message's text its time.
    currentMessageName = QStringLiteral("MSG_RADIO");
    showDisplayMessage(QStringLiteral("Radio Mode: 📻 Activated"), 5000);
    currentMessageName = QStringLiteral("MSG_SONGPAUSE");
    showDisplayMessage(QString(), 1000);
    EXPECT_EQ(line(1, 5), QStringLiteral("Radio Mode: 📻 Activated"));
    currentMessageName = QStringLiteral("MSG_INVALID");
    showDisplayMessage(QStringLiteral("Invalid selection. Try again."), 5000);
    currentMessageName = QStringLiteral("MSG_INVALID");
    showDisplayMessage(QString(), 1000);
    EXPECT_EQ(line(1, 5), upNext);
    updatePlayPositionDisplay();
    EXPECT_EQ(line(1, 5), upNext);
}

} // namespace
