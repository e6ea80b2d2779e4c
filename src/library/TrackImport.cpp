#include "library/TrackImport.h"

#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "core/FileUtils.h"
#include "core/FolderEntries.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "library/CoverArt.h"
#include "library/MediaDatabase.h"
#include "library/MediaExtensions.h"
#include "library/MediaList.h"
#include "library/MetadataSources.h"
#include "models/DisplayLines.h"
#include "settings/Settings.h"

qint64 scanTrackCounter = -1;

namespace {

const QString metaTag = QStringLiteral("[METADATA]:🏷️");

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The artist, album and genre ids found or added while RememberedRowIds is alive. Rows
// of these tables are never deleted, so an id once found stays right for the scan.
struct RowIdMemo
{
    int depth = 0;
    quint64 epoch = 0; // of the database's row ids (MediaDatabase::rowIdEpoch)
    QHash<QString, qint64> artists;
    QHash<std::pair<qint64, QString>, qint64> albums;
    QHash<QString, qint64> genres;
    // Set once every album row was read into albums: a known track's album that is not
    // there is not in the database either (a track's album is often filed under another
    // artist id than the track's, and then each such lookup would find nothing).
    bool allAlbumsLoaded = false;
    // Whether each cover file of the scan exists. Only the scan writes cover files, and
    // after each write attempt the file is looked at again.
    QHash<QString, bool> coverExists;
    // The names in the folder of the cover files when the scan first asked for one, and the
    // names it has written since: a name among neither has no file there, so a new album's
    // cover needs no look of its own. Not used where the folder cannot be listed, nor where
    // it finds a name whatever its case (told by the first name there that has a letter).
    struct CoverFolder
    {
        QString path;
        QSet<QString> names;
        bool usable = false;
        bool caseChecked = false;
    };
    std::optional<CoverFolder> coverFolder;

    void clearCovers()
    {
        coverExists.clear();
        coverFolder.reset();
    }

