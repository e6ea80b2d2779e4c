// The reads of the media database. Each catches its own errors, logs them and returns
// its result for nothing found.

#include "core/FileUtils.h"
#include "core/Log.h"
#include "library/MediaDatabase.h"
#include "library/MediaDbWorker.h"

namespace {

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Lets getArtistNameById log its id before checking it: an empty optional still gives printable
// text.
QString idText(std::optional<qint64> id)
{
    return id ? QString::number(*id) : QStringLiteral("null");
}

// Every row of a table through its reader; fetchedLine holds %1 for the row count.
template <typename Record>
QList<Record> readAllRows(SqliteConnection *db, const QString &table,
    Record (*reader)(const SqlRow &), const QString &fetchedLine, const QString &errorLine)
{
    if (!db) {
        return {};
    }
    try {
        // Each row becomes its record as it is read (a table of a large library held once as
        // rows and once as records costs twice the memory); the lines stay those of a read
        // of all rows first: the count, then the first row the reader refused.
        QList<Record> records;
        // Holds the first refusal. Later rows are still counted but no longer converted, so the
        // logged count is that of the table: with 500 rows and the third refused, the line says
        // 500, the two records already read are dropped and the result is empty.
        std::optional<QString> refused;
        qsizetype count = 0;
        db->forEachRow(QStringLiteral("SELECT * FROM ") + table, {}, [&](const SqlRow &row) {
            ++count;
            if (refused) {
                return;
            }
            // Caught inside the callback so that a refused row does not end the walk through the
            // table before the count is complete.
            try {
                records.append(reader(row));
            } catch (const std::exception &e) {
                refused = errorText(e);
            }
        });
        logAtLevel(fetchedLine.arg(count), 5);
        if (refused) {
            // errorLine ends with an opening quote, which is closed here and in the catch below; a
            // new caller's text must end the same way.
            logAtLevel(errorLine + *refused + u'"', 1);
            return {};
        }
        return records;
    } catch (const std::exception &e) {
        logAtLevel(errorLine + errorText(e) + u'"', 1);
        return {};
    }
}

} // namespace

// Looks up one whole track row by its normalised path. No connection, no matching row and a failed
// read all give nullopt; only the failed read leaves an error line here.
std::optional<TrackRecord> MediaDatabase::getTrackByFilename(const QString &path)
{
    // Off the worker, the function calls itself there and returns that result from this line, so
    // the code below runs on the worker. The arguments are captured by reference, which holds
    // because now blocks the caller until the job has run.
    MEDIA_DB_ON_WORKER(getTrackByFilename(path))
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return std::nullopt;
    }
    try {
        const SqlRows rows = db->query(QStringLiteral("Tracks"), {}, QStringLiteral("Filename = ?"),
            { normalizePath(path) }, {}, 1);
        if (rows.empty()) {
            return std::nullopt;
        }
        return trackRecordFromRow(rows.front());
    } catch (const std::exception &e) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tgetTrackByFilename(\"") + path
                + QStringLiteral("\") failed:\n") + errorText(e) + u'\n',
            1);
        return std::nullopt;
    }
}

// A narrower getTrackByFilename: it reads eight named columns instead of the whole row, and
// TrackDateAdded as a ninth only when withDateAdded is set. Nothing found and a failed read both
// give nullopt.
std::optional<TrackRecord> MediaDatabase::getKnownTrack(const QString &path, bool withDateAdded)
{
    MEDIA_DB_ON_WORKER(getKnownTrack(path, withDateAdded))
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return std::nullopt;
    }
    try {
        // Asked once a file by every scan: the texts are built once.
        static const QString columns = QStringLiteral(
            "SELECT TrackID, TrackTitle, Filename, ArtistId, AlbumId, MediaTypeId, "
            "TrackDuration, TrackPlayCount");
        // Kept apart from the column list so that the date column can be put between the two; both
        // parts must be initialised before the texts joined from them.
        static const QString fromWhere = QStringLiteral(" FROM Tracks WHERE Filename = ? LIMIT ?");
        static const QString plain = columns + fromWhere;
        static const QString withDate = columns + QStringLiteral(", TrackDateAdded") + fromWhere;
        const SqlRows rows
            = db->rawQuery(withDateAdded ? withDate : plain, { normalizePath(path), qint64(1) });
        if (rows.empty()) {
            return std::nullopt;
        }
        // The same reader serves getAvailableTracks, whose query lists these eight columns in
        // another order, so the reader must not depend on column positions. A column it needs has
        // to be added to both queries.
        TrackRecord track = availableTrackFromRow(rows.front());
        if (withDateAdded) {
            // Read here and not by the shared reader, because the column is in the row only when
            // it was asked for. A null date leaves the field as the reader set it.
            if (const auto added = optionalText(rows.front(), QStringLiteral("TrackDateAdded"))) {
                track.trackDateAdded = parseDateOrNull(*added);
            }
        }
        return track;
    } catch (const std::exception &e) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tgetTrackByFilename(\"") + path
                + QStringLiteral("\") failed:\n") + errorText(e) + u'\n',
            1);
        return std::nullopt;
    }
}

