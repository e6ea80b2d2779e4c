#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/Observable.h"
#include "library/MediaDatabase.h"
#include "playback/PlayerControl.h"

// The play queue: selections checked against the capacity, credit and duplicate rules,
// appended as queue items, and walked through by the queue runner.

// One entry of the play queue, and the record of the track now playing.
struct QueueItem
{
    int trackIndex = -1; // index into mediaList of the chosen title
    QString filename;
    QString title; // the four texts read "null" when the library has no value
    QString artist;
    QString album;
    std::optional<QString> coverArtPath;
    std::optional<double> duration; // milliseconds
    std::optional<PlayerTimeSpan> position; // set on nowPlaying by the player events
    double playbackRate = 1.0;

    bool operator==(const QueueItem &) const = default;
};

enum class TrackSelectionStatus {
    success,
    queueFull,
    insufficientCredit,
    duplicate,
    queueError,
    invalidSelection,
};
QString trackSelectionStatusName(TrackSelectionStatus status); // "TrackSelectionStatus.success"

// Everything queued since start-up; played items stay, queuePosition walks through it.
extern QList<QueueItem> playQueue;
// Index in the play queue of the current item; -1 before the first item plays.
extern int queuePosition;
// Rises by one with every accepted selection; the queue is full when it is maxQueueSize
// ahead of queuePosition.
extern int lastQueuedPosition;
// Credits left. Shown with freePlayCreditBonus added.
extern Observable<int> creditCount;
// Rises with every change of playQueue or queuePosition: the screen's cue to read them.
extern Observable<quint64> playQueueRevision;
void publishPlayQueue();

// Where a selection comes from: a radio pick is played by the advance that asked for it.
// A radio repeat is the pick radio falls back on when every random pick lay inside the
// duplicate window; it is exempt from the duplicate rule only.
enum class SelectionOrigin { user, radio, radioRepeat };

QCoro::Task<TrackSelectionStatus> ValidateSelection(
    std::optional<int> index, SelectionOrigin origin = SelectionOrigin::user);
// Appends the title without any rule check; true when the item was appended.
QCoro::Task<bool> AddTrackToPlayQueue(int n);
// The album's cover-art cache file, or nothing when the database knows no album for it.
QCoro::Task<std::optional<QString>> coverArtPathForTrack(qint64 trackId);
bool isDuplicateTrack(int n);
QCoro::Task<> clearQueue(); // BTN_CLEARQUEUE

// How coverArtPathForTrack reads a track's album; the tests put a slow reader here.
using TrackInfoReader = std::function<QCoro::Task<QList<TrackInfo>>(qint64 trackId)>;
extern TrackInfoReader trackInfoReader;

void resetPlayQueueForTesting();