    void clear()
    {
        epoch = 0;
        artists.clear();
        albums.clear();
        genres.clear();
        allAlbumsLoaded = false;
    }
};

RowIdMemo &rowIdMemo()
{
    static RowIdMemo memo;
    return memo;
}

// Whether lookups may be answered from the memo. At level 5 every lookup writes its own
// trace line, so then each one goes to the database as before.
bool useRowIdMemo(MediaDatabase &db)
{
    RowIdMemo &memo = rowIdMemo();
    if (memo.depth == 0 || debugLevel >= 5) {
        return false;
    }
    if (!db.getMediaDb()) {
        return false;
    }
    if (db.rowIdEpoch() != memo.epoch) {
        memo.clear();
        memo.epoch = db.rowIdEpoch();
    }
    return true;
}

// The memo is asked afresh for every id: a write that failed or a batch that was rolled
// back between two lookups of one track empties it. An id found by a lookup during which
// that happened is not remembered.
template <typename Key, typename Lookup>
std::optional<qint64> rememberedId(
    MediaDatabase &db, QHash<Key, qint64> RowIdMemo::*table, const Key &key, const Lookup &lookup)
{
    RowIdMemo &memo = rowIdMemo();
    const bool remember = useRowIdMemo(db);
    if (remember) {
        if (const auto found = (memo.*table).constFind(key); found != (memo.*table).cend()) {
            return *found;
        }
    }
    const quint64 epoch = db.rowIdEpoch();
    const std::optional<qint64> id = lookup();
    if (remember && id && db.rowIdEpoch() == epoch) {
        (memo.*table).insert(key, *id);
    }
    return id;
}

// What a row is called: in the log line when it is added, and in the error when it is
// still missing after that.
struct RowKind
{
    QString logName;
    const char *errorName;
};

// The id of the row of the key: remembered, found by the lookup, or, when there is none
// yet, added by insert and found again. Throws when the row is still missing.
template <typename Key, typename Lookup, typename Insert>
qint64 findOrInsertRow(MediaDatabase &db, QHash<Key, qint64> RowIdMemo::*table, const Key &key,
    const QString &name, const RowKind &kind, const Lookup &lookup, const Insert &insert)
{
    return *rememberedId(db, table, key, [&]() -> std::optional<qint64> {
        std::optional<qint64> id = lookup();
        if (!id) {
            logAtLevel(5, [&] {
                return dbTag + QStringLiteral("\t") + kind.logName + QStringLiteral(" \"") + name
                    + QStringLiteral("\" not found in database. Adding.");
            });
            insert();
            id = lookup();
        }
        if (!id) {
            throw std::runtime_error(
                std::string("no ") + kind.errorName + " row for " + name.toStdString());
        }
        return id;
    });
}

// The id of the first album of the title by the artist.
std::optional<qint64> firstAlbumId(MediaDatabase &db, qint64 artistId, const QString &title)
{
    const QList<AlbumRecord> albums = db.getAlbumsByTitleAndArtist(artistId, title);
    return albums.isEmpty() ? std::nullopt : std::optional<qint64>(albums.first().albumId);
}

QString swappedCase(const QString &name)
{
    QString swapped = name;
    for (QChar &c : swapped) {
        c = c.isUpper() ? c.toLower() : c.toUpper();
    }
    return swapped;
}

// Whether a file of another case than the name is found by the name: then the folder's
// listing cannot tell which names are there. Asked of a name that is there.
bool findsOtherCase(const RowIdMemo::CoverFolder &folder, const QString &name)
{
    const QString other = swappedCase(name);
    struct stat info
    {
    };
    return other != name && !folder.names.contains(other)
        && ::stat(QFile::encodeName(folder.path + u'/' + other).constData(), &info) == 0;
}

RowIdMemo::CoverFolder listCoverFolder(const QString &path)
{
    RowIdMemo::CoverFolder folder;
    folder.path = path;
    const int dir = openFolder(QFile::encodeName(path).constData());
    if (dir < 0) {
        return folder;
    }
    const bool listed = forEachFolderEntry(dir,
        [&](const char *name, unsigned char) { folder.names.insert(QFile::decodeName(name)); });
    ::close(dir);
    if (!listed) {
        return folder;
    }
    folder.usable = true;
    for (const QString &name : std::as_const(folder.names)) {
        if (swappedCase(name) != name) {
            folder.caseChecked = true;
            folder.usable = !findsOtherCase(folder, name);
            break;
        }
    }
    return folder;
}

// Whether the cover file may exist: false when the folder's listing tells it does not.
bool coverFileMayExist(const QString &path)
{
    RowIdMemo &memo = rowIdMemo();
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) {
        return true;
    }
    if (!memo.coverFolder || memo.coverFolder->path != QStringView(path).left(slash)) {
        memo.coverFolder = listCoverFolder(path.left(slash));
    }
    return !memo.coverFolder->usable || memo.coverFolder->names.contains(path.mid(slash + 1));
}

// Whether the cover file exists; asked once a file of a scan, answered from the listing of
// the folder or from the memo for the files of an album after the first.
bool coverFileExists(const QString &path)
{
    RowIdMemo &memo = rowIdMemo();
    if (memo.depth == 0) {
        return hasCoverArtFile(path);
    }
    if (const auto found = memo.coverExists.constFind(path); found != memo.coverExists.cend()) {
        return *found;
    }
    if (!coverFileMayExist(path)) {
        return false;
    }
    const bool exists = hasCoverArtFile(path);
    memo.coverExists.insert(path, exists);
    return exists;
}

// After an attempt to write the cover file: it is looked at again when next asked.
void coverFileWritten(const QString &path, bool written)
{
    RowIdMemo &memo = rowIdMemo();
    memo.coverExists.remove(path);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (!memo.coverFolder || slash < 0 || memo.coverFolder->path != path.left(slash)) {
        return;
    }
    const QString name = path.mid(slash + 1);
    memo.coverFolder->names.insert(name);
    if (written && !memo.coverFolder->caseChecked && swappedCase(name) != name) {
        memo.coverFolder->caseChecked = true;
        memo.coverFolder->usable = !findsOtherCase(*memo.coverFolder, name);
    }
}

// The progress lines of the display during a scan. The screen paints at most once a frame
// and each new text is drawn anew, so a scan storing hundreds of files a frame shows the
// newest file's lines once a frame. Above level 4 every write logs its own line, so then
// each is written at once.
struct ScanProgressLines
{
    QElapsedTimer sinceShown;
    std::optional<QList<std::optional<QString>>> pending;
};

