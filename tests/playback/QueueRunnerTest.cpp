// Running the queue: start requests, loop, shuffle, radio, the random picks, the skips,
// pause and resume, and what happens to tracks that cannot be played.
#include <gtest/gtest.h>

#include <QFile>
#include <QTimer>

#include "FakeAudioEngine.h"
#include "PlaybackFixture.h"
#include "core/Async.h"
#include "playback/Credits.h"
#include "playback/PlaybackButtons.h"
#include "playback/RandomPicks.h"
#include "playback/SongFolderWait.h"

namespace {

class QueueRunnerTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        freePlay = true;
        freePlayCreditBonus = 1;
    }
    // Queues the titles; the first starts playing and reports so.
    void queueAndPlay(const QList<int> &titles)
    {
        for (int title : titles) {
            ASSERT_EQ(select(title), TrackSelectionStatus::success);
        }
        reportPlaying();
    }
    QString snackbarTitle() const
    {
        return snackbarQueue().current() ? snackbarQueue().current()->title.value_or(QString())
                                         : QString();
    }
};

TEST_F(QueueRunnerTest, StartPlayIfIdleStartsOnceAndLeavesAnActivePlayerAlone)
{
    openLog(5);
    runTask(AddTrackToPlayQueue(3));
    songDelay = 40;
    auto first = StartPlayIfIdle();
    auto second = StartPlayIfIdle(); // while the first waits out the song delay
    runTask([&]() -> QCoro::Task<> {
        co_await first;
        co_await second;
    }());
    EXPECT_EQ(track.opened, QStringList { file(3) });
    EXPECT_EQ(logText().count("StartPlayIfIdle: Checking if idle."), 1);

    reportPlaying();
    runTask(StartPlayIfIdle());
    EXPECT_TRUE(logText().contains("StartPlayIfIdle: Not idle."));
    EXPECT_EQ(track.opened.size(), 1);
}

TEST_F(QueueRunnerTest, LoopModeRequeuesEachPlayedItemUnlessRadioIsOn)
{
    loopMode = true;
    queueAndPlay({ 0, 1, 2 });
    for (int played = 0; played < 3; ++played) {
        finishTrack();
        reportPlaying();
    }
    EXPECT_EQ(queuedTitles(),
        (QStringList { "Title 0", "Title 1", "Title 2", "Title 0", "Title 1", "Title 2" }));
    EXPECT_EQ(queuePosition, 3);
    EXPECT_EQ(lastQueuedPosition, 2); // the re-queue takes no place and no credit
    EXPECT_EQ(track.opened.last(), file(0));

    resetPlaybackEngineForTesting();
    radioMode = true;
    loopMode = true;
    queueAndPlay({ 0, 1 });
    finishTrack();
    EXPECT_EQ(queuedTitles(), (QStringList { "Title 0", "Title 1" }));
}

TEST_F(QueueRunnerTest, ShuffleChoosesAmongTheWaitingItemsEvenly)
{
    openLog(4);
    shuffleMode = true;
    seedRandomPicksForTesting(7);
    for (int i = 0; i < 3; ++i) {
        runTask(AddTrackToPlayQueue(i));
    }
    queuePosition = 0;
    int firstStays = 0;
    const int runs = 400;
    for (int run = 0; run < runs; ++run) {
        const QList<QueueItem> before = playQueue;
        runTask(shuffleNext(1));
        firstStays += playQueue.at(1).title == before.at(1).title ? 1 : 0;
        EXPECT_EQ(playQueue.at(0).title, before.at(0).title);
    }
    EXPECT_GT(firstStays, runs * 0.4);
    EXPECT_LT(firstStays, runs * 0.6);

    const QString before = logText();
    runTask(shuffleNext(2)); // one item after the current one
    EXPECT_TRUE(
        logText().mid(before.size()).contains("Shuffle enabled, but no tracks to shuffle."));
}

