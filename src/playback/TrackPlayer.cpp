/*
 * Starts the queue's current title and turns what the players report into shared state.
 * playQueuedItem stops what plays, waits for the screen, and then publishes the title in
 * nowPlaying and announces its file on a stream; the track player opens the file directly, while
 * the audio controller hears of it through that stream. From then on the two event handlers drive
 * playState, the position and the duration, and call StartPlayIfIdle at the end of a track. Since
 * a stop can come during any wait, a start carries a request number that is compared again before
 * it takes effect. A play is counted at the first playing report, not at the start.
 */
#include "playback/TrackPlayer.h"

#include <exception>
#include <optional>

#include <QFileInfo>
#include <QTimer>

#include "colors/NamedColors.h"
#include "colors/Palette.h"
#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "core/StartupSignals.h"
#include "display/ScreenAreas.h"
#include "library/MediaDatabase.h"
#include "library/MediaExtensions.h"
#include "library/MediaKindFlags.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "playback/AudioController.h"
#include "playback/DisplayWriters.h"
#include "playback/MediaPlayer.h"
#include "playback/Messaging.h"
#include "playback/PlaybackDevices.h"
#include "playback/QueueRunner.h"
#include "playback/SongFolderWait.h"
#include "playback/SoundOutput.h"
#include "settings/Settings.h"

Observable<QueueItem> nowPlaying;
QString currentAudioFile;

namespace {

// The write and its read-back wait on the disk (a sync each): they run on the database's
// worker, and only their log lines come back to the event loop.
void countPlayInDatabase(const QString &file)
{
    // The path is captured as a copy, because the lambda can run after this function has returned.
    MediaDatabase::later([file] { return mediaDatabase().incrementPlayCount(file); });
}

} // namespace

std::function<void(const QString &file)> playCountWriter = countPlayInDatabase;

namespace {

const QString playQueuedTag = QStringLiteral("[PLAYQUEUED]:🚦\t");
bool trackPlayerSubscribed = false;
// Number of the current play request. Code that waits keeps a copy and compares it afterwards: a
// different number means that a stop came in between.
quint64 playRequest = 0;
// The file of the item that plays now until its play is counted.
std::optional<QString> uncountedPlay;
// Kept for comparing addresses in connectAudioController; nothing is called through it.
AudioController *connectedController = nullptr;
Subscription audioSubscription;
Subscription audioOutputSubscription;

QString quotedValue(const QString &text) { return QStringLiteral("\t\"") + text + u'"'; }

// The change is made on a copy, which is then set as a whole, so a change to one field still goes
// through nowPlaying.set. The function runs before this returns, so callers may capture their
// locals by reference.
void updateNowPlaying(const std::function<void(QueueItem &)> &change)
{
    QueueItem item = nowPlaying.value();
    change(item);
    nowPlaying.set(std::move(item));
}

// Cuts off the part below a millisecond: 1234.9 ms gives 1234. The item's duration is a plain
// number of milliseconds, while its position stays a PlayerTimeSpan.
double wholeMilliseconds(PlayerTimeSpan span)
{
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
}

void showOpenError(const QString &error)
{
    showSnackbar(errorNotice(QChar(Glyphs::error), QStringLiteral("Error opening media:"))
                     .titleLook(Palette::amber, 24)
                     .line2(u'"' + error + u'"', Palette::cyan, 18)
                     .within(primaryArea.value())
                     .slides(500, 3000, 1500));
}

QCoro::Task<> waitForVisualizer()
{
    if (visualizerReady().isCompleted()) {
        co_return;
    }
    // The visualizer view completes this after its first frame; a view that never comes
    // up must not hold the queue for ever.
    CompletionSignal done;
    // The timer and the signal live in the coroutine's frame, so they last through the wait, and
    // both connections go away with them when it ends.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &done, &CompletionSignal::complete);
    QObject::connect(
        &visualizerReady(), &CompletionSignal::completed, &done, &CompletionSignal::complete);
    limit.start(playbackLimits.visualizerWaitMs);
    auto ready = done.wait();
    co_await ready;
    // The timer and the visualizer end the wait through the same signal, so the visualizer is
    // asked again to tell which it was.
    if (!visualizerReady().isCompleted()) {
        logAtLevel(playQueuedTag + QStringLiteral("⚠️ The visualizer is not ready after ")
                + QString::number(playbackLimits.visualizerWaitMs)
                + QStringLiteral(" ms. Playing on."),
            2);
    }
}

// What a track that fails to play leaves behind: nothing plays, nothing was heard, and
// the queue moves on.
void trackFailed()
{
    uncountedPlay.reset();
    playState.set(PlayState::nothingPlaying);
    notePlayFailure();
}

// A title counts as played once it is heard: when its player first reports that it
// plays, into a working output. A title that fails, or plays where no output works, is
// not counted.
void countPlayWhenHeard(bool soundOutputMissing)
{
    // Empty from the second playing report of a title on, for example when it resumes after a
    // pause, so one start is counted at most once.
    if (!uncountedPlay) {
        return;
    }
    const QString file = *uncountedPlay;
    // Emptied before the output is looked at: a title that began without sound is not counted
    // later either, even if the output comes back while it plays.
    uncountedPlay.reset();
    if (soundOutputMissing) {
        logAtLevel(
            playQueuedTag + QStringLiteral(" Not counted, nothing can be heard: \"") + file + u'"',
            2);
        return;
    }
    logAtLevel(playQueuedTag + QStringLiteral(" Play counted: \"") + file + u'"', 3);
    playCountWriter(file);
}

// A player's own report that it plays or pauses: the pause lamp and text follow at once,
// not only with the next position.
void playerStateChanged()
{
    // Both event handlers set playState before they call this, so the pause display follows the
    // new state.
    if (!isPlayerIdle()) {
        followSongPause();
    }
}

} // namespace

