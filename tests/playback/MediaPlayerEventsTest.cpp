// The events of a real libmpv player (null audio and video output, short files made by
// ffmpeg), because the engine trusts them: completed only at the end of a file, error on a
// file that cannot be opened, playing(false) only when a loaded file pauses, one buffer
// event per file start, positions about four times a second.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "MediaFixtures.h"
#include "TestSupport.h"
#include "playback/MediaPlayer.h"
#include "playback/SoundOutput.h"

namespace {

QString eventText(const PlayerEvent &event)
{
    QString text = playerEventTypeName(event.type);
    if (event.type == PlayerEventType::playing || event.type == PlayerEventType::completed) {
        text += event.flag() ? QStringLiteral("(true)") : QStringLiteral("(false)");
    }
    return text;
}

class MediaPlayerEvents : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("JUKEBOX_AUDIO_OUTPUT", "null");
        folder = new QTemporaryDir;
        ASSERT_TRUE(makeToneMp3(folder->filePath("long.mp3"), 3.0));
        ASSERT_TRUE(makeToneMp3(folder->filePath("short.mp3"), 0.8));
        writeFileBytes(folder->filePath("broken.mp3"), QByteArray(4096, 'x'));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    void SetUp() override
    {
        player = std::make_unique<MediaPlayer>(QStringLiteral("test player"));
        QObject::connect(player.get(), &MediaPlayer::playerEvent,
            [this](const PlayerEvent &event) { all.append(event); });
    }

