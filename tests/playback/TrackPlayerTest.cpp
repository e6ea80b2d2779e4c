// Playing a queue item: which player gets the file, what the player events do, the media
// display, the play count, and the visualizer's time limit.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "PlaybackFixture.h"
#include "models/IconGlyphs.h"
#include "playback/AudioController.h"

namespace {

class TrackPlayerTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        freePlay = true;
    }
    void event(PlayerEventType type, PlayerEvent::Value value)
    {
        runTask(handleTrackPlayerEvent(PlayerEvent { type, std::move(value) }));
    }
};

TEST_F(TrackPlayerTest, TrackPlayerEventsSetThePlayStateAndTheNowPlayingRecord)
{
    select(0);
    ASSERT_EQ(nowPlaying.value().filename, file(0));
    EXPECT_EQ(nowPlaying.value().position, PlayerTimeSpan(0));

    struct Case
    {
        PlayerEventType type;
        PlayerEvent::Value value;
        PlayState state;
    };
    const std::vector<Case> cases = {
        { PlayerEventType::buffer, PlayerTimeSpan(0), PlayState::transitioning },
        { PlayerEventType::playing, true, PlayState::playing },
        { PlayerEventType::volume, 40.0, PlayState::playing },
        { PlayerEventType::playing, false, PlayState::paused },
        { PlayerEventType::playing, true, PlayState::playing },
        { PlayerEventType::error, QStringLiteral("gone"), PlayState::nothingPlaying },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(playerEventTypeName(c.type).toStdString());
        event(c.type, c.value);
        EXPECT_EQ(playState.value(), c.state);
    }

    // 3 minutes 25.5 seconds.
    event(PlayerEventType::duration, PlayerTimeSpan(205'500'000));
    EXPECT_EQ(nowPlaying.value().duration, 205500.0);
    event(PlayerEventType::playing, true);
    event(PlayerEventType::position, PlayerTimeSpan(75'000'000));
    EXPECT_EQ(nowPlaying.value().position, PlayerTimeSpan(75'000'000));
    EXPECT_EQ(line(1, 4), QStringLiteral("Run Time: 01:15/03:25"));
}

TEST_F(TrackPlayerTest, TheEndOfAFileMovesOn)
{
    openLog(3);
    select(0);
    select(1);
    event(PlayerEventType::playing, true);
    event(PlayerEventType::duration, PlayerTimeSpan(2'000'000));
    event(PlayerEventType::completed, true);
    EXPECT_TRUE(logText().contains("VIDEOPLAY:\tEnd of playback reached."));
    EXPECT_TRUE(logText().contains("VIDEOPLAY:\tQueueing next track."));
    EXPECT_EQ(track.opened, (QStringList { file(0), file(1) }));
    EXPECT_EQ(nowPlaying.value().title, QStringLiteral("Title 1"));

    // The audio controller's end: the duration goes to 0.0 and the next advance starts.
    isAudioMedia.set(true);
    AudioPlayerEvent end;
    end.kind = PlayerEventType::completed;
    runTask(handleAudioEvent(PlayerEventType::completed, end));
    EXPECT_EQ(playState.value(), PlayState::stopped); // end of the queue
    EXPECT_TRUE(queueExhausted);
}

TEST_F(TrackPlayerTest, AudioGoesToTheAudioControllerWhileTheVisualizerIsOn)
{
    openLog(2);
    FakeAudioEngine engine;
    AudioController controller(engine);
    connectAudioController(controller);
    runTask(controller.init());
    playbackDevices.audio = &controller;
    visualizerEnabled = enableVisualisation = true;
    QStringList started;
    Subscription listening = currentAudioFileStarts().subscribe(
        [&](const AudioFileStart &start) { started << start.file; });

    // No visualizer view comes up: the wait ends after its limit.
    select(0);
    settle(50);
    EXPECT_TRUE(track.opened.isEmpty());
    EXPECT_EQ(started, QStringList { file(0) });
    EXPECT_TRUE(logText().contains("The visualizer is not ready after 100 ms. Playing on."));
    EXPECT_TRUE(waitUntil([&] { return controller.handle().has_value(); }, 2000));
    EXPECT_TRUE(waitUntil([&] { return playState.value() == PlayState::playing; }, 2000));

    // A file the engine cannot play (here: no output device would do the same) is an
    // error with its reason, and the queue moves on instead of waiting for its end.
    engine.loadErrors[file(2)] = QStringLiteral("no output device");
    select(2);
    select(3);
    snackbarQueue().clear();
    runTask(NextTrack());
    EXPECT_TRUE(waitUntil([&] { return started.size() == 3 && started.last() == file(3); }, 3000))
        << started.join(u' ').toStdString();
    EXPECT_TRUE(logText().contains("Rate: 1.00\"\tno output device"));

    // A video always plays on the track player.
    visualizerReady().complete();
    mediaList[1].filename = path(QStringLiteral("music/clip.mp4"));
    writeFileBytes(*mediaList[1].filename, QByteArray());
    select(1);
    runTask(NextTrack());
    EXPECT_EQ(track.opened, QStringList { *mediaList[1].filename });
    EXPECT_TRUE(isVideoMedia.value());
    listening.reset();
    playbackDevices.audio = nullptr;
    resetTrackPlayerForTesting();
}

