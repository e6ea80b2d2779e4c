/*
 * Takes a selection from the chosen index to an entry in playQueue. ValidateSelection runs the
 * checks, holds a place and a credit in reserved, and awaits AddTrackToPlayQueue, which looks up
 * the cover art and appends the item; then it counts the entry, charges the credit and may start
 * playback. Because that look-up suspends, several selections can be under way at once, and the
 * checks therefore count reserved along with the real totals. Played entries are not removed here:
 * queuePosition marks the current one and what follows it is still to come. Code that changes
 * playQueue must call publishPlayQueue afterwards.
 */
#include "playback/PlayQueue.h"

#include <algorithm>
#include <array>
#include <vector>

#include <qcoro/qcorofuture.h>

#include "core/Log.h"
#include "core/StartValues.h"
#include "library/CoverArt.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "playback/DisplayWriters.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/QueueRunner.h"
#include "playback/SoundEffects.h"
#include "settings/Settings.h"

QList<QueueItem> playQueue;
// Index of the current entry, -1 before the first. With 5 entries and position 2, entries 3 and 4
// still wait.
int queuePosition = -1;
// Index of the last entry counted as queued. ValidateSelection raises it after a successful add,
// and clearQueue sets it back to queuePosition.
int lastQueuedPosition = -1;
Observable<int> creditCount(0);
Observable<quint64> playQueueRevision(0);