void showNowPlayingNotice()
{
    const QueueItem &item = nowPlaying.value();
    const QString cover = item.coverArtPath.value_or(QString()).trimmed();
    // A path that is blank, names a folder or leads to a file of 0 bytes counts as no cover. The
    // notice then gets the missing-image glyph in place of the picture.
    const bool hasCover
        = !cover.isEmpty() && QFileInfo(cover).isFile() && QFileInfo(cover).size() > 0;
    if (!hasCover) {
        logAtLevel(QStringLiteral("BuildImage:\tImage file not found: ") + cover, 5);
    }
    showSnackbar(NoticeBuilder(
        QColor(0, 0, 0, 128), hasCover ? QChar() : QChar(Glyphs::missingImage), item.title)
                     .picture(hasCover ? cover : QString(), 110)
                     .titleLook(namedColorToColor(overlayFontColor1), 34)
                     .line2(item.artist, namedColorToColor(overlayFontColor2), 20)
                     .line3(item.album, namedColorToColor(overlayFontColor3), 16)
                     .slides(2000, 5000, 3000));
}

BroadcastStream<AudioFileStart> &currentAudioFileStarts()
{
    // Kept to the very end of the process: the audio controller, itself a static, stops
    // listening to it while the statics are destroyed at exit.
    static auto *stream = new BroadcastStream<AudioFileStart>;
    return *stream;
}

quint64 currentPlayRequest() { return playRequest; }

// Makes older starts out of date: a playQueuedItem that is still waiting, or a file announcement
// not yet delivered, holds a lower number and gives up when it compares.
void beginPlayRequest()
{
    ++playRequest;
    // A title stopped before it was heard is not counted.
    uncountedPlay.reset();
}

