// The writes of the media database. Each catches and logs its own statement errors and
// returns its error value; inside a write batch they share the batch's transaction.

#include "core/Log.h"
#include "library/MediaDatabase.h"
#include "library/MediaDbWorker.h"
#include "library/ScanTimestamp.h"

namespace {

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// What SqliteConnection::insert does, for the fixed text of an INSERT: the new row's id, or
// 0 when the conflict rule left the table unchanged. A scan adds an album for most of its
// files: the statement is one text, run again, rather than one put together for every row.
qint64 insertedId(SqliteConnection &db, const QString &sql, const SqlArgs &args)
{
    // The change count has to be tested first: an ignored INSERT leaves SQLite's last row id as it
    // was. If a new artist got id 41 and the next insert is ignored, lastInsertRowId would still
    // say 41, while this returns 0.
    return db.execute(sql, args) == 0 ? 0 : db.lastInsertRowId();
}

// For a known Filename only the stamp and the availability change; title, play count, date added
// and the other stored values stay. The conflict clause needs a unique constraint or index on
// Filename. The 17 placeholders are bound by position in insertTrack, so columns and arguments
// must change together.
const QString upsertTrack = QStringLiteral(
    "INSERT INTO Tracks (TrackTitle, Filename, TrackDuration, AlbumID, ArtistID, GenreID, "
    "TrackNumber, TrackReleaseYear, MediaTypeID, MediaFiletype, PartOfSet, SetSize, "
    "TrackPlayCount, IsAvailable, TrackDateAdded, TrackLastUpdated, TrackChecksum) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT (Filename) DO UPDATE SET TrackLastUpdated = excluded.TrackLastUpdated, "
    "IsAvailable = excluded.IsAvailable");

} // namespace

// Adds a track or, if its filename is already stored, marks it available again. Nothing is
// returned, so a failure shows only in the log and through noteFailedWrite.
void MediaDatabase::insertTrack(const TrackRecord &track)
{
    MEDIA_DB_ON_WORKER(insertTrack(track))
    if (!mediaDbHandle) {
        return;
    }
    // Each write here calls noteWrite before its statement and noteFailedWrite from its catch; a
    // new write needs the same pair.
    noteWrite();
    // Taken once, so a new row gets the same text as its date added and its last update.
    const QString stamp = scanTimestampText();
    try {
        mediaDbHandle->execute(upsertTrack,
            { sqlValue(track.trackTitle), sqlValue(track.filename), sqlValue(track.trackDuration),
                sqlValue(track.albumId), sqlValue(track.artistId), sqlValue(track.genreId),
                sqlValue(track.trackNumber), sqlValue(track.trackReleaseYear),
                sqlValue(track.mediaTypeId), sqlValue(track.mediaFiletype),
                sqlValue(track.partOfSet), sqlValue(track.setSize), sqlValue(track.trackPlayCount),
                qint64(1), stamp, stamp, sqlValue(track.trackChecksum) });
    } catch (const std::exception &e) {
        noteFailedWrite();
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tProblem adding media item:\t\"")
                + track.filename.value_or(QString()) + QStringLiteral("\":\n\"") + errorText(e)
                + u'"',
            1);
    }
}

// Returns the number of rows changed, 0 when there is no connection or no such filename, and -1
// when the statement fails. The path is compared as passed, so it must already have the stored
// form.
int MediaDatabase::setTrackAvailable(const QString &path)
{
    MEDIA_DB_ON_WORKER(setTrackAvailable(path))
    if (!mediaDbHandle) {
        return 0;
    }
    noteWrite();
    try {
        // Run once a known file by every scan: the text is built once.
        static const QString sql = QStringLiteral(
            "UPDATE Tracks SET TrackLastUpdated = ?, IsAvailable = ? WHERE Filename = ?");
        // The stamp matters as much as the flag: markUnavailableTracks later clears every track
        // whose stamp differs from the one it is given.
        const int rows = mediaDbHandle->execute(sql, { scanTimestampText(), qint64(1), path });
        if (rows == 0) {
            logMessage(dbTag + QStringLiteral("\tNo track found with the specified filename."));
            return 0;
        }
        logMessage(dbTag + QStringLiteral("\tTrack updated successfully. Rows affected: ")
            + QString::number(rows));
        return rows;
    } catch (const std::exception &e) {
        noteFailedWrite();
        logMessage(dbTag + QStringLiteral("❌\tSetIsAvailable Update failed: ") + errorText(e));
        return -1;
    }
}