namespace {

QCoro::Task<QList<TrackInfo>> readTrackInfoFromDatabase(qint64 trackId)
{
    // The id is captured by value, so the query does not depend on this coroutine's frame.
    QFuture<QList<TrackInfo>> read
        = MediaDatabase::later([trackId] { return mediaDatabase().getTrackInfoById(trackId); });
    co_return co_await read;
}

// Places and credits promised to selections still being checked: the checks count them,
// so two selections in flight cannot both take the last place or the last credit.
struct Reservations
{
    int places = 0;
    int credits = 0;
    std::vector<int> indexes; // titles being queued, for the duplicate rule
};
Reservations reserved;

// A missing value becomes the word null, as the text fields of a queue item are filled with plain
// strings.
QString textOf(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

// Takes back what a selection reserved, however it ends.
class Reservation
{
public:
    Reservation(int index, bool takesCredit)
        : m_index(index)
        , m_credit(takesCredit)
    {
        ++reserved.places;
        // Uses the choice stored at construction, as the destructor does, so the same amount is
        // given back even if free play is switched in between.
        reserved.credits += m_credit ? 1 : 0;
        reserved.indexes.push_back(index);
    }
    ~Reservation()
    {
        --reserved.places;
        reserved.credits -= m_credit ? 1 : 0;
        std::erase(reserved.indexes, m_index);
    }
    // A copy would give back the same place and credit a second time.
    Reservation(const Reservation &) = delete;
    Reservation &operator=(const Reservation &) = delete;
    bool takesCredit() const { return m_credit; }

private:
    int m_index;
    bool m_credit;
};

} // namespace

// A variable, so that another reader can take the database's place; coverArtPathForTrack calls
// whatever is set.
TrackInfoReader trackInfoReader = readTrackInfoFromDatabase;

QString trackSelectionStatusName(TrackSelectionStatus status)
{
    // The status value is the index, so the names must stand in the order of the enum; a value
    // past the end makes at() throw std::out_of_range.
    static const std::array<const char *, 6> names = {
        "success",
        "queueFull",
        "insufficientCredit",
        "duplicate",
        "queueError",
        "invalidSelection",
    };
    return QStringLiteral("TrackSelectionStatus.")
        + QString::fromLatin1(names.at(static_cast<size_t>(status)));
}

// The list cannot report its own changes, so observers watch this number, which goes up by one at
// each call.
void publishPlayQueue() { playQueueRevision.set(playQueueRevision.value() + 1); }

// The first check that fails decides the status, so a full queue is reported ahead of a missing
// credit. Nothing may suspend between these checks and the Reservation: a second selection could
// otherwise pass on the same last place or credit.
QCoro::Task<TrackSelectionStatus> ValidateSelection(
    std::optional<int> index, SelectionOrigin origin)
{
    logAtLevel(QStringLiteral("ValidateSelection:\tItem selected for queuing:\t ")
            + (index ? QString::number(*index) : QStringLiteral("null")),
        3);
    if (!index || *index < 0 || *index > trackCount) {
        logAtLevel(QStringLiteral("ValidateSelection:\tInvalid item selected."), 3);
        co_return TrackSelectionStatus::invalidSelection;
    }
    // Counts the waiting entries and the promised places. With lastQueuedPosition 4, queuePosition
    // 2 and one place reserved, 4 + 1 - 2 = 3, which is refused when maxQueueSize is 3.
    if (lastQueuedPosition + reserved.places - queuePosition >= maxQueueSize) {
        raiseMsgQueueFull();
        logAtLevel(QStringLiteral("ValidateSelection:\tQueue is at capacity."), 2);
        co_return TrackSelectionStatus::queueFull;
    }
    // One credit already promised to another selection leaves 1 - 1 = 0, so this one is refused
    // although creditCount still shows 1.
    if (!freePlay && creditCount.value() - reserved.credits <= 0) {
        raiseMsgNoCredits();
        logAtLevel(QStringLiteral("ValidateSelection:\tInsufficient credits."), 2);
        co_return TrackSelectionStatus::insufficientCredit;
    }
    if (origin != SelectionOrigin::radioRepeat && isDuplicateTrack(*index)) {
        logAtLevel(QStringLiteral("ValidateSelection:\tDuplicate track detected."), 2);
        if (origin == SelectionOrigin::user) {
            // Radio's own refused picks are its business; a player is told why the code vanished.
            showDuplicateSelectionMessage();
        }
        co_return TrackSelectionStatus::duplicate;
    }

    bool takesCredit = false;
    {
        // The place and the credit are held from here until the item is in the queue.
        const Reservation reservation(*index, !freePlay);
        takesCredit = reservation.takesCredit();
        auto add = AddTrackToPlayQueue(*index);
        if (!co_await add) {
            logAtLevel(QStringLiteral("ValidateSelection:❌\tError queuing track."), 1);
            co_return TrackSelectionStatus::queueError;
        }
    }
    // The reservation has just ended, and the place now counts here instead: places falls from 1
    // to 0 as the position goes from 4 to 5. Nothing suspends between the two or before the charge
    // below, so no other selection sees the place or credit as free.
    lastQueuedPosition += 1;
    updateQueueDisplay();
    // Charges by what was reserved, since freePlay may have changed during the await.
    if (takesCredit) {
        creditCount.set(creditCount.value() - 1);
        updateCreditDisplay();
        logAtLevel(QStringLiteral("ValidateSelection:\tCredits updated. Remaining: ")
                + QString::number(creditCount.value()),
            3);
    }
    if (origin == SelectionOrigin::user) {
        noteUserSelection();
        const PlayState state = playState.value();
        const bool nothingPlays = queuePosition == -1 || state == PlayState::stopped
            || state == PlayState::ready || state == PlayState::nothingPlaying;
        if (state == PlayState::paused) {
            // Also with a track paused: the selection waits, and the user is reminded.
            raiseMsgSongPause();
            // The second test matters when queuePosition is -1 although something is playing:
            // nothingPlays is then true, yet playback must not be started over it.
            logAtLevel(QStringLiteral("ValidateSelection:\tPlayback is paused."), 3);
        } else if (nothingPlays && state != PlayState::playing) {
            auto start = startPlaybackForSelection();
            co_await start;
        }
    }
    co_return TrackSelectionStatus::success;
}

QCoro::Task<bool> AddTrackToPlayQueue(int n)
{
    if (n < 0 || n > trackCount - 1) {
        co_return false;
    }
    logAtLevel(QStringLiteral("[ADDTRACK]:🚥\tSearching database for track."), 4);
    // Guards against a trackCount larger than the loaded list, and against an empty record; an id
    // or a filename alone is enough to be queued.
    if (n >= mediaList.size() || (mediaList.at(n).trackId == 0 && !mediaList.at(n).filename)) {
        logAtLevel(QStringLiteral("[ADDTRACK]:🚥❌\tERROR.\tUnable to add track:\t\"")
                + QString::number(n) + QStringLiteral("\" to queue."),
            1);
        co_return false;
    }
    // A copy: the list may be replaced while the cover-art path is looked up.
    const TrackRecord entry = mediaList.at(n);
    auto cover = coverArtPathForTrack(entry.trackId);
    const std::optional<QString> coverArtPath = co_await cover;

    QueueItem item;
    item.trackIndex = n;
    item.filename = textOf(entry.filename);
    item.title = textOf(entry.trackTitle);
    item.artist = textOf(entry.artistName);
    item.album = textOf(entry.albumName);
    item.coverArtPath = coverArtPath;
    item.duration = entry.trackDuration;
    item.playbackRate = 1.0;
    logAtLevel(4, [&] {
        return QStringLiteral("[ADDTRACK]:🚥\tAdding track to queue:\t\"") + item.title + u'"';
    });
    // Appended after the await, so two selections under way enter in the order their look-ups
    // finish. lastQueuedPosition is left to the caller.
    playQueue.append(std::move(item));
    publishPlayQueue();
    co_return true;
}

// Gives no path when the track has no row or no album name; a missing album artist is passed on as
// an empty string. Only the first row is read.
QCoro::Task<std::optional<QString>> coverArtPathForTrack(qint64 trackId)
{
    auto read = trackInfoReader(trackId);
    const QList<TrackInfo> rows = co_await read;
    if (rows.isEmpty()) {
        co_return std::nullopt;
    }
    const std::optional<QString> album = rows.front().value(QStringLiteral("AlbumName"));
    if (!album) {
        co_return std::nullopt;
    }
    const std::optional<QString> albumArtist
        = rows.front().value(QStringLiteral("AlbumArtistName"));
    co_return coverArtCacheFile(albumArtist.value_or(QString()), *album);
}

bool isDuplicateTrack(int n)
{
    logAtLevel(QStringLiteral("[DUPECHECK]:\tDuplicate Track check."), 3);
    // A library smaller than the look-back would soon run out of titles to choose, so repeats are
    // allowed. This changes the settings themselves, and later calls see it too.
    if (trackCount < maxBackCheck) {
        allowStaleDupes = false;
        allowDuplicatesInQueue = true;
    }
    if (allowDuplicatesInQueue) {
        return false;
    }
    logAtLevel(QStringLiteral("[DUPECHECK]: Duplicate Tracks prohibited."), 3);

    int start = 0;
    bool lookAtQueue = true;
    if (allowStaleDupes) {
        logAtLevel(QStringLiteral("[DUPECHECK]:\tStale Duplicate Tracks allowed."), 4);
        // The search starts at the current entry, so titles already played may return while the
        // current and the waiting ones may not.
        start = queuePosition;
        lookAtQueue = queuePosition != -1;
    } else {
        logAtLevel(QStringLiteral("[DUPECHECK]:\tStale Duplicate Tracks prohibited."), 3);
        // With queuePosition 12 and maxBackCheck 10 the search starts at entry 2; up to position
        // 10 it starts at 0. In both cases it runs to the end of the queue, waiting entries
        // included.
        if (queuePosition > maxBackCheck) {
            start = queuePosition - maxBackCheck;
            logAtLevel(QStringLiteral("[DUPECHECK]:\tChecking through the last\t")
                    + QString::number(maxBackCheck)
                    + QStringLiteral("\t tracks (starting from track\t") + QString::number(start),
                4);
        }
    }

    bool found = false;
    if (lookAtQueue) {
        for (int i = qMax(0, start); i < playQueue.size(); ++i) {
            if (playQueue.at(i).trackIndex == n) {
                found = true;
                break;
            }
        }
    }
    // A title still being queued by another selection counts as queued.
    found = found
        || std::find(reserved.indexes.begin(), reserved.indexes.end(), n) != reserved.indexes.end();
    if (found) {
        logAtLevel(QStringLiteral("[DUPECHECK]:\tDuplicate Track found."), 1);
        raiseMsgDupSong();
    }
    logAtLevel(4, [&] {
        return QStringLiteral("[DUPECHECK]: Duplicate Track check complete: ")
            + (found ? QStringLiteral("true") : QStringLiteral("false"));
    });
    return found;
}

QCoro::Task<> clearQueue()
{
    // Plays the sound of whatever message or action is current, so the caller has to set
    // currentMessageName first.
    startDetachedSound(currentMessageName);
    logAtLevel(QStringLiteral("CLEARQUEUE: Nuking \"coming up\" queue."), 2);
    // Includes the current entry: 5 entries at position 2 give 3. The loop below starts at pass 1
    // and so removes 2, leaving entries 0 to 2 and the current track in place.
    const int count = int(playQueue.size()) - queuePosition;
    if (count <= 0) {
        logAtLevel(QStringLiteral("CLEARQUEUE: Nothing queued. Ignoring."), 4);
        co_return;
    }
    logAtLevel(4, [&] {
        return QStringLiteral("CLEARQUEUE: Currently queued: ") + QString::number(count)
            + QStringLiteral(". Removing from queue.");
    });
    for (int pass = 1; pass < count; ++pass) {
        if (playQueue.isEmpty()) {
            logAtLevel(1, [&] {
                return QStringLiteral("CLEARQUEUE: ERROR: Removing queued item ")
                    + QString::number(pass)
                    + QStringLiteral(" from queue:/n\"the queue is empty\".");
            });
            continue;
        }
        playQueue.removeLast();
    }
    // Without this the removed entries would still fill places in the capacity check of
    // ValidateSelection.
    lastQueuedPosition = queuePosition;
    logAtLevel(4, [&] {
        return QStringLiteral("CLEARQUEUE: Cleared queued tracks down to current position (")
            + QString::number(queuePosition) + QStringLiteral(").");
    });
    publishPlayQueue();
    updateQueueDisplay();
    // Switches the lamp alone; a raise would replace currentMessageName and tell the listeners.
    setIconState(QStringLiteral("MSG_QUEUE"), false);
}

namespace {

// Lists reserved as well, so the counts of promised places and credits also return to their start.
const StartValues startValues { playQueue, queuePosition, lastQueuedPosition, creditCount,
    playQueueRevision, reserved, trackInfoReader };

} // namespace

void resetPlayQueueForTesting() { startValues.restore(); }