// Gathers the album title, album artist and track artist of one track. The list holds one entry,
// or none when the track is missing or the read fails. The lookups it calls are already on the
// worker, so they run directly, and they catch their own errors: a failed name lookup does not
// empty the list.
QList<TrackInfo> MediaDatabase::getTrackInfoById(qint64 trackId)
{
    MEDIA_DB_ON_WORKER(getTrackInfoById(trackId))
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return {};
    }
    try {
        const SqlRows rows
            = db->query(QStringLiteral("Tracks"), {}, QStringLiteral("TrackID = ?"), { trackId });
        if (rows.empty()) {
            return {};
        }
        const qint64 artistId = requiredInt(rows.front(), QStringLiteral("ArtistId"));
        const qint64 albumId = requiredInt(rows.front(), QStringLiteral("AlbumId"));
        const QString trackArtist = getArtistNameById(artistId);
        const std::optional<AlbumRecord> album = getAlbumById(albumId);
        TrackInfo info;
        // A missing album still gets both album keys, with nullopt as their value, while an artist
        // that is not found gives an empty string. For a track whose album row is gone, AlbumName
        // and AlbumArtistName are nullopt and TrackArtistName is filled as usual.
        info[QStringLiteral("AlbumName")]
            = album ? std::optional<QString>(album->albumTitle) : std::nullopt;
        info[QStringLiteral("AlbumArtistName")] = album
            ? std::optional<QString>(getArtistNameById(album->albumArtistId))
            : std::nullopt;
        info[QStringLiteral("TrackArtistName")] = trackArtist;
        return { info };
    } catch (const std::exception &e) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tProblem retrieving track info for ID: ")
                + QString::number(trackId) + QStringLiteral("\n\t\"") + errorText(e) + u'"',
            1);
        return {};
    }
}

// A missing album and a failed lookup both give nullopt, so getTrackInfoById treats them alike.
std::optional<AlbumRecord> MediaDatabase::getAlbumById(qint64 albumId)
{
    MEDIA_DB_ON_WORKER(getAlbumById(albumId))
    logAtLevel(dbTag + QStringLiteral("\tFind Album for AlbumID: ") + QString::number(albumId), 5);
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return std::nullopt;
    }
    try {
        const SqlRows rows
            = db->query(QStringLiteral("Albums"), {}, QStringLiteral("AlbumID = ?"), { albumId });
        if (rows.empty()) {
            return std::nullopt;
        }
        return albumRecordFromRow(rows.front());
    } catch (const std::exception &e) {
        logAtLevel(dbTag + QStringLiteral("\tERROR\tProblem looking up Album ID:\"")
                + QString::number(albumId) + QStringLiteral("\":\n\t\"") + errorText(e) + u'"',
            2);
        return std::nullopt;
    }
}

// Gives an empty string for a null id, an unknown id, a null ArtistName and a failed read alike,
// so callers can use the result without a check but cannot tell these cases apart.
QString MediaDatabase::getArtistNameById(std::optional<qint64> artistId)
{
    MEDIA_DB_ON_WORKER(getArtistNameById(artistId))
    logAtLevel(dbTag + QStringLiteral("\tFind Artist for ArtistID: ") + idText(artistId), 5);
    SqliteConnection *db = getMediaDb();
    // The id has to be checked before the query, which dereferences it.
    if (!db || !artistId) {
        return {};
    }
    try {
        const SqlRows rows = db->query(
            QStringLiteral("Artists"), {}, QStringLiteral("artistID = ?"), { *artistId });
        if (rows.empty()) {
            return {};
        }
        return optionalText(rows.front(), QStringLiteral("ArtistName")).value_or(QString());
    } catch (const std::exception &e) {
        logAtLevel(dbTag
                + QStringLiteral("❌\tERROR:\tGet Artist by ID has encountered a problem:\n\t\"")
                + errorText(e) + u'"',
            2);
        return {};
    }
}