// Returns the new id, 0 when the insert was ignored, or -1 without a connection or on failure.
// Neither 0 nor -1 may be used as an artist id; after a 0 the existing row has to be looked up by
// name.
qint64 MediaDatabase::insertArtist(const QString &name)
{
    MEDIA_DB_ON_WORKER(insertArtist(name))
    if (!mediaDbHandle) {
        return -1;
    }
    noteWrite();
    try {
        return insertedId(*mediaDbHandle,
            QStringLiteral("INSERT OR IGNORE INTO Artists (ArtistName) VALUES (?)"), { name });
    } catch (const std::exception &e) {
        noteFailedWrite();
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tInsert artist failed: ") + errorText(e), 1);
        return -1;
    }
}

// Has three outcomes: the new id, nullopt when there is no connection or the insert was ignored,
// and -1 when the statement threw. A result that holds a value must therefore still be checked for
// -1.
std::optional<qint64> MediaDatabase::insertAlbum(const QString &title, qint64 albumArtistId)
{
    MEDIA_DB_ON_WORKER(insertAlbum(title, albumArtistId))
    if (!mediaDbHandle) {
        return std::nullopt;
    }
    noteWrite();
    try {
        const qint64 id = insertedId(*mediaDbHandle,
            QStringLiteral(
                "INSERT OR IGNORE INTO Albums (AlbumTitle, AlbumArtistID) VALUES (?, ?)"),
            { title, albumArtistId });
        if (id == 0) {
            logAtLevel(
                dbTag + QStringLiteral("⚠️\tWARNING: Album already exists or insert failed."),
                5);
            return std::nullopt;
        }
        logAtLevel(dbTag + QStringLiteral("\tAlbum #%1 inserted into database.").arg(id), 5);
        return id;
    } catch (const std::exception &e) {
        noteFailedWrite();
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tInsert Album failed: ") + errorText(e), 1);
        return -1;
    }
}

void MediaDatabase::insertGenre(const std::optional<QString> &name)
{
    MEDIA_DB_ON_WORKER(insertGenre(name))
    if (!mediaDbHandle || !name) {
        return;
    }
    noteWrite();
    try {
        mediaDbHandle->execute(
            QStringLiteral("INSERT OR IGNORE INTO Genres (Name) VALUES (?);"), { *name });
    } catch (const std::exception &) {
        // The import goes on without the genre; its lookup afterwards finds nothing.
        noteFailedWrite();
    }
}

// Clears the availability of every track the scan did not stamp, so it must run after the scan's
// own writes and with that scan's timestamp. If the scan's stamp is B, a row still carrying A
// becomes unavailable and a row carrying B is left alone.
int MediaDatabase::markUnavailableTracks(Clock::TimePoint timestamp)
{
    MEDIA_DB_ON_WORKER(markUnavailableTracks(timestamp))
    const QString stamp = Clock::formatLocalTimestamp(timestamp);
    if (!getMediaDb()) {
        return -1;
    }
    noteWrite();
    try {
        // Stamps are compared as text for inequality, not for age, so the format must match the
        // one written by the scan exactly. A row with a null stamp is not touched, since != with
        // null is not true in SQL. Tracks that are already unavailable match again and are counted
        // too.
        const int rows = mediaDbHandle->update(QStringLiteral("Tracks"),
            { { QStringLiteral("IsAvailable"), qint64(0) } },
            QStringLiteral("TrackLastUpdated != ?"), { stamp });
        if (rows == 0) {
            logAtLevel(dbTag
                    + QStringLiteral("⚠️\tWARNING: No Availability of tracks update has "
                                     "been performed."),
                4);
            return 0;
        }
        logAtLevel(dbTag
                + QStringLiteral("\tAvailability of tracks updated successfully. Tracks "
                                 "affected: ")
                + QString::number(rows),
            4);
        return rows;
    } catch (const std::exception &e) {
        noteFailedWrite();
        logAtLevel(
            dbTag + QStringLiteral("❌\tERROR:\tSetIsAvailable Update failed: ") + errorText(e), 1);
        return -1;
    }
}

