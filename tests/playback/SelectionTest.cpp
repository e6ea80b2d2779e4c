// Selections into the play queue: the outcome of each check, the duplicate window, coins and
// free play, two selections in flight, and the clearing buttons.
#include <gtest/gtest.h>

#include "PlaybackFixture.h"
#include "core/Async.h"
#include "playback/Credits.h"

namespace {

// Drives selections through select() and ValidateSelection against the engine's global state
// (credits, free play, queue limit, queue and its positions), then reads back the status, the
// queue, the display lines and the raised messages. That state outlives a scenario, so a test that
// runs several calls resetPlaybackEngineForTesting() between them and sets again what it relies
// on. With playState at playing a success only queues; from idle the first selection also opens a
// file, which track.opened records. Checks on messages come after settle(0), which lets pending
// work run first.
class SelectionTest : public PlaybackTest
{
};

struct OutcomeCase
{
    const char *name;
    // Runs after the common state is set, so a case can override it: "queue full" replaces the
    // limit of 250 with 3.
    std::function<void()> setUp;
    std::optional<int> index;
    TrackSelectionStatus status;
    int creditsAfter;
    // Used twice: as the size of playQueue and as the step lastQueuedPosition takes. Both hold
    // because the queue is empty before the selection.
    int queuedAfter;
    const char *message; // raised message expected, or nullptr
    const char *text; // display 1 message line afterwards, or nullptr
};

TEST_F(SelectionTest, EachCheckDecidesTheOutcomeAndARefusalChangesNothing)
{
    // The library holds 20 titles, indexes 0 to 19. Index 21 fails the range check, but 20 passes
    // it and fails only at queueing, hence queueError instead of invalidSelection. Both leave the
    // two credits alone.
    const std::vector<OutcomeCase> cases = {
        { "no index", [] { creditCount.set(2); }, std::nullopt,
            TrackSelectionStatus::invalidSelection, 2, 0, nullptr, nullptr },
        { "negative", [] { creditCount.set(2); }, -1, TrackSelectionStatus::invalidSelection, 2, 0,
            nullptr, nullptr },
        { "above the count", [] { creditCount.set(2); }, 21, TrackSelectionStatus::invalidSelection,
            2, 0, nullptr, nullptr },
        { "equal to the count", [] { creditCount.set(2); }, 20, TrackSelectionStatus::queueError, 2,
            0, nullptr, nullptr },
        { "queue full",
            [] {
                // playQueue stays empty here. The refusal comes from lastQueuedPosition alone:
                // position 2 stands for three queued items (0 to 2), which meets the limit of 3.
                creditCount.set(2);
                maxQueueSize = 3;
                lastQueuedPosition = 2;
            },
            5, TrackSelectionStatus::queueFull, 2, 0, "MSG_QUEUEFULL:on",
            "Selection queue is full." },
        { "no credit", [] { creditCount.set(0); }, 5, TrackSelectionStatus::insufficientCredit, 0,
            0, "MSG_NOCREDITS:on", "No Selections Remaining" },
        { "free play, no credit",
            [] {
                // Free play must skip the credit check and the deduction alike: the count stays at
                // 0 and does not drop to -1.
                freePlay = true;
                creditCount.set(0);
            },
            5, TrackSelectionStatus::success, 0, 1, nullptr, nullptr },
        { "success", [] { creditCount.set(2); }, 5, TrackSelectionStatus::success, 1, 1, nullptr,
            nullptr },
    };
    for (const OutcomeCase &c : cases) {
        SCOPED_TRACE(c.name);
        resetPlaybackEngineForTesting();
        // Earlier cases change freePlay and maxQueueSize, so every round sets them again.
        freePlay = false;
        maxQueueSize = 250;
        // Something plays already, so that a success only queues.
        playState.set(PlayState::playing);
        queuePosition = -1;
        c.setUp();
        // Taken after setUp, because "queue full" moves the position itself: it must still be 2
        // after the refusal.
        const int lastQueuedBefore = lastQueuedPosition;
        MessageRecorder recorder;
        EXPECT_EQ(select(c.index), c.status);
        settle(0);
        EXPECT_EQ(creditCount.value(), c.creditsAfter);
        EXPECT_EQ(playQueue.size(), c.queuedAfter);
        EXPECT_EQ(lastQueuedPosition, lastQueuedBefore + c.queuedAfter);
        if (c.message) {
            EXPECT_TRUE(recorder.messages.contains(QString::fromUtf8(c.message)))
                << recorder.messages.join(u' ').toStdString();
        }
        if (c.text) {
            EXPECT_EQ(line(1, 5), QString::fromUtf8(c.text));
        }
        // Holds for the successes too: while something plays, a selection must not open a file.
        EXPECT_TRUE(track.opened.isEmpty());
    }
}

TEST_F(SelectionTest, TheFirstSelectionStartsPlaybackALaterOneOnlyQueues)
{
    creditCount.set(3);
    openLog(3);
    EXPECT_EQ(select(2), TrackSelectionStatus::success);
    ASSERT_EQ(track.opened, QStringList { file(2) });
    EXPECT_EQ(queuePosition, 0);
    EXPECT_EQ(nowPlaying.value().title, QStringLiteral("Title 2"));
    // Opening the file is not yet playing. The state moves on only when the player reports it,
    // which reportPlaying() stands in for.
    EXPECT_EQ(playState.value(), PlayState::transitioning);
    reportPlaying();

    EXPECT_EQ(select(3), TrackSelectionStatus::success);
    // Still the one file from the first selection; the second waits in the queue.
    EXPECT_EQ(track.opened.size(), 1);
    EXPECT_EQ(queuedTitles(), (QStringList { "Title 2", "Title 3" }));
    // Each success costs one credit: 3, then 2, then 1. The display pads the number to two digits.
    EXPECT_EQ(creditCount.value(), 1);
    EXPECT_EQ(line(4, 1), QStringLiteral("01"));
    EXPECT_EQ(line(2, 1), QStringLiteral("Title 3"));
    EXPECT_TRUE(logText().contains("ValidateSelection:\tCredits updated. Remaining: 1"));
}

TEST_F(SelectionTest, ASelectionWhilePausedQueuesAndStaysPaused)
{
    freePlay = true;
    select(1);
    reportPlaying();
    // A playing event that carries false is how the player reports a pause.
    runTask(handleTrackPlayerEvent(PlayerEvent { PlayerEventType::playing, false }));
    ASSERT_EQ(playState.value(), PlayState::paused);
    MessageRecorder recorder;
    EXPECT_EQ(select(4), TrackSelectionStatus::success);
    settle(0);
    EXPECT_EQ(playState.value(), PlayState::paused);
    EXPECT_EQ(track.opened.size(), 1);
    // Queueing must not leave the display on another text: the pause message is raised again and
    // its line stays.
    EXPECT_TRUE(recorder.messages.contains("MSG_SONGPAUSE:on"));
    EXPECT_EQ(line(1, 5), QStringLiteral("Playback Paused."));

    // Before anything has played, a pause holds the first selection back as well.
    resetPlaybackEngineForTesting();
    // Emptied so that the check below sees only files opened by the next selection.
    track.opened.clear();
    playState.set(PlayState::paused);
    EXPECT_EQ(select(4), TrackSelectionStatus::success);
    EXPECT_TRUE(track.opened.isEmpty());
}

TEST_F(SelectionTest, TheDuplicateWindow)
{
    freePlay = true;
    playState.set(PlayState::playing);
    // Twenty queued items 0..19 (titles 0..19), fifteen of them played.
    for (int i = 0; i < 20; ++i) {
        // Queues directly, without the checks of ValidateSelection, so the duplicate rule under
        // test cannot interfere with the setup.
        runTask(AddTrackToPlayQueue(i));
    }
    queuePosition = 15;
    lastQueuedPosition = 19;
    allowStaleDupes = false;
    // The look-back reaches ten items behind the current one: 15 - 10 = 5, so title 5 is still
    // inside and title 4 just outside. Items waiting after the current one, up to 19, count as
    // well.
    EXPECT_TRUE(isDuplicateTrack(5));
    EXPECT_FALSE(isDuplicateTrack(4));
    EXPECT_TRUE(isDuplicateTrack(19));

    // With stale duplicates allowed the window starts at the current item, so what was played
    // before it may be chosen again.
    allowStaleDupes = true;
    EXPECT_TRUE(isDuplicateTrack(15)); // playing now
    EXPECT_FALSE(isDuplicateTrack(14)); // only played before it
    queuePosition = -1;
    // Title 3 is still in the queue, but with stale duplicates allowed and position -1 it does not
    // count.
    EXPECT_FALSE(isDuplicateTrack(3)); // nothing has played

    playQueue.clear();
    allowStaleDupes = false;
    EXPECT_FALSE(isDuplicateTrack(3)); // an empty queue

    // A library smaller than the look-back allows duplicates from now on.
    library(5);
    runTask(AddTrackToPlayQueue(3));
    // This check also changes a setting, so the two expectations below depend on it having run.
    // With five titles a look-back of ten would soon refuse the whole library; title 3 is
    // therefore accepted although it is queued.
    EXPECT_FALSE(isDuplicateTrack(3));
    EXPECT_TRUE(allowDuplicatesInQueue);
    EXPECT_FALSE(allowStaleDupes);
}

TEST_F(SelectionTest, ADuplicateIsRefusedWithItsMessage)
{
    creditCount.set(3);
    playState.set(PlayState::playing);
    EXPECT_EQ(select(7), TrackSelectionStatus::success);
    MessageRecorder recorder;
    EXPECT_EQ(select(7), TrackSelectionStatus::duplicate);
    settle(0);
    EXPECT_TRUE(recorder.messages.contains("MSG_DUPSONG:off"));
    EXPECT_EQ(playQueue.size(), 1);
    EXPECT_EQ(creditCount.value(), 2); // the refusal keeps the credit
    // The player is told why the code went: the message line, as for the other refusals.
    EXPECT_EQ(line(1, 5), duplicateSelectionText());
    // Its time up, the line's regular text is back.
    EXPECT_TRUE(waitUntil([] { return line(1, 5) != duplicateSelectionText(); }, 5000));
    // One song, not two: only the accepted selection is counted.
    EXPECT_TRUE(line(1, 5).startsWith(QStringLiteral("Up Next: 1 song.")))
        << line(1, 5).toStdString();
}

// The database read between the checks and the queueing lets a second selection in.
TEST_F(SelectionTest, TwoSelectionsInFlightCannotOverrunCreditsCapacityOrDuplicates)
{
    // The 30 ms wait suspends a selection after its checks and before its item is in the queue, so
    // the second one runs its own checks in that gap.
    trackInfoReader = [](qint64) -> QCoro::Task<QList<TrackInfo>> {
        auto wait = delayMs(30);
        co_await wait;
        co_return QList<TrackInfo> {};
    };
    playState.set(PlayState::playing);
    // Starts both selections before either is awaited. A QCoro task runs at once up to its first
    // suspension, so calling first() and second() is enough to have them overlap.
    const auto both = [](int a, int b) {
        std::vector<TrackSelectionStatus> results;
        // The closures need names that outlive the tasks: a coroutine lambda finds its captures in
        // the closure object, not in its own frame.
        auto first = [&]() -> QCoro::Task<> { results.push_back(co_await ValidateSelection(a)); };
        auto second = [&]() -> QCoro::Task<> { results.push_back(co_await ValidateSelection(b)); };
        auto one = first();
        auto two = second();
        runTask([&]() -> QCoro::Task<> {
            co_await one;
            co_await two;
        }());
        // The order of finishing is not part of the rule, so the results are sorted. Expected
        // lists must therefore follow the order of the enum's values.
        std::sort(results.begin(), results.end());
        return results;
    };

    // The first selection must take the credit before it waits. If it paid only after queueing,
    // both would see 1 credit and the count would end at -1.
    creditCount.set(1);
    EXPECT_EQ(both(1, 2),
        (std::vector { TrackSelectionStatus::success, TrackSelectionStatus::insufficientCredit }));
    EXPECT_EQ(creditCount.value(), 0);
    EXPECT_EQ(playQueue.size(), 1);

    resetPlaybackEngineForTesting();
    playState.set(PlayState::playing);
    freePlay = true;
    // The one place must count as taken while playQueue is still empty, or both selections would
    // get in.
    maxQueueSize = 1;
    EXPECT_EQ(both(1, 2),
        (std::vector { TrackSelectionStatus::success, TrackSelectionStatus::queueFull }));
    EXPECT_EQ(playQueue.size(), 1);

    resetPlaybackEngineForTesting();
    playState.set(PlayState::playing);
    maxQueueSize = 250;
    // The second 6 must be recognised although the first has not reached the queue yet.
    EXPECT_EQ(both(6, 6),
        (std::vector { TrackSelectionStatus::success, TrackSelectionStatus::duplicate }));
    EXPECT_EQ(playQueue.size(), 1);

    // A queue error gives the reserved credit back.
    resetPlaybackEngineForTesting();
    playState.set(PlayState::playing);
    freePlay = false;
    creditCount.set(1);
    // Index 20 passes the range check, takes the only credit and fails at queueing. The credit
    // goes from 1 to 0, back to 1, and to 0 again for title 3; without the return, 3 would end as
    // insufficientCredit.
    EXPECT_EQ(both(20, 3),
        (std::vector { TrackSelectionStatus::success, TrackSelectionStatus::queueError }));
    EXPECT_EQ(creditCount.value(), 0);
}

TEST_F(SelectionTest, QueueItemsCarryTheRecordsTextsAndTheCoverPath)
{
    mediaList[4].artistName.reset();
    mediaList[4].trackDuration.reset();
    ASSERT_TRUE(runTask(AddTrackToPlayQueue(4)));
    // A reference into the queue, valid only until the queue changes, so all its checks come
    // before the next title is added.
    const QueueItem &item = playQueue.last();
    EXPECT_EQ(item.trackIndex, 4);
    EXPECT_EQ(item.title, QStringLiteral("Title 4"));
    // A missing artist becomes the text "null", while a missing duration stays empty.
    EXPECT_EQ(item.artist, QStringLiteral("null"));
    EXPECT_FALSE(item.duration);
    ASSERT_TRUE(item.coverArtPath);
    EXPECT_TRUE(item.coverArtPath->endsWith(QStringLiteral("/Album.Art/Artist-Album 5.png")))
        << item.coverArtPath->toStdString();

    // Without a database row the title is still queued, only with no cover path.
    trackInfoReader
        = [](qint64) -> QCoro::Task<QList<TrackInfo>> { co_return QList<TrackInfo> {}; };
    ASSERT_TRUE(runTask(AddTrackToPlayQueue(5)));
    EXPECT_FALSE(playQueue.last().coverArtPath);
    // Both ends of the range fail without an item: 20 is one past the last index, 19.
    EXPECT_FALSE(runTask(AddTrackToPlayQueue(20)));
    EXPECT_FALSE(runTask(AddTrackToPlayQueue(-1)));
}

TEST_F(SelectionTest, CoinsAddTheirSlotsCreditsAlsoInFreePlay)
{
    coin1Credit = 1;
    coin2Credit = 3;
    coin3Credit = 0;
    coin4Credit = -1;
    MessageRecorder recorder;
    runTask(insertCoin1());
    runTask(insertCoin2());
    runTask(insertCoin3());
    runTask(insertCoin4());
    settle(0);
    // 1 + 3 = 4: slots set to 0 or -1 add nothing and raise no message, which leaves two messages
    // for four coins.
    EXPECT_EQ(creditCount.value(), 4);
    EXPECT_EQ(line(4, 1), QStringLiteral("04"));
    EXPECT_EQ(recorder.count("MSG_ADDEDCREDIT:on"), 2);

    freePlay = true;
    freePlayCreditBonus = 1;
    runTask(insertCoin2());
    EXPECT_EQ(creditCount.value(), 7);
    // The display adds the free play bonus to the credits, 7 + 1, while creditCount itself stays
    // at 7.
    EXPECT_EQ(line(4, 1), QStringLiteral("08"));
}

TEST_F(SelectionTest, FreePlayButtonsAndTheRadioStartCountedOnce)
{
    radioMode = true;
    runTask(freePlayOn());
    EXPECT_TRUE(freePlay);
    EXPECT_EQ(freePlayCreditBonus, 1);
    EXPECT_EQ(line(4, 1), QStringLiteral("01"));
    // Radio play began with one random title, played once.
    ASSERT_EQ(track.opened.size(), 1);
    EXPECT_EQ(playQueue.size(), 1);
    EXPECT_EQ(queuePosition, 0);

    // A second press while it starts, and a start request, play nothing more.
    playState.set(PlayState::stopped);
    // Both calls begin before either is awaited, so they compete for the same start. Only one may
    // win: the opened files go from 1 to 2, not to 3.
    auto again = freePlayOn();
    auto start = StartPlayIfIdle();
    runTask([&]() -> QCoro::Task<> {
        co_await again;
        co_await start;
    }());
    EXPECT_EQ(track.opened.size(), 2);
    EXPECT_EQ(playQueue.size(), 2);
    EXPECT_EQ(queuePosition, 1);

    runTask(toggleFreePlay());
    EXPECT_FALSE(freePlay);
    // Turning free play off takes the bonus of 1 off the display again.
    EXPECT_EQ(line(4, 1), QStringLiteral("00"));
}

TEST_F(SelectionTest, ClearQueueKeepsTheCurrentItem)
{
    freePlay = true;
    playState.set(PlayState::playing);
    skinIcons.append(
        SkinIcon { .iconNum = 1, .iconName = "Icon1", .action = "MSG_QUEUE", .isOn = true });
    for (int i = 0; i < 3; ++i) {
        select(i);
    }
    queuePosition = 2; // the last item plays
    openLog(4);
    runTask(clearQueue());
    EXPECT_EQ(playQueue.size(), 3);
    EXPECT_EQ(lastQueuedPosition, 2);
    EXPECT_FALSE(skinIcons.first().isOn);
    // The logged number includes the current item: with positions 2 to 2 it is 1, although nothing
    // follows it.
    EXPECT_TRUE(logText().contains("CLEARQUEUE: Currently queued: 1. Removing from queue."));

    queuePosition = 0;
    // Now items 1 and 2 lie behind the current one and go; lastQueuedPosition must fall back to 0
    // with them.
    runTask(clearQueue());
    EXPECT_EQ(queuedTitles(), QStringList { "Title 0" });
    EXPECT_EQ(lastQueuedPosition, 0);

    queuePosition = -1;
    // With position -1 there is no current item to keep, so the queue empties completely.
    runTask(clearQueue());
    EXPECT_TRUE(playQueue.isEmpty());
}

TEST_F(SelectionTest, ClearSelectorEmptiesTheCodeAndResetsItsMessages)
{
    skinIcons.append(
        SkinIcon { .iconNum = 1, .iconName = "Icon1", .action = "MSG_INVALID", .isOn = true });
    // A half-entered code that was refused, so that each value checked below has to change.
    selectorSymbol1 = QStringLiteral("C");
    selectorCode = QStringLiteral("C");
    selectorActive = selectorSelecting = true;
    selectionValid = false;
    MessageRecorder recorder;
    clearSelector();
    settle(0);
    EXPECT_TRUE(selectorSymbol1.isEmpty());
    EXPECT_TRUE(selectorCode.isEmpty());
    EXPECT_EQ(line(3, 1), QStringLiteral("--"));
    EXPECT_TRUE(selectionValid);
    EXPECT_FALSE(skinIcons.first().isOn);
    // Compares the whole list, so an extra message or another order fails too.
    EXPECT_EQ(recorder.messages,
        (QStringList { "MSG_SELECTIONREADY:on", "MSG_SELECTING:off", "MSG_INVALID:off" }));
}

} // namespace