TEST_F(QueueRunnerTest, RadioModeFillsTheSilenceAndPaysForEachTry)
{
    openLog(3);
    radioMode = true;
    seedRandomPicksForTesting(3);
    runTask(StartPlayIfIdle());
    ASSERT_EQ(playQueue.size(), 1);
    EXPECT_EQ(track.opened, QStringList { playQueue.first().filename });
    EXPECT_FALSE(queueExhausted);
    EXPECT_TRUE(logText().contains("[NEXTTRACKRADIO]:\tTrack ID #\t"));

    // Outside free play every try costs a credit; without credits all ten fail.
    resetPlaybackEngineForTesting();
    track.opened.clear();
    freePlay = false;
    freePlayCreditBonus = 0;
    MessageRecorder recorder;
    runTask(StartPlayIfIdle());
    settle(0);
    EXPECT_EQ(recorder.count("MSG_NOCREDITS:on"), 10);
    EXPECT_TRUE(playQueue.isEmpty());
    EXPECT_TRUE(queueExhausted);
    EXPECT_TRUE(track.opened.isEmpty());

    creditCount.set(2);
    runTask(StartPlayIfIdle());
    EXPECT_EQ(playQueue.size(), 1);
    EXPECT_EQ(creditCount.value(), 1);
}

// A library about the size of the duplicate window refuses most random picks as repeats:
// radio then plays the title heard longest ago instead of falling silent.
TEST_F(QueueRunnerTest, RadioNeverFallsSilentOverALibraryAboutTheSizeOfTheDuplicateWindow)
{
    struct Case
    {
        int titles;
        bool inTurn; // the window holds every title: once all have played, they repeat in order
    };
    openLog(3);
    for (const Case c :
        { Case { 4, false }, Case { 10, true }, Case { 11, true }, Case { 12, true } }) {
        SCOPED_TRACE(c.titles);
        const qsizetype logBefore = logText().size();
        resetPlaybackEngineForTesting();
        track.opened.clear();
        library(c.titles);
        maxBackCheck = 10;
        allowDuplicatesInQueue = false;
        allowStaleDupes = false;
        radioMode = true;
        seedRandomPicksForTesting(11);
        runTask(StartPlayIfIdle());
        for (int pick = 1; pick < 20; ++pick) {
            reportPlaying();
            finishTrack();
            ASSERT_FALSE(queueExhausted) << "silent after " << pick << " picks";
            ASSERT_EQ(track.opened.size(), pick + 1);
            EXPECT_NE(line(1, 5), duplicateSelectionText()); // radio's refusals stay quiet
        }
        if (c.inTurn) {
            EXPECT_EQ(QSet<QString>(track.opened.begin(), track.opened.begin() + c.titles).size(),
                c.titles);
            for (int i = c.titles; i < track.opened.size(); ++i) {
                EXPECT_EQ(track.opened.at(i), track.opened.at(i - c.titles)) << "play " << i;
            }
        }
        EXPECT_EQ(
            logText().mid(logBefore).contains("the title played longest ago."), c.titles >= 10);
    }
    seedRandomPicksForTesting(std::nullopt);
}

TEST_F(QueueRunnerTest, UniformPicksCoverTheLibrary)
{
    library(1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(pickRandomTrack(), 0);
    }
    library(2);
    QSet<int> seen;
    for (int i = 0; i < 60; ++i) {
        seen.insert(pickRandomTrack());
    }
    EXPECT_EQ(seen, (QSet<int> { 0, 1 }));
    library(0);
    EXPECT_EQ(pickRandomTrack(), 0);

    startupComplete = false;
    EXPECT_EQ(pickRandomTrack(), -1);
    EXPECT_EQ(pickRandomSelection(), -1);
    runTask(queueRandomTrack());
    EXPECT_TRUE(playQueue.isEmpty());
}