ScanProgressLines &scanProgressLines()
{
    static ScanProgressLines lines;
    return lines;
}

constexpr qint64 frameMs = 16;

void showTrackLines(QList<std::optional<QString>> texts)
{
    ScanProgressLines &progress = scanProgressLines();
    if (rowIdMemo().depth == 0 || debugLevel >= 5) {
        showScanProgress();
        updateDisplayLines(1, 2, texts);
        return;
    }
    if (progress.sinceShown.isValid() && progress.sinceShown.elapsed() < frameMs) {
        progress.pending = std::move(texts);
        return;
    }
    progress.pending.reset();
    updateDisplayLines(1, 2, texts);
    progress.sinceShown.start();
}

// Reads every album row into the memo, the lowest id first as the lookup by title and
// artist finds it. A failed read leaves the memo to the lookups, silently as they are.
void loadAllAlbums(MediaDatabase &db)
{
    RowIdMemo &memo = rowIdMemo();
    if (memo.allAlbumsLoaded || !useRowIdMemo(db)) {
        return;
    }
    const quint64 epoch = db.rowIdEpoch();
    QHash<std::pair<qint64, QString>, qint64> albums;
    try {
        static const QString sql = QStringLiteral(
            "SELECT AlbumID, AlbumTitle, AlbumArtistID FROM Albums ORDER BY AlbumID");
        for (const SqlRow &row : db.getMediaDb()->rawQuery(sql)) {
            const std::optional<qint64> artistId
                = optionalInt(row, QStringLiteral("AlbumArtistID"));
            const std::pair<qint64, QString> key(
                artistId.value_or(0), requiredText(row, QStringLiteral("AlbumTitle")));
            if (artistId && !albums.contains(key)) {
                albums.insert(key, requiredInt(row, QStringLiteral("AlbumID")));
            }
        }
    } catch (const std::exception &) {
        return;
    }
    if (db.rowIdEpoch() == epoch) {
        // The lowest id of a title and artist wins, as in the lookup; ids found before stay.
        for (auto it = memo.albums.cbegin(); it != memo.albums.cend(); ++it) {
            albums.insert(it.key(), it.value());
        }
        memo.albums = std::move(albums);
        memo.allAlbumsLoaded = true;
    }
}

// Why the file cannot be opened for reading, or nothing when it can. Every file of a scan is
// asked, so the plain system calls answer first; only a file they refuse (or a folder, which
// they open) goes through QFile, for the reason in its words.
QString openErrorOf(const QString &path)
{
    if (const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        struct stat info
        {
        };
        const bool folder = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
        ::close(fd);
        if (!folder) {
            return QString();
        }
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

void note(LogLines *lines, int level, const QString &text)
{
    if (lines) {
        lines->append({ level, text });
    }
}

} // namespace

FileNameNames namesFromFileName(const QString &baseName, LogLines *lines)
{
    FileNameNames names;
    const QStringList parts = baseName.split(u'-');
    if (parts.size() == 5) {
        note(lines, 5, metaTag + QStringLiteral("\tTrack filename is \"Split5\" format."));
        names.album = parts[0].trimmed();
        note(
            lines, 5, metaTag + QStringLiteral("\tFrom file:\tAlbum Name:\t") + names.album + u'.');
        names.disc = wholeNumber(parts[1]);
        note(lines, 5,
            names.disc ? metaTag + QStringLiteral("\tFrom file:\tDisc Number:\t")
                    + QString::number(*names.disc) + u'.'
                       : metaTag + QStringLiteral("❌\tERROR:\tFrom file:\tNo Disc Number."));
        names.track = wholeNumber(parts[2]);
        if (!names.track) {
            note(lines, 5, metaTag + QStringLiteral("❌\tERROR:\tFrom file:\t No Track Number."));
        }
    }
    if (parts.size() >= 2) {
        names.artist = parts[parts.size() - 2].trimmed();
        if (names.artist.isEmpty()) {
            names.artist = defaultArtist;
        }
        names.title = parts.last().trimmed();
        if (names.title.isEmpty()
            || names.title.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
            names.title = QStringLiteral("Unnamed Track");
        }
    } else {
        names.title = parts.first().trimmed();
        note(lines, 5,
            metaTag + QStringLiteral("\tFilename used as Track Title:\t\"") + names.title + u'"'
                + u'.');
    }
    // A 0 read from the name means "not given".
    if (names.disc == 0) {
        names.disc.reset();
    }
    if (names.track == 0) {
        names.track.reset();
    }
    return names;
}

QString moveLeadingArticle(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.left(4).toLower() == u"the ") {
        return trimmed.mid(4).trimmed() + QStringLiteral(", The");
    }
    return trimmed;
}

