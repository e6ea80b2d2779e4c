#include "playback/QueueRunner.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <QTimer>

#include "colors/Palette.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "core/StartupSignals.h"
#include "display/ScreenAreas.h"
#include "library/MediaKindFlags.h"
#include "library/MediaLibrary.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "playback/AudioController.h"
#include "playback/DisplayWriters.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/PlaybackButtons.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlaybackModes.h"
#include "playback/RandomPicks.h"
#include "playback/TrackPlayer.h"
#include "settings/Settings.h"

bool startPending = false;
bool pauseHeld = false;

namespace {

constexpr int radioTries = 10;

// The turn of one advance at a time, handed to the waiters in the order they asked.
bool advanceBusy = false;
// Skip keys pressed whose advance has not yet taken its turn.
int skipsWaiting = 0;
bool startAfterAdvance = false;
std::deque<std::shared_ptr<CompletionSignal>> advanceWaiters;
int playFailures = 0;

QTimer &failureRetryTimer()
{
    static QTimer *timer = [] {
        auto *t = new QTimer;
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout,
            [] { startDetached(StartPlayIfIdle(), QStringLiteral("StartPlayIfIdle")); });
        return t;
    }();
    return *timer;
}

// The library title whose last place in the play queue lies furthest back; a title never
// queued comes first (the lowest index among them). -1 for an empty library.
int titlePlayedLongestAgo()
{
    std::vector<int> lastPlace(size_t(std::max(trackCount, 0)), -1);
    for (int place = 0; place < playQueue.size(); ++place) {
        const int title = playQueue.at(place).trackIndex;
        if (title >= 0 && title < trackCount) {
            lastPlace[size_t(title)] = place;
        }
    }
    const auto oldest = std::min_element(lastPlace.begin(), lastPlace.end());
    return oldest == lastPlace.end() ? -1 : int(oldest - lastPlace.begin());
}

bool itemWaiting() { return queuePosition + 1 < playQueue.size(); }

void releaseAdvance()
{
    if (!advanceWaiters.empty()) {
        std::shared_ptr<CompletionSignal> next = advanceWaiters.front();
        advanceWaiters.pop_front();
        // Handed over on the next turn of the event loop, not inside the advance that ends.
        QTimer::singleShot(0, next.get(), [next] { next->complete(); });
        return;
    }
    advanceBusy = false;
    if (startAfterAdvance) {
        startAfterAdvance = false;
        if (isPlayerIdle() && itemWaiting()) {
            startDetached(StartPlayIfIdle(), QStringLiteral("StartPlayIfIdle"));
        }
    }
}

QCoro::Task<> acquireAdvance()
{
    if (!advanceBusy) {
        advanceBusy = true;
        co_return;
    }
    auto turn = std::make_shared<CompletionSignal>();
    advanceWaiters.push_back(turn);
    auto wait = turn->wait();
    co_await wait; // the turn was handed over: advanceBusy stays set
}

// Gives the turn back when the advance ends, also by an exception.
struct AdvanceTurn
{
    AdvanceTurn() = default;
    AdvanceTurn(const AdvanceTurn &) = delete;
    AdvanceTurn &operator=(const AdvanceTurn &) = delete;
    ~AdvanceTurn() { releaseAdvance(); }
};

struct StartPendingGuard
{
    StartPendingGuard() { startPending = true; }
    ~StartPendingGuard() { startPending = false; }
};

// The advance itself; the caller holds the turn.
QCoro::Task<> advance()
{
    const int next = queuePosition + 1;
    if (playState.value() == PlayState::paused) {
        auto resume = resumePausedPlayback(false);
        co_await resume;
    }
    if (songDelay > 0) {
        auto wait = delayMs(songDelay);
        co_await wait;
    }
    if (queuePosition != -1) {
        auto loop = requeueForLoop();
        co_await loop;
        auto shuffle = shuffleNext(next);
        co_await shuffle;
    }
    bool hasNext = false;
    if (next < playQueue.size()) {
        logAtLevel(4, [&] {
            return QStringLiteral("NextTrack:\t Preparing to play queue item#:\t")
                + QString::number(next);
        });
        hasNext = true;
    } else {
        logAtLevel(QStringLiteral("NextTrack:\t Queue position ") + QString::number(next)
                + QStringLiteral(" is empty."),
            4);
        if (radioMode) {
            logAtLevel(
                QStringLiteral("NextTrack:\t RADIO MODE Enabled - selecting a random track."), 5);
            auto radio = queueRadioTrack(next);
            hasNext = co_await radio;
        }
    }
    auto play = playNextIfQueued(hasNext, next);
    co_await play;
}