    // The events that carry the play state, in order, since the last call.
    QStringList stateEvents()
    {
        QStringList texts;
        for (int i = taken; i < all.size(); ++i) {
            const PlayerEventType type = all.at(i).type;
            if (type == PlayerEventType::buffer || type == PlayerEventType::playing
                || type == PlayerEventType::completed || type == PlayerEventType::error) {
                texts << eventText(all.at(i));
            }
        }
        taken = int(all.size());
        return texts;
    }
    bool waitFor(PlayerEventType type, int timeoutMs = 5000)
    {
        const int from = int(all.size());
        return waitUntil(
            [&] {
                for (int i = from; i < all.size(); ++i) {
                    if (all.at(i).type == type) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
    }
    QList<PlayerEvent> since(int from, PlayerEventType type) const
    {
        QList<PlayerEvent> found;
        for (int i = from; i < all.size(); ++i) {
            if (all.at(i).type == type) {
                found.append(all.at(i));
            }
        }
        return found;
    }

    static QTemporaryDir *folder;
    std::unique_ptr<MediaPlayer> player;
    QList<PlayerEvent> all;
    int taken = 0;
};

QTemporaryDir *MediaPlayerEvents::folder = nullptr;

TEST_F(MediaPlayerEvents, LoadPauseSeekStopEndAndABrokenFile)
{
    struct Step
    {
        const char *what;
        std::function<void()> action;
        PlayerEventType waitFor; // position: just let it run for a while
        QStringList expected;
    };
    const QString longFile = folder->filePath("long.mp3");
    const QString shortFile = folder->filePath("short.mp3");
    const std::vector<Step> steps = {
        { "load", [&] { player->open(longFile); }, PlayerEventType::playing,
            { "buffer", "playing(true)" } },
        { "pause", [&] { player->pause(); }, PlayerEventType::playing, { "playing(false)" } },
        { "seek while paused", [&] { player->seek(2.0); }, PlayerEventType::position, {} },
        { "resume", [&] { player->play(); }, PlayerEventType::playing, { "playing(true)" } },
        { "stop", [&] { player->stop(); }, PlayerEventType::position, {} },
        { "pause with nothing loaded", [&] { player->pause(); }, PlayerEventType::position, {} },
        { "load after a stop", [&] { player->open(shortFile); }, PlayerEventType::playing,
            { "buffer", "playing(true)" } },
        { "end", [] {}, PlayerEventType::completed, { "completed(true)" } },
        { "broken file", [&] { player->open(folder->filePath("broken.mp3")); },
            PlayerEventType::error, { "buffer", "error" } },
        { "missing file", [&] { player->open(folder->filePath("none.mp3")); },
            PlayerEventType::error, { "buffer", "error" } },
        { "load", [&] { player->open(longFile); }, PlayerEventType::playing,
            { "buffer", "playing(true)" } },
        { "next file while playing", [&] { player->open(shortFile); }, PlayerEventType::playing,
            { "buffer", "playing(true)" } },
        { "its end", [] {}, PlayerEventType::completed, { "completed(true)" } },
        // The event loop is busy while a file ends, so its end is still waiting to be read
        // when the next file is opened or the player is stopped: that end reports nothing.
        { "load", [&] { player->open(shortFile); }, PlayerEventType::playing,
            { "buffer", "playing(true)" } },
        { "an end read after the next open",
            [&] {
                QThread::msleep(1500);
                player->open(longFile);
            },
            PlayerEventType::playing, { "buffer", "playing(true)" } },
        { "next file while playing", [&] { player->open(shortFile); }, PlayerEventType::playing,
            { "buffer", "playing(true)" } },
        { "an end read after a stop",
            [&] {
                QThread::msleep(1500);
                player->stop();
            },
            PlayerEventType::position, {} },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const int from = int(all.size());
        step.action();
        if (step.waitFor == PlayerEventType::position) {
            runEventsFor(400);
        } else {
            ASSERT_TRUE(waitFor(step.waitFor)) << stateEvents().join(u' ').toStdString();
        }
        runEventsFor(100); // nothing else may follow
        EXPECT_EQ(stateEvents(), step.expected);
        if (QString::fromLatin1(step.what) == QStringLiteral("seek while paused")) {
            const QList<PlayerEvent> positions = since(from, PlayerEventType::position);
            ASSERT_FALSE(positions.isEmpty());
            EXPECT_NEAR(positions.last().span().count() / 1e6, 2.0, 0.1);
        }
        if (QString::fromLatin1(step.what) == QStringLiteral("broken file")) {
            EXPECT_FALSE(since(from, PlayerEventType::error).first().text().isEmpty());
        }
    }
    EXPECT_FALSE(player->hasMedia());
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(MediaPlayerEvents, PositionsComeAboutFourTimesASecondWithTheDuration)
{
    player->open(folder->filePath("long.mp3"));
    ASSERT_TRUE(waitFor(PlayerEventType::playing));
    const int from = int(all.size());
    // A timer of the same interval on the same event loop: a loaded machine delays both
    // alike, so the positions keep up with its ticks, and never come faster than the clock.
    int ticks = 0;
    QTimer reference;
    reference.setInterval(MediaPlayer::positionIntervalMs);
    QObject::connect(&reference, &QTimer::timeout, [&] { ++ticks; });
    reference.start();
    QElapsedTimer clock;
    clock.start();
    runEventsFor(1500);
    reference.stop();
    const double seconds = clock.elapsed() / 1000.0;
    const QList<PlayerEvent> positions = since(from, PlayerEventType::position);
    EXPECT_GE(double(positions.size()), 0.75 * ticks - 1) << ticks << " ticks";
    EXPECT_LE(positions.size() / seconds, 5.5);
    for (int i = 1; i < positions.size(); ++i) {
        EXPECT_GT(positions.at(i).span(), positions.at(i - 1).span());
    }
    const QList<PlayerEvent> durations = since(0, PlayerEventType::duration);
    ASSERT_FALSE(durations.isEmpty());
    EXPECT_NEAR(durations.last().span().count() / 1e6, 3.0, 0.1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->hasMedia());

    player->setVolume(40);
    ASSERT_TRUE(waitFor(PlayerEventType::volume));
    EXPECT_EQ(since(from, PlayerEventType::volume).last().number(), 40.0);
    player->setRate(1.5);
    ASSERT_TRUE(waitFor(PlayerEventType::rate));
    EXPECT_EQ(since(from, PlayerEventType::rate).last().number(), 1.5);
    const QList<PlayerEvent> playlists = since(0, PlayerEventType::playlist);
    ASSERT_FALSE(playlists.isEmpty());
    EXPECT_EQ(std::get<QStringList>(playlists.last().value),
        QStringList { folder->filePath("long.mp3") });
}

// libmpv's volume scale is cubic; the players take the master volume's percentage and
// give its linear gain, as the audio engine does, and report the percentage back.
TEST_F(MediaPlayerEvents, AVolumePercentageIsItsLinearGainInLibmpv)
{
    for (const double percent : { 80.0, 50.0, 25.0, 1.0, 0.0, 100.0 }) {
        SCOPED_TRACE(percent);
        const int from = int(all.size());
        player->setVolume(percent);
        EXPECT_EQ(player->volume(), percent);
        // Asked of libmpv without waiting: its report says it has taken it.
        ASSERT_TRUE(waitUntil([&] {
            const QList<PlayerEvent> volumes = since(from, PlayerEventType::volume);
            return !volumes.isEmpty() && volumes.last().number() == percent;
        }));
        EXPECT_NEAR(player->outputGain(), percent / 100.0, 1e-6);
    }
}

TEST_F(MediaPlayerEvents, ASingleItemLoopNeverCompletes)
{
    player->setPlaylistMode(PlaylistMode::single);
    player->open(folder->filePath("short.mp3"));
    ASSERT_TRUE(waitFor(PlayerEventType::playing));
    runEventsFor(2000); // more than two rounds
    EXPECT_EQ(stateEvents(), (QStringList { "buffer", "playing(true)" }));
    player->setPlaylistMode(PlaylistMode::none);
    EXPECT_TRUE(waitFor(PlayerEventType::completed, 3000));
}

// Where none of the outputs asked for opens (as the name "auto" on the libmpv of
// Debian 12), a file plays to its end in silence instead of failing, and the player knows
// that nothing of it was heard. The null output asked for by name is no missing output.
TEST_F(MediaPlayerEvents, WhereNoOutputOpensAFilePlaysToItsEndInSilence)
{
    for (const auto &[output, missing] :
        { std::pair { "null", false }, std::pair { "no-such-output", true } }) {
        SCOPED_TRACE(output);
        qputenv("JUKEBOX_AUDIO_OUTPUT", output);
        MediaPlayer silent(QStringLiteral("silent player"));
        qputenv("JUKEBOX_AUDIO_OUTPUT", "null");
        QStringList events;
        QObject::connect(&silent, &MediaPlayer::playerEvent, [&](const PlayerEvent &event) {
            if (event.type != PlayerEventType::position && event.type != PlayerEventType::duration
                && event.type != PlayerEventType::playlist && event.type != PlayerEventType::volume
                && event.type != PlayerEventType::rate && event.type != PlayerEventType::pitch) {
                events << eventText(event);
            }
            if (event.type == PlayerEventType::playing) {
                EXPECT_EQ(silent.soundOutputMissing(), missing); // known when it plays
            }
        });
        silent.open(folder->filePath("short.mp3"));
        EXPECT_TRUE(waitUntil(
            [&] { return events.contains("completed(true)") || events.contains("error"); }, 5000));
        EXPECT_EQ(events, (QStringList { "buffer", "playing(true)", "completed(true)" }));
        EXPECT_EQ(noSoundOutputReported(), missing);
        resetSoundOutputForTesting();
    }
}

} // namespace