QString joinArtistNames(const QStringList &names, bool moveArticle)
{
    QStringList joined;
    for (const QString &name : names) {
        joined.append(moveArticle ? moveLeadingArticle(name) : name.trimmed());
    }
    return joined.join(QStringLiteral(" / "));
}

QString joinGenreNames(const CombinedMetadata &tags)
{
    return tags.genres ? tags.genres->join(QStringLiteral(", ")) : QString();
}

PreparedTrack prepareTrack(QString path, qint64 number, FolderArtCache *folderArt)
{
    PreparedTrack p;
    p.path = normalizePath(path);
    p.number = number;
    p.baseName = QFileInfo(p.path).completeBaseName();
    LogLines &lines = p.lines;
    noteLogLine(lines, 4, [&] {
        return metaTag + QStringLiteral("\tFetching metadata for Track# ") + QString::number(number)
            + QStringLiteral(" from file: \"") + p.path + u'"';
    });
    // Listed is not the same as there: a file may vanish or be locked away before its turn.
    // A file a source read from is there and may be read; only another one is asked, and
    // then the read's own lines give way to the reason.
    const qsizetype linesBeforeRead = lines.size();
    MediaFileMetadata read;
    if (useID3) {
        read = readMediaFileMetadataNow(p.path, lines);
    }
    if (!read.record) {
        p.openError = openErrorOf(p.path);
        if (!p.openError.isEmpty()) {
            lines.resize(linesBeforeRead);
            return p;
        }
    }
    if (read.noStream) {
        p.noStream = true;
        return p;
    }
    const std::optional<CombinedMetadata> &tags = read.record;
    QString title;
    QStringList artists;
    QString albumArtist;
    QString album = defaultAlbum;
    std::optional<qint64> disc;
    std::optional<qint64> track;
    std::optional<qint64> year;
    QString genre;
    const double duration = tags && tags->duration ? *tags->duration : 10.0;
    if (!tags || isMetadataEmpty(*tags)) {
        if (useID3) {
            lines.append({ 2,
                metaTag + QStringLiteral("⚠️\tWARNNG: Unable to fetch metadata from file: \"")
                    + p.path + QStringLiteral("\" (Track ") + QString::number(number) + u')' });
        }
        const FileNameNames names = namesFromFileName(p.baseName, &lines);
        title = names.title;
        const QString artist = names.artist.isEmpty() ? defaultArtist : names.artist;
        artists = { artist };
        albumArtist = artist;
        if (!names.album.isEmpty()) {
            album = names.album;
        }
        disc = names.disc;
        track = names.track;
        year = 0;
    } else {
        // An empty title names nothing: the file's name does, as for a file without tags.
        title = tags->title && !tags->title->trimmed().isEmpty() ? *tags->title : p.baseName;
        if (tags->artist && !tags->artist->isEmpty()) {
            artists = tags->artist->split(u',');
        } else if (tags->trackArtistNames) {
            artists = *tags->trackArtistNames; // the media retriever's list of names
        } else {
            artists = { defaultArtist };
        }
        // Without one, the album belongs to the track's artist (below): two artists' albums
        // of one title are two albums, each with its own cover.
        albumArtist = tags->albumArtist ? tags->albumArtist->trimmed() : QString();
        if (tags->album) {
            album = tags->album->trimmed();
        }
        disc = tags->discNumber;
        track = tags->trackNumber;
        year = tags->year;
        genre = joinGenreNames(*tags);
    }
    QString artistText = joinArtistNames(artists, ignoreLeadingArticleArtist);
    if (ignoreLeadingArticleAlbum) {
        album = moveLeadingArticle(album);
    }
    // The stored album artist, so the cover is named the way the play queue will look for it.
    if (albumArtist.isEmpty()) {
        albumArtist = artistText;
    }
    if (artistText.isEmpty()) {
        artistText = albumArtist;
    }
    if (albumArtist.isEmpty()) {
        albumArtist = artistText = defaultArtist;
    }

    p.coverFile = coverArtCacheFile(albumArtist, album);
    if (tags && tags->albumArt) {
        p.albumArt = tags->albumArt;
    } else if (useID3
        // Below level 4 a folder known to hold no picture gives nothing to note whether the
        // cover exists or not: the cover's file need not be looked at for it.
        && (debugLevel >= 4 || !folderKnownWithoutPicture(p.path, folderArt))
        && !hasCoverArtFile(p.coverFile)) {
        p.albumArt = findFolderCoverArt(p.path, lines, folderArt); // also for a file without tags
    }

    TrackRecord &r = p.record;
    r.trackId = number;
    r.trackTitle = title;
    r.filename = p.path;
    r.trackNumber = track;
    r.partOfSet = disc;
    r.trackDuration = duration;
    r.trackReleaseYear = year;
    r.trackChecksum = QString();
    r.artistName = artistText;
    r.albumArtistName = albumArtist;
    r.albumName = album;
    r.genreName = genre;
    return p;
}