bool selectionMayStart()
{
    const PlayState state = playState.value();
    if (state == PlayState::paused || state == PlayState::playing) {
        return false;
    }
    return queuePosition == -1 || state == PlayState::stopped || state == PlayState::ready
        || state == PlayState::nothingPlaying;
}

} // namespace

bool isPlayerIdle() { return isIdle(playState.value()); }

bool isPlayerActive() { return !isPlayerIdle(); }

bool advanceInProgress() { return advanceBusy; }

QCoro::Task<> StartPlayIfIdle()
{
    if (startPending) {
        co_return;
    }
    const StartPendingGuard pending;
    logAtLevel(QStringLiteral("StartPlayIfIdle: Checking if idle."), 5);
    auto turn = acquireAdvance();
    co_await turn;
    const AdvanceTurn hold;
    if (isPlayerActive()) {
        logAtLevel(QStringLiteral("StartPlayIfIdle: Not idle."), 2);
        co_return;
    }
    logAtLevel(QStringLiteral("StartPlayIfIdle: Player is idle. Queueing next track."), 2);
    playState.set(PlayState::transitioning);
    auto next = advance();
    co_await next;
}

QCoro::Task<> NextTrack()
{
    auto turn = acquireAdvance();
    co_await turn;
    const AdvanceTurn hold;
    auto next = advance();
    co_await next;
}

QCoro::Task<> skipToNextTrack(std::function<QCoro::Task<>()> whileWaiting)
{
    ++skipsWaiting;
    struct Waiting
    {
        bool counted = true;
        void takeTurn()
        {
            if (std::exchange(counted, false)) {
                --skipsWaiting;
            }
        }
        ~Waiting() { takeTurn(); }
    } waiting;
    if (titleOnItsWay()) {
        auto stop = stopPlayback();
        co_await stop;
    }
    if (whileWaiting) {
        auto before = whileWaiting();
        co_await before;
    }
    auto turn = acquireAdvance();
    co_await turn;
    waiting.takeTurn();
    const AdvanceTurn hold;
    auto next = advance();
    co_await next;
}

bool skipWaiting() { return skipsWaiting > 0; }

QCoro::Task<> startPlaybackForSelection()
{
    if (advanceInProgress()) {
        // The running advance may already have passed the new item by; look again when
        // it ends.
        startAfterAdvance = true;
        co_return;
    }
    auto turn = acquireAdvance();
    co_await turn;
    const AdvanceTurn hold;
    if (selectionMayStart()) {
        auto next = advance();
        co_await next;
    }
}

QCoro::Task<> startPlaybackIfIdle()
{
    auto turn = acquireAdvance();
    co_await turn;
    const AdvanceTurn hold;
    if (isPlayerIdle()) {
        auto next = advance();
        co_await next;
    }
}