// The order matters: stop, take the request number, wait, compare the number, and only then
// publish and open. If this start took request 7 and a stop during the wait made it 8, the
// comparison fails and the title is left alone.
QCoro::Task<> playQueuedItem()
{
    logAtLevel(playQueuedTag + QStringLiteral(" Queue Position ") + QString::number(queuePosition)
            + QStringLiteral(" / ") + QString::number(playQueue.size()),
        3);
    // A negative position is taken as the first title, and the corrected queue is published before
    // the empty check below.
    if (queuePosition < 0) {
        queuePosition = 0;
        publishPlayQueue();
    }
    // A position equal to the size is past the end: with 3 titles, 0 to 2 can play and 3 leaves
    // here.
    if (playQueue.isEmpty() || queuePosition >= playQueue.size()) {
        logAtLevel(playQueuedTag + QStringLiteral(" Nothing to queue. Exiting."), 3);
        co_return;
    }
    // Position and item are copied, since the queue can change during the waits below. A reference
    // into it might then point to another title or to none.
    const int position = queuePosition;
    const QueueItem item = playQueue.at(position);
    logAtLevel(playQueuedTag + QStringLiteral(" Loading: \"") + item.filename + u'"', 3);
    auto stop = stopPlayback();
    co_await stop;
    // Read after the stop, because the stop itself begins a new request. A number taken before it
    // would already be out of date at the comparison below.
    const quint64 request = currentPlayRequest();
    if (pauseHeld) {
        playState.set(PlayState::paused); // the title starts paused
    }
    if (!mainUiReady().isCompleted()) {
        auto ui = mainUiReady().wait();
        co_await ui;
    }
    if (visualizerEnabled) {
        auto visualizer = waitForVisualizer();
        co_await visualizer;
    }
    // Compared after the last wait and before anything is published, so a start given up here
    // leaves nowPlaying and currentAudioFile as they were.
    if (request != currentPlayRequest()) {
        logAtLevel(
            playQueuedTag + QStringLiteral(" Stopped before it started: \"") + item.filename + u'"',
            3);
        co_return;
    }
    if (skipWaiting()) {
        logAtLevel(
            playQueuedTag + QStringLiteral(" Skipped before it started: \"") + item.filename + u'"',
            3);
        co_return;
    }

    const QString file = item.filename;
    if (!QFileInfo(file).isFile()) {
        // A missing folder is told apart from a single missing file. The title is handed to
        // waitForSongFolder with its queue position and is not noted as a failure, while a file
        // missing from a folder that is there ends in trackFailed.
        if (const std::optional<QString> folder = missingSongFolder(file)) {
            waitForSongFolder(position, *folder);
            co_return;
        }
        // Deleted or moved while it waited in the queue.
        logAtLevel(
            playQueuedTag + QStringLiteral("❌ File not found, skipped:\t\"") + file + u'"', 1);
        trackFailed();
        co_return;
    }
    // Comes before the choice of player below, which reads isVideoMedia.
    GetMediaType(file);
    // The copy starts at position 0 and normal speed, whatever the queue's item holds; the item in
    // the queue is not changed. Its duration stays until a player reports one.
    QueueItem playing = item;
    playing.position = PlayerTimeSpan(0);
    playing.playbackRate = 1.0;
    nowPlaying.set(playing);
    currentAudioFile = file;
    // Sent after nowPlaying is set, so a listener that asks for the playback rate gets this
    // title's. Videos are announced too, and the request number goes along because delivery comes
    // later.
    currentAudioFileStarts().add(AudioFileStart { file, request });

    try {
        // Audio with the visualizer on opens nothing here: the announcement above is its start. A
        // video goes to the track player whether the visualizer is on or off.
        if (isVideoMedia.value() || !visualizerEnabled) {
            if (PlayerControl *player = playbackDevices.trackPlayer) {
                // Passed on before the file opens, so that it does not begin at the speed of the
                // title before.
                player->setRate(nowPlaying.value().playbackRate);
                player->open(file);
                if (pauseHeld) {
                    player->pause(); // held before the file loads, so none of it is heard
                }
            }
        }
        ShowPlayer();
        showNowPlayingNotice();
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        logAtLevel(playQueuedTag + QStringLiteral("❌ Error opening media:\t") + text, 1);
        showOpenError(text);
    }
    // The item counts as started from here, so a selection or an end-of-track request
    // arriving before the player reports cannot start a second advance past it.
    if (pauseHeld) {
        playState.set(PlayState::paused);
    } else if (isPlayerIdle()) {
        // Only an idle state is replaced; one that has already moved on is kept.
        playState.set(PlayState::transitioning);
    }
    resetRunTimeLine(position);
    // From here the first playing report counts this file. An error or the next stop empties it
    // again.
    uncountedPlay = file;
}