QList<PreparedTrack> prepareTracks(QList<TrackToPrepare> files)
{
    FolderArtCache folderArt;
    QList<PreparedTrack> prepared;
    prepared.reserve(files.size());
    for (const TrackToPrepare &file : std::as_const(files)) {
        prepared.append(prepareTrack(file.path, file.number, &folderArt));
    }
    return prepared;
}

TrackRecord addOrUpdateTrack(TrackRecord record)
{
    MediaDatabase &db = mediaDatabase();
    const QString path = normalizePath(record.filename.value_or(QString()));
    // Texts of level 5 are built only when that level is logged: this runs for every file.
    logAtLevel(5, [&] { return dbTag + QStringLiteral("\tSearching database for track."); });
    const std::optional<TrackRecord> known = db.getKnownTrack(path, debugLevel >= 5);
    if (known) {
        TrackRecord stored = *known;
        logAtLevel(5, [&] {
            return dbTag + QStringLiteral("\tTrack \"") + stored.filename.value_or(QString())
                + QStringLiteral("\" already exists, was added to database:\t")
                + (stored.trackDateAdded ? stored.trackDateAdded->toString(Qt::ISODateWithMs)
                                         : QStringLiteral("null"))
                + QStringLiteral(" .\tUpdating date, setting to available.");
        });
        const int changed = db.setTrackAvailable(path);
        const QString artistName = record.artistName.value_or(QString());
        stored.artistId
            = rememberedId(db, &RowIdMemo::artists, artistName, [&]() -> std::optional<qint64> {
                  const qint64 id = db.getArtistIdByName(artistName);
                  return id >= 0 ? std::optional<qint64>(id) : std::nullopt;
              }).value_or(-1);
        const std::pair<qint64, QString> albumKey(
            *stored.artistId, record.albumName.value_or(QString()));
        loadAllAlbums(db);
        if (useRowIdMemo(db) && rowIdMemo().allAlbumsLoaded) {
            if (const auto found = rowIdMemo().albums.constFind(albumKey);
                found != rowIdMemo().albums.cend()) {
                stored.albumId = *found;
            }
        } else if (const auto albumId = rememberedId(db, &RowIdMemo::albums, albumKey,
                       [&] { return firstAlbumId(db, albumKey.first, albumKey.second); })) {
            stored.albumId = albumId;
        }
        if (changed > 0) {
            logAtLevel(4, [&] {
                return dbTag + QStringLiteral("\tUpdated Track: ")
                    + stored.filename.value_or(QString());
            });
        } else {
            logAtLevel(dbTag + QStringLiteral("⚠️\tWARNING:\tAttempt to update Track: \"")
                    + stored.filename.value_or(QString()) + QStringLiteral("\" failed."),
                2);
        }
        return stored;
    }

    record.filename = path;
    logAtLevel(5, [&] {
        return dbTag + QStringLiteral("\tMedia Not found in database. Adding item:\t\"") + path
            + u'"';
    });
    QString albumArtist = record.albumArtistName.value_or(QString());
    QString artist = record.artistName.value_or(QString());
    if (albumArtist.isEmpty()) {
        albumArtist = artist;
    }
    if (artist.isEmpty()) {
        artist = albumArtist;
    }
    if (albumArtist.isEmpty()) {
        albumArtist = artist = defaultArtist;
    }
    record.albumArtistName = albumArtist;
    record.artistName = artist;

    const auto artistRows = [&](const QString &name, const QString &kind) {
        return findOrInsertRow(
            db, &RowIdMemo::artists, name, name, { kind, "artist" },
            [&]() -> std::optional<qint64> {
                const QList<ArtistRecord> rows = db.getArtistsByName(name);
                return rows.isEmpty() ? std::nullopt : rows.first().artistId;
            },
            [&] { db.insertArtist(name); });
    };
    record.albumArtistId = artistRows(albumArtist, QStringLiteral("Album Artist"));
    record.artistId = artist == albumArtist ? *record.albumArtistId
                                            : artistRows(artist, QStringLiteral("Track Artist"));

    const QString albumName = record.albumName.value_or(QString());
    const qint64 albumArtistId = *record.albumArtistId;
    const std::pair<qint64, QString> albumKey(albumArtistId, albumName);
    // With every album row in the memo, a title and artist it lacks has no row: the lookup
    // by title and artist visits every album of the artist, and an artist of a large
    // library has many (each of its tracks on a compilation is filed under an album of its
    // own), so asking the database for each new album would cost more the larger the library.
    loadAllAlbums(db);
    record.albumId = findOrInsertRow(
        db, &RowIdMemo::albums, albumKey, albumName, { QStringLiteral("Album"), "album" },
        [&]() -> std::optional<qint64> {
            if (useRowIdMemo(db) && rowIdMemo().allAlbumsLoaded) {
                const auto found = rowIdMemo().albums.constFind(albumKey);
                return found != rowIdMemo().albums.cend() ? std::optional<qint64>(*found)
                                                          : std::nullopt;
            }
            return firstAlbumId(db, albumArtistId, albumName);
        },
        [&] {
            if (!useRowIdMemo(db)) {
                rowIdMemo().allAlbumsLoaded = false; // the new row is not remembered
            }
            const quint64 epoch = db.rowIdEpoch();
            const std::optional<qint64> id = db.insertAlbum(albumName, albumArtistId);
            if (!useRowIdMemo(db) || !rowIdMemo().allAlbumsLoaded) {
                return;
            }
            if (id && *id > 0 && db.rowIdEpoch() == epoch) {
                rowIdMemo().albums.insert(albumKey, *id);
            } else {
                rowIdMemo().allAlbumsLoaded = false; // the database is asked again
            }
        });

    const QString genre = record.genreName.value_or(QString());
    if (genre.isEmpty() || genre == u"null") {
        record.genreId = 0;
    } else {
        record.genreId = findOrInsertRow(
            db, &RowIdMemo::genres, genre, genre, { QStringLiteral("Genre"), "genre" },
            [&]() -> std::optional<qint64> {
                const QList<DBGenres> genres = db.getGenresByName(genre);
                return genres.isEmpty() ? std::nullopt
                                        : std::optional<qint64>(genres.first().genreID);
            },
            [&] { db.insertGenre(genre); });
    }

    const MediaKind kind = mediaKindOf(path);
    record.mediaTypeId = mediaTypeIdOf(kind);
    record.mediaFiletype = fileNameExtension(path);
    logAtLevel(5, [&] {
        return dbTag + QStringLiteral("\tMedia type: \"") + QString::number(*record.mediaTypeId)
            + QStringLiteral("\" (") + mediaTypeNameOf(kind) + QStringLiteral(").");
    });
    record.partOfSet = record.partOfSet.value_or(0);
    record.setSize = 0;
    record.trackPlayCount = 0;
    logAtLevel(5, [&] {
        return dbTag + QStringLiteral("\tAdding media information for Track:\t\"")
            + record.trackTitle.value_or(QString()) + QStringLiteral("  - ") + artist + u'"';
    });
    db.insertTrack(record);
    return record;
}