QCoro::Task<> playNextIfQueued(bool hasNext, int next)
{
    auto stop = stopPlayback();
    co_await stop;
    if (hasNext) {
        queuePosition = next;
        publishPlayQueue();
        logAtLevel(QStringLiteral("playNextIfQueued:  Playback activated."), 2);
        queueExhausted = false;
        raiseMsgIdle();
        raiseMsgPreSong();
        raiseMsgSongStart();
        auto play = playQueuedItem();
        co_await play;
    } else {
        pauseHeld = false; // nothing comes to hold
        if (playState.value() != PlayState::stopped) {
            auto again = stopPlayback();
            co_await again;
        }
        queueExhausted = true;
        raiseMsgIdle();
        raiseMsgSongStart();
        logAtLevel(QStringLiteral("playNextIfQueued:  End of queue reached at position ")
                + QString::number(queuePosition) + QStringLiteral(". Playback stopped."),
            3);
        QueueItem shown = nowPlaying.value();
        shown.title = insertCoinMsg2;
        shown.artist = insertCoinMsg1;
        shown.album = QString::number(trackCount) + QStringLiteral(" available tracks");
        nowPlaying.set(shown);
        if (queuePosition != -1) {
            showSnackbar(
                infoNotice(QChar(Glyphs::endOfQueue), QStringLiteral("End of queue reached."))
                    .titleLook(Palette::lightGrey, 14)
                    .line2(QStringLiteral("Playback stopped."), Palette::lightGrey, 12)
                    .within(primaryArea.value())
                    .slides(500, 2000, 1500));
        }
    }
    raiseMsgSongPause();
    updateQueueDisplay();
}

QCoro::Task<> requeueForLoop()
{
    if (loopMode && !radioMode && queuePosition >= 0 && queuePosition < playQueue.size()) {
        auto add = AddTrackToPlayQueue(playQueue.at(queuePosition).trackIndex);
        co_await add;
    }
}

QCoro::Task<> shuffleNext(int next)
{
    if (!shuffleMode) {
        co_return;
    }
    logAtLevel(QStringLiteral("[NEXTTRACK]:\t Shuffle mode on: Randomising track selection..."), 4);
    const int length = int(playQueue.size());
    if (next >= 0 && next < length - 1) {
        const int j = randomInRange(length, next);
        if (j != next) {
            playQueue.swapItemsAt(next, j);
            publishPlayQueue();
            logAtLevel(4, [&] {
                return QStringLiteral("[NEXTTRACK]:\t")
                    + QStringLiteral(" Shuffling - queue item#:\t") + QString::number(next)
                    + QStringLiteral(" swapped with ") + QString::number(j);
            });
        }
    } else {
        logAtLevel(QStringLiteral("[NEXTTRACK]:\t Shuffle enabled, but no tracks to shuffle."), 4);
    }
}

QCoro::Task<bool> queueRadioTrack(int next)
{
    bool refusedAsRepeat = false;
    for (int attempt = 0; attempt < radioTries; ++attempt) {
        int pick = -1;
        if (startupComplete) {
            pick = randomSongPopularityPreference < 1 ? pickRandomTrack()
                                                      : pickWeightedRandomTrack();
        }
        auto select = ValidateSelection(pick, SelectionOrigin::radio);
        const TrackSelectionStatus status = co_await select;
        if (status == TrackSelectionStatus::success) {
            const int at = next < playQueue.size() ? next : int(playQueue.size()) - 1;
            const QueueItem &item = playQueue.at(at);
            logAtLevel(QStringLiteral("[NEXTTRACKRADIO]:\t") + QStringLiteral("Track ID #\t")
                    + QString::number(pick) + QStringLiteral(" (\"") + item.artist + u'-'
                    + item.title + QStringLiteral("\") \tqueued at position\t")
                    + QString::number(next) + u'.',
                3);
            co_return true;
        }
        refusedAsRepeat = refusedAsRepeat || status == TrackSelectionStatus::duplicate;
        logAtLevel(4, [&] {
            QStringList entries { QStringLiteral("[NEXTTRACKRADIO]:\tTrack not queued.") };
            if (status == TrackSelectionStatus::queueFull) {
                entries << QStringLiteral(
                    "[NEXTTRACKRADIO]:\t Track not queued - Maximum retry limit reached.");
            }
            return entries;
        });
    }
    // A library not much larger than the duplicate window refuses most random picks as
    // repeats; radio must not fall silent for that. It plays the title heard longest ago.
    // Credits and the queue's capacity still decide as for any pick.
    const int oldest = refusedAsRepeat && startupComplete ? titlePlayedLongestAgo() : -1;
    if (oldest >= 0) {
        auto select = ValidateSelection(oldest, SelectionOrigin::radioRepeat);
        const TrackSelectionStatus status = co_await select;
        if (status == TrackSelectionStatus::success) {
            logAtLevel(QStringLiteral("[NEXTTRACKRADIO]:\t") + QStringLiteral("Track ID #\t")
                    + QString::number(oldest) + QStringLiteral(" queued at position\t")
                    + QString::number(next)
                    + QStringLiteral(
                        ": every random pick was a repeat; the title played longest ago."),
                3);
            co_return true;
        }
    }
    co_return false;
}