TEST_F(QueueRunnerTest, WeightedPicksFavourTheMostPlayed)
{
    // Preference 10: the exponent is 6, so about 68 % of the picks fall in the first tenth.
    const int n = 1000;
    int firstTenth = 0;
    const int draws = 10000;
    for (int i = 0; i < draws; ++i) {
        firstTenth += weightedPickIndex((i + 0.5) / draws, 10, n) < n / 10 ? 1 : 0;
    }
    EXPECT_NEAR(firstTenth / double(draws), 0.681, 0.005);
    EXPECT_EQ(weightedPickIndex(0.5, 0, 11), 5); // no preference: uniform
    EXPECT_EQ(weightedPickIndex(0.5, 1, 11), 3); // 0.5 ^ 1.5 = 0.354
    EXPECT_EQ(weightedPickIndex(0.01, 10, 11), 0); // the most played can be picked
    EXPECT_EQ(weightedPickIndex(0.99, 30, 11), 10); // clamped to 10

    mediaList[7].trackPlayCount = 50;
    mediaList[3].trackPlayCount = 20;
    mediaList[2].trackId = 0;
    mediaList[2].filename.reset(); // an empty entry is no candidate
    const auto candidates = weightedPickCandidates();
    ASSERT_EQ(candidates.size(), 19);
    EXPECT_EQ(candidates.at(0), (std::pair<int, qint64> { 7, 50 }));
    EXPECT_EQ(candidates.at(1), (std::pair<int, qint64> { 3, 20 }));

    randomSongPopularityPreference = 10;
    seedRandomPicksForTesting(11);
    int mostPlayed = 0;
    for (int i = 0; i < 200; ++i) {
        mostPlayed += pickRandomSelection() == 7 ? 1 : 0;
    }
    EXPECT_GT(mostPlayed, 100);
}

TEST_F(QueueRunnerTest, PreviousAndSkipBack)
{
    for (int i = 0; i < 3; ++i) {
        runTask(AddTrackToPlayQueue(i));
    }
    runTask(previousTrack()); // nothing played yet: item 0 plays
    EXPECT_EQ(queuePosition, 0);
    EXPECT_EQ(track.opened, QStringList { file(0) });
    runTask(previousTrack()); // at 0: nothing
    EXPECT_EQ(track.opened.size(), 1);

    queuePosition = 2;
    freePlay = false;
    runTask(skipBack());
    EXPECT_EQ(line(1, 5), QStringLiteral("Disabled - Freeplay required"));
    EXPECT_EQ(queuePosition, 2);
    freePlay = true;
    runTask(skipBack());
    EXPECT_EQ(queuePosition, 1);
    EXPECT_EQ(track.opened.last(), file(1));

    runTask(skipTrack());
    EXPECT_EQ(queuePosition, 2);
    EXPECT_EQ(track.opened.last(), file(2));
}

TEST_F(QueueRunnerTest, SkipAlbumStopsAtAnotherAlbumAndIsBounded)
{
    queueAndPlay({ 0, 1, 4 }); // album 0, album 0, album 1
    runTask(skipAlbum());
    EXPECT_EQ(nowPlaying.value().title, QStringLiteral("Title 4"));
    EXPECT_EQ(queuePosition, 2);

    // The queue used up: nothing happens.
    finishTrack();
    ASSERT_TRUE(queueExhausted);
    const int opened = int(track.opened.size());
    runTask(skipAlbum());
    EXPECT_EQ(track.opened.size(), opened);

    // Loop mode over one album would never reach another album.
    resetPlaybackEngineForTesting();
    track.opened.clear();
    loopMode = true;
    queueAndPlay({ 0, 1 });
    runTask(skipAlbum());
    EXPECT_LE(track.opened.size(), 3);
    EXPECT_FALSE(advanceInProgress());
}