TEST_F(TrackPlayerTest, ShowPlayerFollowsTheVisualizerSettingUnlessIdle)
{
    mediaDisplayVisible.set(true);
    enableVisualisation = false;
    playState.set(PlayState::stopped);
    ShowPlayer();
    EXPECT_TRUE(mediaDisplayVisible.value()); // idle: left alone
    playState.set(PlayState::playing);
    ShowPlayer();
    EXPECT_FALSE(mediaDisplayVisible.value());
    enableVisualisation = true;
    ShowPlayer();
    EXPECT_TRUE(mediaDisplayVisible.value());
}

TEST_F(TrackPlayerTest, ATitleCountsAsPlayedOnceItIsHeard)
{
    FakeAudioEngine engine;
    AudioController controller(engine);
    runTask(controller.init());
    playbackDevices.audio = &controller;
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    const auto playCount = [](const QString &file) {
        const auto row = mediaDatabase().getTrackByFilename(file);
        return row ? row->trackPlayCount.value_or(-1) : -1;
    };
    const auto audioEvent = [](PlayerEventType type) {
        AudioPlayerEvent event;
        event.kind = type;
        runTask(handleAudioEvent(type, event));
    };
    struct Case
    {
        const char *what;
        bool outputMissing;
        std::function<void()> reports; // what the player says after the open
        int counted;
    };
    const std::vector<Case> cases = {
        { "plays, pauses and plays on", false,
            [&] {
                event(PlayerEventType::playing, true);
                event(PlayerEventType::playing, false);
                event(PlayerEventType::playing, true);
            },
            1 },
        { "cannot be opened", false,
            [&] { event(PlayerEventType::error, QStringLiteral("loading failed")); }, 0 },
        { "plays where no output works", true, [&] { event(PlayerEventType::playing, true); }, 0 },
        { "plays in the audio controller", false, [&] { audioEvent(PlayerEventType::playing); },
            1 },
        { "plays in the audio controller where no output works", true,
            [&] { audioEvent(PlayerEventType::playing); }, 0 },
        { "fails in the audio controller", false, [&] { audioEvent(PlayerEventType::error); }, 0 },
    };
    int index = 4;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TrackRecord stored;
        stored.filename = file(index);
        stored.trackTitle = QStringLiteral("Title %1").arg(index);
        stored.artistId = stored.albumId = 1;
        stored.genreId = 0;
        stored.mediaTypeId = audioMediaType;
        stored.mediaFiletype = QStringLiteral("mp3");
        stored.trackDuration = 1000.0;
        stored.trackNumber = stored.partOfSet = 1;
        stored.trackReleaseYear = 2020;
        stored.setSize = 0;
        stored.trackChecksum = QString();
        stored.trackPlayCount = 0;
        mediaDatabase().insertTrack(stored);
        track.outputMissing = c.outputMissing;
        engine.noOutput
            = c.outputMissing ? std::optional<QString>(QStringLiteral("no device")) : std::nullopt;
        select(index);
        ASSERT_TRUE(waitUntil([&] { return nowPlaying.value().filename == file(index); }, 2000));
        EXPECT_EQ(playCount(file(index)), 0); // not before the player has said it plays
        c.reports();
        EXPECT_EQ(playCount(file(index)), c.counted);
        runTask(stopPlayback());
        ++index;
    }
    playbackDevices.audio = nullptr;
}

// Another program holds the database locked as a track starts: the start goes on at once
// (the write waits for the lock on the database's worker, not on the event loop) and the
// play is counted once the lock is gone.
TEST_F(TrackPlayerTest, APlayIsCountedOffTheEventLoopWhileAnotherProgramLocksTheDatabase)
{
    TrackRecord stored;
    stored.filename = file(4);
    stored.trackTitle = QStringLiteral("Title 4");
    stored.artistId = 1;
    stored.mediaTypeId = audioMediaType;
    stored.mediaFiletype = QStringLiteral("mp3");
    stored.trackDuration = 1000.0;
    stored.trackPlayCount = 0;
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    mediaDatabase().insertTrack(stored);
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        SQLite::Database other(mediaDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN EXCLUSIVE");
        holding = true;
        while (!release) {
            std::this_thread::yield();
        }
        other.exec("COMMIT");
    });
    while (!holding) {
        std::this_thread::yield();
    }
    select(4);
    EXPECT_EQ(nowPlaying.value().filename, file(4));
    event(PlayerEventType::playing, true); // heard: the play is due to be counted
    // Had the start written the count itself, it would have waited out the lock and failed.
    release = true;
    holder.join();
    const auto row = mediaDatabase().getTrackByFilename(file(4)); // after the write, in turn
    ASSERT_TRUE(row);
    EXPECT_EQ(row->trackPlayCount, 1);
}

TEST_F(TrackPlayerTest, TheNowPlayingNoticeShowsTheCoverOrAGlyph)
{
    const QString cover = path(QStringLiteral("Album.Art/Artist-Album 1.png"));
    writeFileBytes(cover, QByteArray("png bytes"));
    snackbarQueue().clear();
    select(0); // track id 1: "Album 1" by "Artist"
    ASSERT_TRUE(snackbarQueue().current());
    EXPECT_EQ(snackbarQueue().current()->title, QStringLiteral("Title 0"));
    EXPECT_EQ(snackbarQueue().current()->line2, QStringLiteral("Artist 0"));
    EXPECT_EQ(snackbarQueue().current()->iconImage, cover);

    snackbarQueue().clear();
    select(1);
    runTask(NextTrack());
    ASSERT_TRUE(snackbarQueue().current());
    EXPECT_TRUE(snackbarQueue().current()->iconImage.isEmpty());
    EXPECT_EQ(snackbarQueue().current()->icon, QChar(Glyphs::missingImage));
}

} // namespace