// Returns -1 for no connection, no match or a failed read; callers must test for it before using
// the value as an id. If several rows carry the name, the first one returned is used, and no order
// is requested; getArtistsByName returns them all.
qint64 MediaDatabase::getArtistIdByName(const QString &name)
{
    MEDIA_DB_ON_WORKER(getArtistIdByName(name))
    logAtLevel(QStringLiteral("[DB]: Find ArtistID for ArtistName: ") + name, 5);
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return -1;
    }
    try {
        const SqlRows rows
            = db->query(QStringLiteral("Artists"), {}, QStringLiteral("ArtistName = ?"), { name });
        if (rows.empty()) {
            return -1;
        }
        return requiredInt(rows.front(), QStringLiteral("ArtistID"));
    } catch (const std::exception &e) {
        logAtLevel(dbTag
                + QStringLiteral("❌\tERROR:\tGet Artist by ID has encountered a problem:\n\t\"")
                + errorText(e) + u'"',
            2);
        return -1;
    }
}

QList<ArtistRecord> MediaDatabase::getArtistsByName(const QString &name)
{
    MEDIA_DB_ON_WORKER(getArtistsByName(name))
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return {};
    }
    try {
        // Filled inside the try, so an exception on a later row discards the records already read:
        // the caller gets every match or an empty list, not a part.
        QList<ArtistRecord> artists;
        for (const SqlRow &row :
            db->query(QStringLiteral("Artists"), {}, QStringLiteral("ArtistName = ?"), { name })) {
            artists.append(artistRecordFromRow(row));
        }
        return artists;
    } catch (const std::exception &e) {
        logAtLevel(dbTag
                + QStringLiteral("❌\tERROR:\tGet Artist by Name has encountered a problem:\n\t\"")
                + errorText(e) + u'"',
            1);
        return {};
    }
}

QList<AlbumRecord> MediaDatabase::getAlbumsByTitleAndArtist(qint64 artistId, const QString &title)
{
    MEDIA_DB_ON_WORKER(getAlbumsByTitleAndArtist(artistId, title))
    logAtLevel(dbTag + QStringLiteral("\tFind Album ID for Album Title: \"") + title
            + QStringLiteral("\" by Artist ID: \"") + QString::number(artistId) + u'"',
        5);
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return {};
    }
    try {
        QList<AlbumRecord> albums;
        // The values are bound in the order of the placeholders, title first, which is the reverse
        // of the function's parameters.
        for (const SqlRow &row : db->query(QStringLiteral("Albums"), {},
                 QStringLiteral("AlbumTitle = ? AND AlbumArtistID = ?"), { title, artistId })) {
            albums.append(albumRecordFromRow(row));
        }
        return albums;
    } catch (const std::exception &e) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tProblem retrieving album ID for \"") + title
                + QStringLiteral("\" by Artist ID \"") + QString::number(artistId)
                + QStringLiteral("\": \"") + errorText(e) + u'"',
            5);
        return {};
    }
}

// An empty list means either that no genre has this name or that the read failed; the log tells
// which.
QList<DBGenres> MediaDatabase::getGenresByName(const QString &name)
{
    MEDIA_DB_ON_WORKER(getGenresByName(name))
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return {};
    }
    try {
        QList<DBGenres> genres;
        for (const SqlRow &row :
            db->query(QStringLiteral("Genres"), {}, QStringLiteral("Name = ?"), { name })) {
            genres.append(DBGenres { requiredInt(row, QStringLiteral("GenreID")),
                optionalText(row, QStringLiteral("Name")) });
        }
        return genres;
    } catch (const std::exception &e) {
        logAtLevel(dbTag
                + QStringLiteral("\t❌ERROR:\tGet Genre By Name has encountered a problem:\n\t\"")
                + errorText(e) + u'"',
            5);
        return {};
    }
}

// All or nothing, through readAllRows: one row the reader refuses empties the list. In
// getAvailableTracks that leaves the artist names unfilled, but the tracks themselves are still
// returned.
QList<ArtistRecord> MediaDatabase::getAllArtists()
{
    MEDIA_DB_ON_WORKER(getAllArtists())
    return readAllRows<ArtistRecord>(getMediaDb(), QStringLiteral("Artists"), artistRecordFromRow,
        dbTag + QStringLiteral("\tFetched Artist information for:\t%1\tartists."),
        dbTag + QStringLiteral("\t❌ERROR:\tGet All Artists has encountered a problem:\n\t\""));
}