void ShowPlayer()
{
    logAtLevel(QStringLiteral("[ShowPlayer]:\tMedia type: ")
            + (isVideoMedia.value() ? QStringLiteral("VIDEO") : QStringLiteral("AUDIO"))
            + QStringLiteral("\nVisualizer Enabled: ")
            + (enableVisualisation ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral("\nWidget Visible: ")
            + (mediaDisplayVisible.value() ? QStringLiteral("true") : QStringLiteral("false"))
            + QStringLiteral("\nMedia opacity:\t") + QString::number(mediaOpacity.value())
            + QStringLiteral(" User value:(") + QString::number(visualisationTransparency / 100)
            + QStringLiteral(")."),
        5);
    if (isPlayerIdle()) {
        logAtLevel(QStringLiteral("[ShowPlayer]:\t Player is idle."), 5);
        return;
    }
    mediaDisplayVisible.set(enableVisualisation);
}

QCoro::Task<> subscribeTrackPlayerEvents(MediaPlayer *player)
{
    // Without a player the flag stays unset, so a later call with one still connects. A second
    // connection would handle the same event twice, the end of a track included.
    if (!player || trackPlayerSubscribed) {
        co_return;
    }
    trackPlayerSubscribed = true;
    // Dividing by 100.0 keeps the fraction: 75 becomes 0.75.
    mediaOpacity.set(visualisationTransparency / 100.0);
    // The player is also the context of both connections, so they end when it is destroyed.
    QObject::connect(player, &MediaPlayer::playerEvent, player, [](const PlayerEvent &event) {
        startDetached(handleTrackPlayerEvent(event), QStringLiteral("The track player event"));
    });
    QObject::connect(player, &MediaPlayer::outputLostChanged, player,
        [](bool lost) { reportSoundOutputLost(lost); });
}

// Takes the event by value: the handler is a coroutine started without waiting, and a reference
// could outlive the signal's argument once it suspends.
QCoro::Task<> handleTrackPlayerEvent(PlayerEvent event)
{
    switch (event.type) {
    case PlayerEventType::position:
        updateNowPlaying([&](QueueItem &item) { item.position = event.span(); });
        updatePlayPositionDisplay();
        break;
    case PlayerEventType::playlist:
        logAtLevel(QStringLiteral("VIDEOPLAY:\tPlaylist:") + quotedValue(event.text()), 5);
        break;
    case PlayerEventType::subtitle:
        logAtLevel(QStringLiteral("VIDEOPLAY:\tsubtitle:") + quotedValue(event.text()), 5);
        break;
    case PlayerEventType::playing:
        // One event type carries both changes here: true means playing, false means paused.
        if (event.flag()) {
            playState.set(PlayState::playing);
            notePlaySuccess();
            const PlayerControl *player = playbackDevices.trackPlayer;
            // Without a track player the output does not count as missing, so the play is counted.
            countPlayWhenHeard(player && player->soundOutputMissing());
            logAtLevel(QStringLiteral("VIDEOPLAY:\tPlayer is playing."), 5);
        } else {
            playState.set(PlayState::paused);
            logAtLevel(QStringLiteral("VIDEOPLAY:\tPlayer is paused."), 5);
        }
        playerStateChanged();
        break;
    case PlayerEventType::completed: {
        logAtLevel(QStringLiteral("VIDEOPLAY:\tEnd of playback reached."), 3);
        // The state is already endTrack, and the position back at 0, when StartPlayIfIdle is
        // called below.
        playState.set(PlayState::endTrack);
        updateNowPlaying([](QueueItem &item) { item.position = PlayerTimeSpan(0); });
        updatePlayPositionDisplay();
        if (!isVideoMedia.value() && visualizerEnabled) {
            break; // that file belongs to the audio controller
        }
        logAtLevel(QStringLiteral("VIDEOPLAY:\tQueueing next track."), 3);
        auto start = StartPlayIfIdle();
        co_await start;
        break;
    }
    case PlayerEventType::duration: {
        const double ms = wholeMilliseconds(event.span());
        updateNowPlaying([ms](QueueItem &item) { item.duration = ms; });
        logAtLevel(QStringLiteral("VIDEOPLAY:\tDuration:") + quotedValue(event.text()), 5);
        break;
    }
    case PlayerEventType::volume:
        logAtLevel(QStringLiteral("VIDEOPLAY:\tVolume:") + quotedValue(event.text()), 5);
        break;
    case PlayerEventType::pitch:
        logAtLevel(QStringLiteral("VIDEOPLAY:\tPitch:") + quotedValue(event.text()), 5);
        break;
    case PlayerEventType::rate:
        logAtLevel(QStringLiteral("VIDEOPLAY:\tRate:") + quotedValue(event.text()), 5);
        break;
    case PlayerEventType::error:
        playState.set(PlayState::nothingPlaying);
        logAtLevel(QStringLiteral("VIDEOPLAY:\tERROR:") + quotedValue(event.text()), 2);
        logAtLevel(playQueuedTag + QStringLiteral("❌ Error opening media:\t") + event.text(), 1);
        showOpenError(event.text());
        // Also empties uncountedPlay, so a playing report that still comes in is not counted for
        // the failed file.
        trackFailed();
        break;
    case PlayerEventType::buffer:
        if (!pauseHeld) { // a title that starts paused stays paused while it opens
            playState.set(PlayState::transitioning);
        }
        break;
    default:
        break;
    }
}

// The counterpart of handleTrackPlayerEvent for the audio controller. Here playing and paused are
// two event types, and buffering has a play state of its own. Volume, rate, playlist, subtitle and
// stopped are logged and leave the play state alone.
QCoro::Task<> handleAudioEvent(PlayerEventType type, AudioPlayerEvent event)
{
    const QString tag = QStringLiteral("Audio Controller:\t");
    switch (type) {
    case PlayerEventType::position:
        updateNowPlaying([&](QueueItem &item) { item.position = event.position; });
        updatePlayPositionDisplay();
        break;
    case PlayerEventType::playlist:
        logAtLevel(tag + QStringLiteral("Playlist:") + quotedValue(event.toString()), 4);
        break;
    case PlayerEventType::subtitle:
        logAtLevel(tag + QStringLiteral("subtitle:") + quotedValue(event.toString()), 4);
        break;
    case PlayerEventType::playing: {
        playState.set(PlayState::playing);
        notePlaySuccess();
        const AudioController *audio = playbackDevices.audio;
        countPlayWhenHeard(audio && audio->soundOutputMissing());
        playerStateChanged();
        break;
    }
    case PlayerEventType::paused:
        playState.set(PlayState::paused);
        logAtLevel(tag + QStringLiteral("Player is paused."), 4);
        playerStateChanged();
        break;
    case PlayerEventType::stopped:
        logAtLevel(
            tag + QStringLiteral("Stopped:") + quotedValue(playerEventTypeName(event.kind)), 4);
        break;
    case PlayerEventType::completed: {
        logAtLevel(tag + QStringLiteral("End of playback reached."), 2);
        playState.set(PlayState::endTrack);
        updateNowPlaying([](QueueItem &item) { item.duration = 0.0; });
        updatePlayPositionDisplay();
        // Guards the advance: if the current title is a video when the controller reports an end,
        // the next title is not started from here.
        if (isAudioMedia.value()) {
            logAtLevel(tag + QStringLiteral("Queueing next track."), 2);
            auto start = StartPlayIfIdle();
            co_await start;
        }
        break;
    }
    case PlayerEventType::duration: {
        const double ms = wholeMilliseconds(event.duration);
        updateNowPlaying([ms](QueueItem &item) { item.duration = ms; });
        logAtLevel(tag + QStringLiteral("Duration:\t") + formatDuration(event.duration), 5);
        break;
    }
    case PlayerEventType::volume:
        logAtLevel(tag + QStringLiteral("Volume:") + quotedValue(QString::number(event.volume)), 4);
        break;
    case PlayerEventType::rate:
        logAtLevel(tag + QStringLiteral("Rate:") + quotedValue(QString::number(event.rate)), 4);
        break;
    case PlayerEventType::buffering:
        // While a pause is held, buffering must not replace the paused state, or a title that
        // should start paused would look as if it were starting.
        if (!pauseHeld) {
            playState.set(PlayState::scanBuffering);
        }
        break;
    case PlayerEventType::error:
        playState.set(PlayState::nothingPlaying);
        logAtLevel(tag + QStringLiteral("ERROR:") + quotedValue(event.toString())
                + (event.error.isEmpty() ? QString() : u'\t' + event.error),
            1);
        // The notice shows the detailed error text if there is one, otherwise the event's own
        // text; the log line above carries both.
        showOpenError(event.error.isEmpty() ? event.toString() : event.error);
        trackFailed();
        break;
    case PlayerEventType::buffer:
        if (!pauseHeld) {
            playState.set(PlayState::transitioning);
        }
        logAtLevel(tag + QStringLiteral("Buffer:") + quotedValue(event.toString()), 4);
        break;
    case PlayerEventType::idle:
        // Idle is not a failure: the state changes, but the queue is not told to note one.
        playState.set(PlayState::nothingPlaying);
        break;
    default:
        break;
    }
}

// May be called again: the inputs are set at each call, while the subscriptions are made once per
// controller. A different controller takes over both subscriptions.
void connectAudioController(AudioController &controller)
{
    AudioControllerInputs inputs;
    // The inputs are functions, not values, so the controller reads the setting, the rate or the
    // held pause as it is at the moment it asks.
    inputs.visualizerEnabled = [] { return visualizerEnabled; };
    inputs.isAudioMedia = [] { return isAudioMedia.value(); };
    inputs.playbackRate = [] { return nowPlaying.value().playbackRate; };
    inputs.pauseHeld = [] { return pauseHeld; };
    inputs.listenToAudioFile = [](std::function<void(QString)> listener) {
        // Wraps the listener so that outdated starts never reach it: a start sent with request 7
        // is dropped if the current request is 8 on delivery. The listener gets just the path.
        return currentAudioFileStarts().subscribe(
            [listener = std::move(listener)](const AudioFileStart &start) {
                // The notice comes a turn of the event loop after the start: a stop may
                // have come between.
                if (start.request != currentPlayRequest()) {
                    logAtLevel(playQueuedTag + QStringLiteral(" Stopped before it loaded: \"")
                            + start.file + u'"',
                        3);
                    return;
                }
                listener(start.file);
            });
    };
    controller.setInputs(std::move(inputs));
    if (connectedController == &controller) {
        return;
    }
    connectedController = &controller;
    // The controller's events reach the engine through this one subscription.
    audioSubscription = controller.events().subscribe([](const AudioPlayerEvent &event) {
        // The handler receives its own copy of the event, since it may still be waiting for the
        // next title's start after this callback has returned.
        startDetached(
            handleAudioEvent(event.kind, event), QStringLiteral("The audio controller event"));
    });
    audioOutputSubscription = controller.outputChanges().subscribe(
        [](const bool &lost) { reportSoundOutputLost(lost); });
}

namespace {

// Has to stand below the variables it lists: statics in one source file are initialised from top
// to bottom, so they hold their start values when this is built.
const StartValues startValues { playCountWriter, uncountedPlay, nowPlaying, currentAudioFile,
    playRequest };

} // namespace

void resetTrackPlayerForTesting()
{
    startValues.restore();
    audioSubscription.reset();
    audioOutputSubscription.reset();
    // Forgotten so that the next connectAudioController subscribes again, even for a controller at
    // the same address. The track player's connections are not undone here, and
    // trackPlayerSubscribed stays as it is.
    connectedController = nullptr;
}
