#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "library/CombinedMetadata.h"
#include "library/CoverArt.h"
#include "library/MediaRecords.h"

// One media file into one stored media item: its tags (or names from its file name), the
// album's cover in the cache, and its database rows.

// Running number of the files whose metadata was fetched in this run; -1 at start.
extern qint64 scanTrackCounter;

// Everything about one file that can be worked out off the event loop.
struct PreparedTrack
{
    QString path;
    QString baseName;
    qint64 number = 0; // scanTrackCounter for this file
    TrackRecord record;
    QString coverFile;
    std::optional<QByteArray> albumArt;
    LogLines lines;
    // Why the file could not be opened (it vanished, or may not be read); empty when it
    // could. Such a file is not stored, so it never becomes a selectable title.
    QString openError;
    // No metadata source found a stream that plays in the file; it is not stored either.
    bool noStream = false;

    bool isTitle() const { return openError.isEmpty() && !noStream; }
};

// Names from a file name "Album-Disc-Track-Artist-Title", "Artist-Title" or "Title".
struct FileNameNames
{
    QString album; // empty: the default album
    std::optional<qint64> disc;
    std::optional<qint64> track;
    QString artist;
    QString title;
};
FileNameNames namesFromFileName(const QString &baseName, LogLines *lines = nullptr);

QString moveLeadingArticle(const QString &text);
QString joinArtistNames(const QStringList &names, bool moveArticle);
QString joinGenreNames(const CombinedMetadata &tags);

// Reads the tags and derives every name; safe on a worker thread (logs into the result).
// folderArt: the folder-picture searches of the calling thread, shared between its files.
PreparedTrack prepareTrack(QString path, qint64 number, FolderArtCache *folderArt = nullptr);
// One file to prepare: its path and its scanTrackCounter number.
struct TrackToPrepare
{
    QString path;
    qint64 number = 0;
};
// prepareTrack for several files in their order, as one task of a worker.
QList<PreparedTrack> prepareTracks(QList<TrackToPrepare> files);
// On the event loop: writes the deferred log, the display lines, the cover file and the
// database rows, and appends the stored record to mediaList. Never throws. A file that is
// not a title (see PreparedTrack::isTitle) gets a warning that names it and is not stored.
TrackRecord storeTrack(PreparedTrack prepared);
// storeTrack in its three steps, for a scan that lets the database store its files while
// the event loop goes on. First the display lines and the cover file, their lines noted
// after the file's own; false for a file that is not a title (its warning noted, nothing to
// store).
bool presentPreparedTrack(PreparedTrack &prepared);
// presentPreparedTrack in its two halves. keepPreparedTrack: the cover file and the warning
// of a file that is not a title; on the thread that stores the scan's rows (the database
// worker), which alone looks at the cover files during a scan. The picture is dropped once
// it is written or found not needed. showPreparedTrack: the display lines of a title, on the
// event loop.
bool keepPreparedTrack(PreparedTrack &prepared);
void showPreparedTrack(const PreparedTrack &prepared);
// On the database worker: the rows of the file, with the lines their writes log.
struct StoredTrack
{
    std::optional<TrackRecord> stored; // nothing when storing failed
    QString error;
    LogLines lines;
};
StoredTrack storeTrackRows(const TrackRecord &record);
// On the event loop again: writes the file's lines in order and appends the stored record
// to mediaList; the result as storeTrack's (the entry of mediaList, or the prepared record,
// valid until either changes).
const TrackRecord &finishStoredTrack(const PreparedTrack &prepared, StoredTrack rows);
// Both steps for one file.
QCoro::Task<TrackRecord> fetchTrackMetadata(QString path);

// Adds a new file with its artist, album and genre rows, or marks a known one available
// and returns it as stored. Throws std::runtime_error when a row that must exist is missing.
TrackRecord addOrUpdateTrack(TrackRecord record);

// While one is alive (they nest), addOrUpdateTrack remembers the artist, album and genre
// ids it has looked up or added, so a folder of one album costs one lookup per name rather
// than one per track; storeTrack likewise looks at each cover file once. Meant to span
// one scan.
// While a RememberedRowIds is alive, storeTrack shows a file's lines on the display at most
// once a frame, keeping the newest; this shows the kept lines now (the scan calls it before
// it waits for the readers, and when it ends).
void showScanProgress();

class RememberedRowIds
{
public:
    RememberedRowIds();
    ~RememberedRowIds();
    RememberedRowIds(const RememberedRowIds &) = delete;
    RememberedRowIds &operator=(const RememberedRowIds &) = delete;
};

void resetTrackImportForTesting();