QList<AlbumRecord> MediaDatabase::getAllAlbums()
{
    MEDIA_DB_ON_WORKER(getAllAlbums())
    return readAllRows<AlbumRecord>(getMediaDb(), QStringLiteral("Albums"), albumRecordFromRow,
        QStringLiteral("[DB]:\tFetched Album information for:\t%1\talbums."),
        dbTag + QStringLiteral("\t❌ERROR:\tGet All Albums has encountered a problem:\n\t\""));
}

// Loads the available tracks in id order, then fills in artist and album names from two lookup
// tables built in memory, which saves a query per track. All the reads belong to one worker job,
// so no other job's write can fall between them. A single unreadable row is skipped; a failure of
// the query itself gives an empty list.
QList<TrackRecord> MediaDatabase::getAvailableTracks()
{
    MEDIA_DB_ON_WORKER(getAvailableTracks())
    SqliteConnection *db = getMediaDb();
    if (!db) {
        return {};
    }
    // Each row becomes its record as it is read: a library of a hundred thousand titles
    // never exists twice, once as rows and once as records.
    QList<TrackRecord> loaded;
    try {
        // Room for every row at once: grown as rows come, the list would move its records
        // again and again into ever larger blocks of fresh memory.
        static const QString countSql = QStringLiteral("SELECT COUNT(*) FROM Tracks");
        const SqlRows counted = db->rawQuery(countSql);
        // The count only sizes the list, so an unexpected shape or type is passed over and the
        // list simply grows as rows arrive. It covers every stored track, available or not, and
        // can therefore reserve more than is used.
        if (!counted.empty() && counted.front().size() == 1) {
            if (const qint64 *rows = std::get_if<qint64>(&counted.front().at(0).second)) {
                loaded.reserve(qsizetype(*rows));
            }
        }
        static const QString sql = QStringLiteral(
            "SELECT trackID, trackTitle, artistId, albumID, filename, mediaTypeID, trackDuration, "
            "trackPlayCount FROM Tracks WHERE isAvailable = ? ORDER BY trackID");
        db->forEachRow(sql, { qint64(1) }, [&](const SqlRow &row) {
            try {
                loaded.append(availableTrackFromRow(row));
            } catch (const std::exception &e) {
                // One damaged row must not cost the whole library.
                logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tSkipping an unreadable track row: ")
                        + errorText(e),
                    1);
            }
        });
    } catch (const std::exception &e) {
        logAtLevel(dbTag
                + QStringLiteral("❌\tERROR:\tGet Available Tracks has encountered a problem:\n\t\"")
                + errorText(e) + u'"',
            5);
        // Drops the rows read before the failure, so that part of a library is not returned as if
        // it were the whole.
        loaded.clear();
    }
    // With no tracks to name, the artist and album tables need not be read.
    if (loaded.isEmpty()) {
        return {};
    }
    // Shrinking copies the records, so it is done only when the spare room exceeds an eighth of
    // the list. With capacity 1000, 900 tracks leave 100 spare against a limit of 112 and stay as
    // they are; 300 tracks leave 700 against 37 and are squeezed.
    if (loaded.capacity() - loaded.size() > loaded.size() / 8) {
        loaded.squeeze(); // most stored tracks are unavailable: the room is given back
    }
    logAtLevel(dbTag + QStringLiteral("\tFetching all artist data..."), 5);
    QHash<qint64, QString> artistNames;
    for (const ArtistRecord &artist : getAllArtists()) {
        // Artists without an id cannot be looked up and are left out. For a repeated id the first
        // row wins, and a null name is stored as an empty string.
        if (artist.artistId && !artistNames.contains(*artist.artistId)) {
            artistNames.insert(*artist.artistId, artist.artistName.value_or(QString()));
        }
    }
    QHash<qint64, QString> albumTitles;
    for (const AlbumRecord &album : getAllAlbums()) {
        if (!albumTitles.contains(album.albumId)) {
            albumTitles.insert(album.albumId, album.albumTitle);
        }
    }
    for (TrackRecord &track : loaded) {
        // attachTrackNames: only the eight fields the media list reads travel on; a track
        // whose artist or album row is missing keeps its names empty.
        if (track.artistId) {
            if (const auto found = artistNames.constFind(*track.artistId);
                found != artistNames.cend()) {
                track.artistName = *found;
            }
        }
        if (track.albumId) {
            if (const auto found = albumTitles.constFind(*track.albumId);
                found != albumTitles.cend()) {
                track.albumName = *found;
            }
        }
        // The ids served only the two lookups above, so they are cleared after them; the returned
        // records carry names but neither id.
        track.artistId.reset();
        track.albumId.reset();
    }
    return loaded;
}