// Adds one play and returns the new count. A nullopt does not prove that the count is unchanged:
// the update may have succeeded before reading it back failed, so a blind retry could count a play
// twice.
std::optional<qint64> MediaDatabase::incrementPlayCount(const QString &path)
{
    MEDIA_DB_ON_WORKER(incrementPlayCount(path))
    if (!getMediaDb()) {
        return std::nullopt;
    }
    noteWrite();
    try {
        SqliteConnection &db = *mediaDbHandle;
        // The addition happens inside the statement, so no count read earlier can overwrite a
        // newer one.
        const int changed = db.execute(
            QStringLiteral(
                "UPDATE Tracks SET TrackPlayCount = TrackPlayCount + 1 WHERE Filename = ?"),
            { path });
        if (changed == 0) {
            logAtLevel(dbTag + QStringLiteral("\tPlaycount not updated for:\t\"") + path
                    + QStringLiteral("\". This might mean the filename does not exist."),
                3);
            return std::nullopt;
        }
        logAtLevel(dbTag + QStringLiteral("\tSuccessfully updated play count for:\t\"") + path
                + QStringLiteral("\"."),
            4);
        const SqlRows rows = db.query(QStringLiteral("Tracks"),
            { QStringLiteral("TrackPlayCount") }, QStringLiteral("Filename = ?"), { path });
        if (rows.empty()) {
            logAtLevel(dbTag
                    + QStringLiteral("❌\tERROR:\tFailed to retrieve updated play count for:\t\"")
                    + path + QStringLiteral("\"."),
                1);
            return std::nullopt;
        }
        const qint64 count = requiredInt(rows.front(), QStringLiteral("TrackPlayCount"));
        logAtLevel(dbTag + QStringLiteral("\tUpdated play count for:\t\"") + path
                + QStringLiteral("\" = %1.").arg(count),
            5);
        return count;
    } catch (const std::exception &e) {
        noteFailedWrite();
        logAtLevel(dbTag + QStringLiteral("\t❌ERROR:\tFailed to update PlayCount for:\t\"") + path
                + QStringLiteral("\"\n\tError message:\t\"") + errorText(e) + u'"',
            1);
        return std::nullopt;
    }
}

// Stamps many tracks in one statement, as setTrackAvailable does for one. Returns the rows
// changed, which is less than the list's size when ids are unknown or repeated, 0 for an empty
// list and -1 without a connection or on failure.
int MediaDatabase::confirmTracksAvailable(const QList<qint64> &trackIds)
{
    MEDIA_DB_ON_WORKER(confirmTracksAvailable(trackIds))
    if (!mediaDbHandle) {
        return -1;
    }
    if (trackIds.isEmpty()) {
        return 0;
    }
    noteWrite();
    QByteArray ids;
    // Room for seven digits and a comma per id, plus the brackets; longer ids only make the array
    // grow.
    ids.reserve(trackIds.size() * 8 + 2);
    ids.append('[');
    for (const qint64 id : trackIds) {
        // A size above 1 means an id already follows the bracket, so ids 4, 17 and 23 become
        // [4,17,23] with no leading comma.
        if (ids.size() > 1) {
            ids.append(',');
        }
        ids.append(QByteArray::number(id));
    }
    ids.append(']');
    try {
        // json_each turns the one bound text into rows, so the statement stays the same for any
        // number of ids and does not meet SQLite's limit on bound parameters.
        return mediaDbHandle->execute(
            QStringLiteral("UPDATE Tracks SET TrackLastUpdated = ?, IsAvailable = 1 WHERE TrackID "
                           "IN (SELECT value FROM json_each(?))"),
            { scanTimestampText(), QString::fromLatin1(ids) });
    } catch (const std::exception &e) {
        noteFailedWrite();
        logAtLevel(
            dbTag + QStringLiteral("❌\tERROR:\tSetIsAvailable Update failed: ") + errorText(e), 1);
        return -1;
    }
}