TEST_F(QueueRunnerTest, PauseAndResume)
{
    queueAndPlay({ 0, 1 });
    snackbarQueue().clear();
    runTask(togglePause());
    EXPECT_EQ(playState.value(), PlayState::paused);
    EXPECT_TRUE(track.calls.contains("pause"));
    EXPECT_TRUE(effects.calls.contains("pause"));
    EXPECT_EQ(snackbarTitle(), QStringLiteral("Playback paused."));
    snackbarQueue().clear();
    runTask(togglePause());
    EXPECT_EQ(track.calls.last(), QStringLiteral("play"));
    EXPECT_EQ(snackbarTitle(), QStringLiteral("Playback resumed."));
    reportPlaying();
    EXPECT_EQ(playState.value(), PlayState::playing);

    // A skip while paused resumes first, then moves on.
    runTask(pausePlayback());
    runTask(skipTrack());
    EXPECT_EQ(queuePosition, 1);
    EXPECT_NE(playState.value(), PlayState::paused);
}

TEST_F(QueueRunnerTest, PauseWithNothingLoadedDoesNotJamTheJukebox)
{
    playState.set(PlayState::ready);
    runTask(pausePlayback());
    EXPECT_EQ(playState.value(), PlayState::ready);
    EXPECT_FALSE(track.calls.contains("pause"));
    EXPECT_EQ(select(2), TrackSelectionStatus::success);
    EXPECT_EQ(track.opened, QStringList { file(2) });

    // Paused, but the file is gone from the player: resume plays the next item.
    runTask(AddTrackToPlayQueue(5));
    playState.set(PlayState::paused);
    track.loaded = false;
    runTask(resumePlayback());
    EXPECT_EQ(track.opened.last(), file(5));
    EXPECT_EQ(queuePosition, 1);
}

// A pause pressed between two titles (in the song delay) holds: the next title starts
// paused, the pause lamp stays on, and the resume plays it.
TEST_F(QueueRunnerTest, APauseInTheSongDelayHoldsTheNextTitle)
{
    MessageRecorder messages;
    songDelay = 200;
    queueAndPlay({ 0, 1 });
    track.loaded = track.playing = false; // the file played to its end
    auto ending = handleTrackPlayerEvent(PlayerEvent { PlayerEventType::completed, true });
    settle(20);
    ASSERT_TRUE(advanceInProgress()); // waiting the song delay
    snackbarQueue().clear();
    runTask(togglePause());
    EXPECT_EQ(playState.value(), PlayState::paused);
    EXPECT_EQ(snackbarTitle(), QStringLiteral("Playback paused."));
    runTask(std::move(ending));
    // The player tells that it opens the file, as libmpv does once it starts on it.
    runTask(handleTrackPlayerEvent(PlayerEvent { PlayerEventType::buffer, PlayerTimeSpan(0) }));
    ASSERT_EQ(track.opened.last(), file(1));
    EXPECT_EQ(track.calls.last(), QStringLiteral("pause")); // held before it loaded
    EXPECT_FALSE(track.playing);
    EXPECT_EQ(playState.value(), PlayState::paused);
    // The lamp went on with the press and stayed on while the title came.
    settle(0);
    const qsizetype lampOn = messages.messages.lastIndexOf("MSG_SONGPAUSE:on");
    ASSERT_GE(lampOn, 0);
    EXPECT_FALSE(messages.messages.mid(lampOn).contains("MSG_SONGPAUSE:off"));

    runTask(togglePause()); // one press, one toggle
    EXPECT_TRUE(track.playing);
    EXPECT_EQ(playState.value(), PlayState::playing);
    settle(0);
    EXPECT_EQ(messages.messages.last(), QStringLiteral("MSG_SONGPAUSE:off"));
    runTask(togglePause());
    EXPECT_EQ(playState.value(), PlayState::paused);
}