QCoro::Task<> previousTrack()
{
    auto turn = acquireAdvance();
    co_await turn;
    const AdvanceTurn hold;
    logAtLevel(QStringLiteral("Previous Track:"), 4);
    const int old = queuePosition;
    queuePosition = qMax(0, queuePosition - 1);
    if (queuePosition != old) {
        publishPlayQueue();
        updateQueueDisplay();
        auto play = playQueuedItem();
        co_await play;
    }
}

QCoro::Task<> replayWaitingItem(int position)
{
    auto turn = acquireAdvance();
    co_await turn;
    const AdvanceTurn hold;
    if (queuePosition == position && playState.value() == PlayState::reconnecting) {
        auto play = playQueuedItem();
        co_await play;
    }
}

bool titleOnItsWay()
{
    const AudioController *audio = playbackDevices.audio;
    return advanceBusy || (audio && audio->isLoading());
}

void releaseHeldPause()
{
    pauseHeld = false;
    if (AudioController *audio = playbackDevices.audio; audio && audio->startsPaused()) {
        audio->resume();
    }
}

QCoro::Task<> stopPlayback()
{
    beginPlayRequest();
    if (PlayerControl *player = playbackDevices.trackPlayer) {
        player->stop();
    }
    if (AudioController *audio = playbackDevices.audio) {
        auto stop = audio->stop();
        co_await stop;
    }
    playState.set(PlayState::stopped);
}

QCoro::Task<> pausePlayers()
{
    if (PlayerControl *player = playbackDevices.trackPlayer) {
        player->pause();
    }
    playState.set(PlayState::paused);
    if (AudioController *audio = playbackDevices.audio;
        audio && (audio->isPlaying() || audio->isLoading())) {
        audio->pause();
    }
    co_return;
}

QCoro::Task<> resumePlayers()
{
    pauseHeld = false;
    PlayerControl *player = playbackDevices.trackPlayer;
    AudioController *audio = playbackDevices.audio;
    const bool wasPlaying = player && player->isPlaying();
    if (!isVideoMedia.value() && visualizerEnabled) {
        if (audio) {
            if (audio->isPaused() || audio->startsPaused()) {
                // The state follows at once: the next press of the pause key pauses, even
                // before the controller's report has come round.
                if (audio->resume() && audio->handle()) {
                    playState.set(PlayState::playing);
                }
            } else if (!audio->isLoading()) {
                auto play = audio->play();
                co_await play;
            }
        }
        co_return;
    }
    if (audio) {
        auto stop = audio->stop();
        co_await stop;
    }
    if (player && !wasPlaying) {
        player->play();
        if (player->hasMedia()) {
            playState.set(PlayState::playing);
        }
    }
}

void notePlayFailure()
{
    ++playFailures;
    if (playFailures >= playbackLimits.maxConsecutiveFailures) {
        logAtLevel(QStringLiteral("[PLAYQUEUED]:🚦❌\t") + QString::number(playFailures)
                + QStringLiteral(
                    " tracks in a row could not be played. Waiting for the next selection."),
            1);
        return;
    }
    failureRetryTimer().start(playbackLimits.failureRetryDelayMs);
}

void notePlaySuccess() { playFailures = 0; }

void noteUserSelection() { playFailures = 0; }

int consecutivePlayFailures() { return playFailures; }

namespace {

const StartValues startValues { startPending, pauseHeld, advanceBusy, startAfterAdvance,
    advanceWaiters, playFailures };

} // namespace

void resetQueueRunnerForTesting()
{
    startValues.restore();
    failureRetryTimer().stop();
}