bool keepPreparedTrack(PreparedTrack &p)
{
    LogCapture capture(p.lines);
    if (!p.openError.isEmpty()) {
        logAtLevel(QStringLiteral("[MEDIA]:💽⚠️\tWARNING:\tCannot open \"") + p.path
                + QStringLiteral("\" (") + p.openError + QStringLiteral("); not added."),
            2);
        return false;
    }
    if (p.noStream) {
        logAtLevel(QStringLiteral("[MEDIA]:💽⚠️\tWARNING:\tNo audio or video stream in \"")
                + p.path + QStringLiteral("\"; not a media file, not added."),
            2);
        return false;
    }
    if (coverFileExists(p.coverFile)) {
        logAtLevel(4, [&] {
            return metaTag + QStringLiteral("\tArtwork already exists. Not replacing:\t\"")
                + p.coverFile + u'"';
        });
    } else if (p.albumArt) {
        const bool written = writeArtworkFile(*p.albumArt, p.coverFile);
        coverFileWritten(p.coverFile, written);
        if (written) {
            logAtLevel(
                metaTag + QStringLiteral("\tArtwork file created:\t\"") + p.coverFile + u'"', 4);
        }
    } else {
        logAtLevel(4, [&] {
            return metaTag + QStringLiteral("ℹ️\tNo Artwork to write for file \"") + p.path
                + QStringLiteral("\".");
        });
    }
    p.albumArt.reset(); // written or not needed: the picture need not travel further
    return true;
}