// On the audio engine's path: a double skip while the next title still decodes leaves
// nothing playing and nothing counted; a pause while it decodes starts it paused.
TEST_F(QueueRunnerTest, TheLastRequestWinsWhileATitleLoads)
{
    FakeAudioEngine engine;
    AudioController controller(engine);
    connectAudioController(controller);
    runTask(controller.init());
    playbackDevices.audio = &controller;
    visualizerEnabled = enableVisualisation = true;
    visualizerReady().complete();
    QStringList counted;
    playCountWriter = [&](const QString &played) { counted << played; };
    const auto waitForVoice
        = [&] { return waitUntil([&] { return controller.handle().has_value(); }, 2000); };

    ASSERT_EQ(select(0), TrackSelectionStatus::success);
    ASSERT_TRUE(waitForVoice());
    ASSERT_TRUE(waitUntil([&] { return counted.size() == 1; }, 2000));
    ASSERT_EQ(select(1), TrackSelectionStatus::success);
    engine.holdLoads = true;
    runTask(skipTrack()); // title 1 starts to load
    ASSERT_TRUE(waitUntil([&] { return controller.isLoading(); }, 2000));
    runTask(skipTrack()); // the end of the queue
    EXPECT_TRUE(queueExhausted);
    engine.releaseLoad(file(1));
    settle(50);
    EXPECT_TRUE(engine.voices.empty());
    EXPECT_EQ(counted, QStringList { file(0) });
    EXPECT_EQ(playState.value(), PlayState::stopped);

    ASSERT_EQ(select(2), TrackSelectionStatus::success);
    ASSERT_TRUE(waitUntil([&] { return controller.isLoading(); }, 2000));
    runTask(togglePause());
    EXPECT_EQ(playState.value(), PlayState::paused);
    engine.releaseLoad(file(2));
    ASSERT_TRUE(waitForVoice());
    settle(20);
    EXPECT_TRUE(engine.voices.at(*controller.handle()).paused);
    EXPECT_EQ(playState.value(), PlayState::paused);
    EXPECT_EQ(counted.size(), 1); // not heard yet
    runTask(togglePause());
    EXPECT_FALSE(engine.voices.at(*controller.handle()).paused);
    EXPECT_EQ(playState.value(), PlayState::playing);
    EXPECT_TRUE(waitUntil([&] { return counted.size() == 2; }, 2000));

    engine.holdLoads = false;
    runTask(stopPlayback());
    playbackDevices.audio = nullptr;
    controller.dispose();
}

TEST_F(QueueRunnerTest, AdvancesAreSerialisedSoNoItemPlaysTwice)
{
    songDelay = 20;
    auto one = ValidateSelection(0);
    auto two = ValidateSelection(1);
    auto three = StartPlayIfIdle();
    runTask([&]() -> QCoro::Task<> {
        co_await one;
        co_await two;
        co_await three;
    }());
    settle(60);
    EXPECT_EQ(track.opened, QStringList { file(0) });
    EXPECT_EQ(queuePosition, 0);
    EXPECT_EQ(queuedTitles(), (QStringList { "Title 0", "Title 1" }));
    EXPECT_FALSE(advanceInProgress());

    // A stale end of the track that was skipped does not skip the next one as well.
    reportPlaying();
    auto skip = skipTrack();
    auto stale = handleTrackPlayerEvent(PlayerEvent { PlayerEventType::completed, true });
    runTask([&]() -> QCoro::Task<> {
        co_await skip;
        co_await stale;
    }());
    settle(60);
    EXPECT_EQ(queuePosition, 1);
}

TEST_F(QueueRunnerTest, TheEndOfTheQueue)
{
    openLog(3);
    runTask(StartPlayIfIdle()); // nothing has played: no notice
    EXPECT_TRUE(queueExhausted);
    EXPECT_FALSE(snackbarQueue().current());

    queueAndPlay({ 6 });
    snackbarQueue().clear();
    finishTrack();
    EXPECT_TRUE(queueExhausted);
    EXPECT_EQ(snackbarTitle(), QStringLiteral("End of queue reached."));
    EXPECT_EQ(nowPlaying.value().title, QStringLiteral("Insert Coin"));
    EXPECT_EQ(nowPlaying.value().artist, QStringLiteral("No Selections Remaining"));
    EXPECT_EQ(nowPlaying.value().album, QStringLiteral("20 available tracks"));
    EXPECT_EQ(playState.value(), PlayState::stopped);
    EXPECT_TRUE(logText().contains(
        "playNextIfQueued:  End of queue reached at position 0. Playback stopped."));
    EXPECT_EQ(line(1, 1), QStringLiteral("Nothing queued to play."));

    // The next selection starts playback again.
    EXPECT_EQ(select(7), TrackSelectionStatus::success);
    EXPECT_EQ(track.opened.last(), file(7));
}

TEST_F(QueueRunnerTest, TracksThatCannotPlayAreReportedSkippedAndCapped)
{
    openLog(3);
    // A player error: the notice, then the queue moves on after a short delay.
    queueAndPlay({ 0, 1 });
    snackbarQueue().clear();
    runTask(handleTrackPlayerEvent(
        PlayerEvent { PlayerEventType::error, QStringLiteral("unknown format") }));
    EXPECT_EQ(playState.value(), PlayState::nothingPlaying);
    EXPECT_EQ(snackbarTitle(), QStringLiteral("Error opening media:"));
    EXPECT_EQ(snackbarQueue().current()->line2, QStringLiteral("\"unknown format\""));
    ASSERT_TRUE(waitUntil([&] { return track.opened.size() == 2; }, 2000));
    EXPECT_EQ(track.opened.last(), file(1));

    // A file deleted while it waited is skipped with a log line.
    reportPlaying();
    runTask(AddTrackToPlayQueue(2));
    runTask(AddTrackToPlayQueue(3));
    QFile::remove(file(2));
    finishTrack();
    ASSERT_TRUE(waitUntil([&] { return track.opened.size() == 3; }, 2000));
    EXPECT_EQ(track.opened.last(), file(3));
    EXPECT_TRUE(logText().contains("File not found, skipped:\t\"" + file(2) + "\""));

    // A library of broken files: the queue gives up after five failures in a row.
    resetPlaybackEngineForTesting();
    writeFileBytes(file(2), QByteArray());
    track.opened.clear();
    radioMode = true;
    QObject context;
    const auto failEveryOpen = [&] {
        const int opened = int(track.opened.size());
        QTimer::singleShot(0, &context, [] {
            startDetached(handleTrackPlayerEvent(
                              PlayerEvent { PlayerEventType::error, QStringLiteral("broken") }),
                QStringLiteral("error"));
        });
        return opened;
    };
    runTask(StartPlayIfIdle());
    int lastSeen = 0;
    waitUntil(
        [&] {
            if (track.opened.size() > lastSeen) {
                lastSeen = failEveryOpen();
            }
            return logText().contains("tracks in a row could not be played.");
        },
        5000);
    settle(100);
    EXPECT_EQ(track.opened.size(), playbackLimits.maxConsecutiveFailures);
    EXPECT_TRUE(logText().contains("5 tracks in a row could not be played."));
    // The user's next selection is tried again.
    radioMode = false;
    int fresh = 0;
    while (queuedTitles().contains(QStringLiteral("Title %1").arg(fresh))) {
        ++fresh;
    }
    EXPECT_EQ(select(fresh), TrackSelectionStatus::success);
    EXPECT_EQ(consecutivePlayFailures(), 0);
    EXPECT_EQ(track.opened.last(), file(fresh));
}