void showPreparedTrack(const PreparedTrack &p)
{
    if (!p.isTitle()) {
        return;
    }
    const TrackRecord &r = p.record;
    showTrackLines({ QString::number(p.number) + QStringLiteral(": ") + p.baseName,
        r.albumName.value_or(QString()), r.trackTitle.value_or(QString()),
        r.artistName.value_or(QString()) });
}

bool presentPreparedTrack(PreparedTrack &p)
{
    showPreparedTrack(p);
    return keepPreparedTrack(p);
}

StoredTrack storeTrackRows(const TrackRecord &record)
{
    StoredTrack result;
    LogCapture capture(result.lines);
    try {
        result.stored = addOrUpdateTrack(record);
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

const TrackRecord &finishStoredTrack(const PreparedTrack &p, StoredTrack rows)
{
    writeLogLines(p.lines);
    writeLogLines(rows.lines);
    if (!rows.stored) {
        logAtLevel(metaTag + QStringLiteral("❌\tERROR: Problem writing Metadata for \"") + p.path
                + QStringLiteral("\" to database!\n\"") + rows.error + u'"',
            1);
        return p.record;
    }
    // Moved, not copied: a scan appends every file of the library.
    mediaList.append(std::move(*rows.stored));
    ++mediaListRevision;
    logAtLevel(4, [&] {
        return metaTag + QStringLiteral("\tMetadata for \"") + p.path
            + QStringLiteral("\" fetch completed successfully. ");
    });
    return mediaList.constLast();
}

TrackRecord storeTrack(PreparedTrack p)
{
    if (!presentPreparedTrack(p)) {
        writeLogLines(p.lines);
        return p.record;
    }
    const TrackRecord record = p.record;
    return finishStoredTrack(p, mediaDbWorker().now([&] { return storeTrackRows(record); }));
}

QCoro::Task<TrackRecord> fetchTrackMetadata(QString path)
{
    const qint64 number = ++scanTrackCounter;
    QFuture<PreparedTrack> future
        = QtConcurrent::run([path, number] { return prepareTrack(path, number); });
    PreparedTrack prepared = co_await future;
    co_return storeTrack(std::move(prepared));
}

void showScanProgress()
{
    ScanProgressLines &progress = scanProgressLines();
    if (progress.pending) {
        const QList<std::optional<QString>> texts = std::move(*progress.pending);
        progress.pending.reset();
        updateDisplayLines(1, 2, texts);
        progress.sinceShown.start();
    }
}

RememberedRowIds::RememberedRowIds()
{
    if (rowIdMemo().depth++ == 0) {
        rowIdMemo().clear();
        rowIdMemo().clearCovers();
    }
}

RememberedRowIds::~RememberedRowIds()
{
    if (rowIdMemo().depth == 1) {
        showScanProgress();
    }
    if (--rowIdMemo().depth == 0) {
        rowIdMemo().clear();
        rowIdMemo().clearCovers();
    }
}

namespace {

const StartValues startValues { scanTrackCounter };

} // namespace

void resetTrackImportForTesting()
{
    startValues.restore();
    rowIdMemo().clear();
    rowIdMemo().clearCovers();
    scanProgressLines() = {};
}