// The media folder gone while selections wait (a disk unplugged, a share lost): the next
// title waits for it instead of being skipped, says so, lets later selections queue behind
// it, and plays when the folder is back; the ones after it follow in order. The same holds
// for a mount point left empty, and for a radio pick; a skip ends the wait.
TEST_F(QueueRunnerTest, ATitleWhoseMediaFolderIsGoneWaitsForItAndPlaysWhenItIsBack)
{
    openLog(3);
    songFolderCheckMs = 20;
    const QString music = path(QStringLiteral("music"));
    const QString away = path(QStringLiteral("away"));
    songPaths = { music + u'/' }; // as an owner may write it
    queueAndPlay({ 0, 1, 2 });
    ASSERT_TRUE(QDir().rename(music, away));
    finishTrack();
    EXPECT_EQ(playState.value(), PlayState::reconnecting);
    EXPECT_TRUE(waitingForSongFolder());
    EXPECT_EQ(queuePosition, 1);
    EXPECT_EQ(track.opened, QStringList { file(0) });
    EXPECT_EQ(snackbarTitle(), QStringLiteral("Music folder not found"));
    EXPECT_EQ(snackbarQueue().current()->line2, music);
    EXPECT_EQ(line(1, 1), QStringLiteral("Title 1"));
    EXPECT_EQ(line(1, 4), QStringLiteral("Waiting for the folder \"music\""));
    EXPECT_TRUE(logText().contains("The media folder \"" + music + "\" is missing; \"" + file(1)
        + "\" waits until it is back."));
    EXPECT_FALSE(logText().contains("File not found, skipped"));

    // Meanwhile a selection and a start request only queue; nothing skips the waiting one.
    EXPECT_EQ(select(3), TrackSelectionStatus::success);
    runTask(StartPlayIfIdle());
    settle(100);
    EXPECT_EQ(track.opened, QStringList { file(0) });
    EXPECT_EQ(consecutivePlayFailures(), 0);

    ASSERT_TRUE(QDir().rename(away, music));
    ASSERT_TRUE(waitUntil([&] { return track.opened.size() == 2; }, 2000));
    EXPECT_EQ(track.opened.last(), file(1));
    EXPECT_FALSE(waitingForSongFolder());
    for (const int next : { 2, 3 }) {
        reportPlaying();
        finishTrack();
        EXPECT_EQ(track.opened.last(), file(next));
    }

    // A mount point without its disk is an empty folder: the same wait. A skip ends it.
    reportPlaying();
    ASSERT_TRUE(QDir().rename(music, away));
    ASSERT_TRUE(QDir().mkpath(music));
    EXPECT_EQ(select(4), TrackSelectionStatus::success);
    EXPECT_EQ(select(5), TrackSelectionStatus::success);
    finishTrack();
    EXPECT_EQ(playState.value(), PlayState::reconnecting);
    runTask(NextTrack());
    EXPECT_EQ(queuePosition, 5); // the skip passed the waiting title; the next one waits
    EXPECT_EQ(playState.value(), PlayState::reconnecting);
    ASSERT_TRUE(QDir(music).removeRecursively());
    ASSERT_TRUE(QDir().rename(away, music));
    ASSERT_TRUE(waitUntil([&] { return track.opened.size() == 5; }, 2000));
    EXPECT_EQ(track.opened.last(), file(5));

    // Radio's pick waits the same way.
    reportPlaying();
    radioMode = true;
    ASSERT_TRUE(QDir().rename(music, away));
    finishTrack();
    EXPECT_EQ(playState.value(), PlayState::reconnecting);
    const QString picked = playQueue.at(queuePosition).filename;
    ASSERT_TRUE(QDir().rename(away, music));
    ASSERT_TRUE(waitUntil([&] { return track.opened.size() == 6; }, 2000));
    EXPECT_EQ(track.opened.last(), picked);

    // One file gone from a folder that is there is skipped as before.
    reportPlaying();
    radioMode = false;
    QList<int> fresh;
    for (int title = 6; fresh.size() < 2; ++title) {
        if (playQueue.at(queuePosition).trackIndex != title) {
            fresh << title;
        }
    }
    EXPECT_EQ(select(fresh[0]), TrackSelectionStatus::success);
    EXPECT_EQ(select(fresh[1]), TrackSelectionStatus::success);
    QFile::remove(file(fresh[0]));
    finishTrack();
    ASSERT_TRUE(waitUntil([&] { return track.opened.size() == 7; }, 2000));
    EXPECT_EQ(track.opened.last(), file(fresh[1]));
    EXPECT_TRUE(logText().contains("File not found, skipped:\t\"" + file(fresh[0]) + "\""));
}

} // namespace
