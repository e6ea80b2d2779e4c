/*
 * Owns the life of the media database file: it opens or creates it, groups writes into
 * transactions, backs it up and swaps the fresh backup in at shutdown. The methods share one
 * connection, mediaDbHandle, opened on demand by getMediaDb. Writers call noteWrite before a
 * write, which starts and commits batches and marks the last backup as outdated. At the end of a
 * run backupMediaDatabase comes first and closeMediaDatabase after it, because the close swaps
 * files only when a backup was made and nothing was written since. Free functions check and count
 * database files without using the shared connection.
 */
#include "library/MediaDatabase.h"
#include "library/MediaDbWorker.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "library/DatabaseRecovery.h"
#include "library/FileSwap.h"
#include "library/GenreList.h"
#include "settings/Settings.h"

// The one shared connection; null while the database is closed. Assigned at the very end of
// getMediaDb, so a handle that is set has passed the checks made there.
std::unique_ptr<SqliteConnection> mediaDbHandle;

namespace {

QString inDataFolder(const QString &fileName)
{
    return normalizePath(dataFolder() + u'/' + fileName);
}

void logLevel5(const QString &text) { logAtLevel(dbTag + u'\t' + text, 5); }

// Pragmas that SQLite ignores or refuses inside a transaction: journal_mode is per
// connection, so it is set on every open; auto_vacuum only takes effect before the first
// table exists, so it is set on a new file before the create transaction begins.
void configureMediaDb(SqliteConnection &db, bool isNew)
{
    db.rawQuery(QStringLiteral("PRAGMA journal_mode = TRUNCATE;"));
    if (isNew) {
        db.execute(QStringLiteral("PRAGMA auto_vacuum = FULL;"));
    }
}

// Dropping a table also drops its indexes and its AUTOINCREMENT counter, so ids start again at 1
// in the tables created afterwards.
const char *const dropTables
    = "DROP TABLE IF EXISTS MediaInfoSchema;DROP TABLE IF EXISTS Tracks;"
      "DROP TABLE IF EXISTS Artists;DROP TABLE IF EXISTS Albums;"
      "DROP TABLE IF EXISTS MediaTypes;DROP TABLE IF EXISTS Genres;"
      "DROP TABLE IF EXISTS playlists;DROP TABLE IF EXISTS playlist_track;";

const char *const createMediaInfoSchema = "CREATE TABLE IF NOT EXISTS MediaInfoSchema "
                                          "(DBVersionId NUMERIC(8,3) PRIMARY KEY NOT NULL, "
                                          "DBDateCreated DATETIME ,Comments NVARCHAR(255));";
const char *const createAlbums
    = "CREATE TABLE IF NOT EXISTS Albums (AlbumID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
      ",AlbumTitle NVARCHAR(160) NOT NULL ,AlbumArtistID INTEGER NOT NULL ,AlbumReleaseYear DATE "
      ",FOREIGN KEY (AlbumArtistID) REFERENCES Artists (ArtistID) ON DELETE NO ACTION ON UPDATE "
      "NO ACTION);";
const char *const createArtists
    = "CREATE TABLE IF NOT EXISTS Artists (ArtistID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
      ",ArtistName NVARCHAR(120) NOT NULL UNIQUE);";
const char *const createGenres
    = "CREATE TABLE IF NOT EXISTS Genres (GenreID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
      ",Name NVARCHAR(120) UNIQUE);";
const char *const createMediaTypes
    = "CREATE TABLE IF NOT EXISTS MediaTypes (MediaTypeID INTEGER PRIMARY KEY AUTOINCREMENT NOT "
      "NULL ,Name NVARCHAR(120) UNIQUE);";
// The key over both columns allows a track once per playlist; its place within the playlist is not
// stored.
const char *const createPlaylistTrack
    = "CREATE TABLE IF NOT EXISTS playlist_track (PlaylistID INTEGER NOT NULL ,TrackID INTEGER "
      "NOT NULL ,CONSTRAINT PK_PlaylistTrack PRIMARY KEY (PlaylistID, TrackID) ,FOREIGN KEY "
      "(PlaylistID) REFERENCES playlists (PlaylistID) ON DELETE NO ACTION ON UPDATE NO ACTION "
      ",FOREIGN KEY (TrackID) REFERENCES Tracks (TrackID) ON DELETE NO ACTION ON UPDATE NO "
      "ACTION);";
const char *const createPlaylists
    = "CREATE TABLE IF NOT EXISTS playlists (PlaylistID INTEGER PRIMARY KEY AUTOINCREMENT NOT "
      "NULL ,Name NVARCHAR(120) UNIQUE);";
// UNIQUE(Filename) keeps one row per file. Artist and media type are required, so those rows must
// exist before a track is inserted; album and genre may stay NULL.
const char *const createTracks
    = "CREATE TABLE IF NOT EXISTS Tracks (TrackID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
      ",TrackTitle NVARCHAR(200) NOT NULL ,Filename VARCHAR(255) NOT NULL ,ArtistId INTEGER NOT "
      "NULL ,AlbumId INTEGER ,TrackNumber INTEGER ,PartOfSet INTEGER ,SetSize INTEGER "
      ",MediaTypeId INTEGER NOT NULL ,MediaFiletype NVARCHAR(32) NOT NULL ,GenreId INTEGER "
      ",TrackComposer NVARCHAR(220) ,TrackDuration NUMERIC(10,3) NOT NULL ,TrackPlayCount "
      "INTEGER ,TrackRating INTEGER ,TrackReleaseYear DATE ,TrackDateAdded DATETIME "
      ",TrackLastUpdated DATETIME ,IsAvailable BOOLEAN ,TrackCoverArt BLOB ,TrackComments "
      "VARCHAR(1024) ,TrackChecksum VARCHAR(64) ,UNIQUE(Filename) ,FOREIGN KEY (ArtistId) "
      "REFERENCES Artists (ArtistID) ON DELETE NO ACTION ON UPDATE NO ACTION ,FOREIGN KEY "
      "(AlbumId) REFERENCES Albums (AlbumID) ON DELETE NO ACTION ON UPDATE NO ACTION ,FOREIGN "
      "KEY(GenreId) REFERENCES Genres (GenreID) ON DELETE NO ACTION ON UPDATE NO ACTION ,FOREIGN "
      "KEY (MediaTypeId) REFERENCES MediaTypes (MediaTypeID) ON DELETE NO ACTION ON UPDATE NO "
      "ACTION);";

// One index statement with the line logged after it has run.
struct IndexStatement
{
    const char *sql;
    const char *logText;
};
// Run in array order, so the DROP comes before the CREATE of the same index. SQLite compares
// column names without regard to case, which is why TrackId here matches TrackID in the table.
const IndexStatement indexStatements[] = {
    { "DROP INDEX IF EXISTS IFK_TrackArtistId;", "Index \"TrackArtistId\" Table cleared." },
    { "CREATE INDEX IF NOT EXISTS IFK_TrackArtistId ON Tracks (ArtistId);",
        "Index \"TrackArtistId\" Table created." },
    { "CREATE INDEX IF NOT EXISTS IFK_AlbumArtistId ON Albums (AlbumArtistId);",
        "Index \"AlbumArtistId\" Table created." },
    { "CREATE INDEX IF NOT EXISTS IFK_PlaylistTrackTrackId ON playlist_track (TrackId);",
        "Index \"TrackID\" Table created." },
    { "CREATE INDEX IF NOT EXISTS IFK_TrackAlbumId ON Tracks (AlbumId);",
        "Index \"AlbumId\" Table created." },
    { "CREATE INDEX IF NOT EXISTS IFK_TrackGenreId ON Tracks (GenreId);",
        "Index \"GenreId\" Table created." },
    { "CREATE INDEX IF NOT EXISTS IFK_TrackMediaTypeId ON Tracks (MediaTypeId);",
        "Index \"MediaTypeId\" Table created." },
};

// The columns every read of the library needs; a Tracks table without them is another
// program's.
bool holdsJukeboxTables(SQLite::Database &db)
{
    // Without this test a missing table would just look like one with no columns, since table_info
    // gives no rows for it.
    if (!db.tableExists("Tracks")) {
        return false;
    }
    QStringList columns;
    SQLite::Statement info(db, "PRAGMA table_info(Tracks)");
    while (info.executeStep()) {
        // Column 1 of a table_info row is the column's name. Lower case on both sides makes the
        // comparison ignore case, as SQLite does: "ArtistId" matches "artistid".
        columns << QString::fromUtf8(info.getColumn(1).getText()).toLower();
    }
    for (const char *needed : { "trackid", "tracktitle", "filename", "artistid", "albumid",
             "mediatypeid", "trackduration", "trackplaycount", "isavailable" }) {
        if (!columns.contains(QLatin1String(needed))) {
            return false;
        }
    }
    return true;
}

// Does nothing when the path is missing or is a folder, so callers can use it for clean-up without
// checking first.
void removeIfFile(const QString &path)
{
    if (QFileInfo(path).isFile()) {
        QFile::remove(path);
    }
}

} // namespace

// Opens the file on a connection of its own and sorts the outcome into sound, damaged, locked or
// unknown. Neither open mode creates a file, so a missing one ends in the catch below. Writable
// mode matters after a crash: SQLite can then roll back a journal left beside the file, which a
// read-only connection cannot do.
DatabaseCheck checkDatabaseFile(const QString &path, bool writable)
{
    DatabaseCheck check;
    try {
        SQLite::Database db(
            path.toStdString(), writable ? SQLite::OPEN_READWRITE : SQLite::OPEN_READONLY);
        db.setBusyTimeout(SqliteConnection::busyTimeoutMs);
        SQLite::Statement quickCheck(db, "PRAGMA quick_check");
        QStringList problems;
        while (quickCheck.executeStep()) {
            problems << QString::fromUtf8(quickCheck.getColumn(0).getText());
        }
        // quick_check answers with the single row "ok" for a sound file, otherwise with a row per
        // problem. The whole list is compared, so "ok" has to be the sole row.
        if (problems == QStringList { QStringLiteral("ok") }) {
            check.health = DatabaseCheck::Health::sound;
            check.userVersion = db.execAndGet("PRAGMA user_version").getInt();
            // A sound file can still be empty or belong to another program. The table count and
            // the column test are kept apart so that a caller can tell these two cases from each
            // other.
            check.holdsTables
                = db.execAndGet("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").getInt()
                > 0;
            check.holdsJukeboxTables = holdsJukeboxTables(db);
            return check;
        }
        check.health = DatabaseCheck::Health::damaged;
        check.problem = problems.isEmpty() ? QStringLiteral("quick_check gave no result")
                                           : problems.join(QStringLiteral("; "));
    } catch (const SQLite::Exception &e) {
        // The low byte is SQLite's primary result code; extended codes add detail above it. For
        // example 267, a special case of SQLITE_CORRUPT, becomes 11, which is SQLITE_CORRUPT
        // itself.
        const int code = e.getErrorCode() & 0xff;
        check.health = code == SQLITE_CORRUPT || code == SQLITE_NOTADB
            ? DatabaseCheck::Health::damaged
            : SqliteConnection::isLockError(code) ? DatabaseCheck::Health::locked
                                                  : DatabaseCheck::Health::unknown;
        check.problem = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        check.problem = QString::fromUtf8(e.what());
    }
    return check;
}

// An empty result means sound. A check that failed without a message still gets a text, so callers
// can rely on testing for empty.
QString databaseCheckProblem(const QString &path)
{
    const DatabaseCheck check = checkDatabaseFile(path);
    return check.health == DatabaseCheck::Health::sound ? QString()
        : check.problem.isEmpty()                       ? QStringLiteral("cannot be checked")
                                                        : check.problem;
}

namespace {

// Runs a query with a single number as its result on a separate read-only connection. Failures of
// any standard kind give -1, which callers can tell from a true count of 0.
qint64 countIn(const QString &path, const char *sql)
{
    try {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
        db.setBusyTimeout(SqliteConnection::busyTimeoutMs);
        return db.execAndGet(sql).getInt64();
    } catch (const std::exception &) {
        return -1;
    }
}

} // namespace

qint64 databaseTrackCount(const QString &path)
{
    return countIn(path, "SELECT COUNT(*) FROM Tracks");
}

qint64 databasePlayCount(const QString &path)
{
    // SUM over no rows, or over nothing but NULLs, is NULL; COALESCE makes that 0.
    return countIn(path, "SELECT COALESCE(SUM(TrackPlayCount), 0) FROM Tracks");
}

// Finds a free name but creates nothing. The time stamp counts in seconds, so a second damaged
// file within the same second gets "-2" before the suffix, the next one "-3".
QString damagedDatabasePath()
{
    const QString stem = databaseBaseName() + QStringLiteral("_damaged_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = inDataFolder(stem + QStringLiteral(".db"));
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = inDataFolder(stem + u'-' + QString::number(n) + QStringLiteral(".db"));
    }
    return candidate;
}

// The database files are named after the program file, so a renamed program looks for other files.
// Just the last suffix is cut: "a.b.c" gives "a.b".
QString databaseBaseName() { return QFileInfo(executablePath).completeBaseName(); }

QString mediaDatabasePath() { return inDataFolder(databaseBaseName() + QStringLiteral(".db")); }

QString firstBackupPath() { return inDataFolder(databaseBaseName() + QStringLiteral("_bk01.db")); }

QString secondBackupPath() { return inDataFolder(databaseBaseName() + QStringLiteral("_bk02.db")); }

// The second name the live file holds while swapInBackup runs. It differs from the pending name
// because what is left there is a complete database, not a half-made copy.
QString swapPath() { return inDataFolder(databaseBaseName() + QStringLiteral("_bk01.db_temp")); }

// The backup is written here and checked before it takes the name of the first backup.
QString pendingBackupPath()
{
    return inDataFolder(databaseBaseName() + QStringLiteral("_bk01.db_part"));
}

void logDb(const QString &text)
{
    logAtLevel(5, [&] { return QStringLiteral("[DB]: 🗄️\t") + text; });
}

MediaDatabase &mediaDatabase()
{
    // Created by the first call and kept until the program ends; the language makes that first
    // creation thread-safe.
    static MediaDatabase instance;
    return instance;
}

// Returns the open connection or opens it first. An open repairs the data folder, opens or creates
// the file, falls back to memory if no file can be made, tests for a write lock and then publishes
// the handle. On failure it returns null with the reason in m_lastOpenError and m_lastOpenProblem;
// the handle stays null, so the next call tries again.
SqliteConnection *MediaDatabase::getMediaDb()
{
    MEDIA_DB_ON_WORKER(getMediaDb())
    if (mediaDbHandle) {
        return mediaDbHandle.get();
    }
    // After the shutdown close the files may have been swapped, so a late caller gets an error
    // instead of a newly opened database.
    if (m_closedForGood) {
        m_lastOpenError = QStringLiteral("the database was closed for the shutdown");
        m_lastOpenProblem = OpenProblem::other;
        return nullptr;
    }
    const QString path = mediaDatabasePath();
    // What a fault of the machine left in the data folder is put right first: a damaged,
    // lost or emptied file would otherwise be replaced by an empty database while the play
    // counts are still in a backup.
    const LiveDatabaseRefusal refusal = prepareLiveDatabase();
    // A locked or foreign file is left alone and reported. Going on to the open could otherwise
    // treat it as a database to be set up.
    if (refusal.reason == LiveDatabaseRefusal::Reason::locked) {
        failOpen(OpenProblem::locked,
            QStringLiteral("another program holds the file locked (") + refusal.problem + u')');
        return nullptr;
    }
    if (refusal.reason == LiveDatabaseRefusal::Reason::foreign) {
        failOpen(OpenProblem::foreign,
            QStringLiteral("it is not this jukebox's database: ") + refusal.problem);
        return nullptr;
    }
    SqliteConnection::OpenResult opened = SqliteConnection::open(path, mediaSchemaVersion,
        configureMediaDb, &MediaDatabase::createMediaSchema, [](SqliteConnection &, int, int) {});
    // The test for the file matters: a file that exists but will not open is an error, not a
    // reason to carry on with an empty library in memory and hide it.
    if (!opened.connection && !QFileInfo::exists(path)) {
        // No file can be made there (a folder that cannot be written): the library lives in
        // memory for this run, so the jukebox still plays what it finds.
        logAtLevel(dbTag + QStringLiteral("⚠️\tWARNING:\tThe media database \"") + path
                + QStringLiteral("\" cannot be created (") + opened.error
                + QStringLiteral("): the library is kept in memory for this run only."),
            1);
        opened = SqliteConnection::open(QStringLiteral(":memory:"), mediaSchemaVersion,
            configureMediaDb, &MediaDatabase::createMediaSchema,
            [](SqliteConnection &, int, int) {});
    }
    if (!opened.connection) {
        failOpen(opened.locked ? OpenProblem::locked : OpenProblem::other,
            opened.locked
                ? QStringLiteral("another program holds the file locked (") + opened.error + u')'
                : opened.error);
        return nullptr;
    }
    // A writable file in a folder without write permission counts as read-only too, since SQLite
    // has to create its journal beside the database.
    const bool readOnly = opened.connection->readOnly()
        || ::access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0;
    if (!readOnly) {
        // A lock held for writing lets every read through, yet every write would fail after
        // its wait: the file counts as locked until the other program lets it go.
        try {
            // BEGIN IMMEDIATE takes the write lock without changing anything, and the rollback
            // gives it back. Errors other than a lock do not stop the open.
            opened.connection->beginTransaction("IMMEDIATE");
            opened.connection->rollback();
        } catch (const SQLite::Exception &e) {
            if (SqliteConnection::isLockError(e.getErrorCode())) {
                // Returning here destroys the new connection, so no handle is left that can read
                // but not write.
                failOpen(OpenProblem::locked,
                    QStringLiteral("another program holds the file locked (")
                        + QString::fromUtf8(e.what()) + u')');
                return nullptr;
            }
        }
    }
    // Cleared on success, so an earlier failure is not reported for a database that is now open.
    m_lastOpenError.clear();
    m_lastOpenProblem = OpenProblem::none;
    m_readOnly = readOnly;
    if (readOnly) {
        logAtLevel(dbTag + QStringLiteral("⚠️\tWARNING:\tThe media database \"") + path
                + QStringLiteral("\" is read-only: play counts are not kept."),
            1);
    }
    // Stays true when the database is closed and opened again in the same run;
    // backupWouldLosePlayCounts depends on it.
    m_createdThisRun = m_createdThisRun || opened.created;
    mediaDbHandle = std::move(opened.connection);
    m_openedThisRun = true;
    // Row ids remembered from an earlier connection may not fit this one. The counter also moves
    // when a batch is lost or a write fails, because inserted rows may then be gone.
    ++m_rowIdEpoch;
    return mediaDbHandle.get();
}

// Records why the open failed and logs it. It does not end the open itself: the caller still has
// to return null.
void MediaDatabase::failOpen(OpenProblem problem, const QString &error)
{
    m_lastOpenProblem = problem;
    m_lastOpenError = error;
    logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tCannot open the media database (\"")
            + mediaDatabasePath() + QStringLiteral("\"): ") + error,
        1);
}

// Name is UNIQUE and several list entries share a title-cased name, so IGNORE keeps the first and
// skips the rest. If entries 5 and 9 have the same name, id 5 is stored and id 9 stays unused.
void MediaDatabase::seedGenre(SqliteConnection &db, qint64 genreId, const QString &name)
{
    db.execute(QStringLiteral("INSERT OR IGNORE INTO Genres (GenreID, Name) VALUES (?, ?);"),
        { genreId, name });
}

// Drops all the tables and builds them anew with their default rows, so it must run on a new
// database alone. It expects to be called inside a transaction, which keeps a failure halfway from
// leaving a partly built schema.
void MediaDatabase::createMediaSchema(SqliteConnection &db)
{
    logLevel5(QStringLiteral("Attempting to initialise database (\"") + db.path()
        + QStringLiteral("\")- this is a full wipe."));
    db.execute(QString::fromUtf8(dropTables));
    logLevel5(QStringLiteral("Configuring database configuration/housekeeping values..."));

    // The mode was already set when the connection was configured. The returned row names the mode
    // in force and is used for the log.
    const SqlRows journal = db.rawQuery(QStringLiteral("PRAGMA main.journal_mode = \"TRUNCATE\";"));
    if (!journal.empty()) {
        logLevel5(QStringLiteral("Enabled database journaling (") + journal.front().toString()
            + QStringLiteral(")."));
    } else {
        logAtLevel(dbTag + QStringLiteral("\t❌ERROR: Database journaling setup failed!"), 1);
    }
    const SqlRows autoIndex = db.rawQuery(QStringLiteral("PRAGMA automatic_index;"));
    if (!autoIndex.empty()) {
        logLevel5(QStringLiteral("Enabled automatic indexing (") + autoIndex.front().toString()
            + QStringLiteral(")."));
    }
    // The setting itself was made before this transaction began; here it is read back.
    const SqlRows autoVacuum = db.rawQuery(QStringLiteral("PRAGMA auto_vacuum;"));
    if (!autoVacuum.empty()) {
        logLevel5(QStringLiteral("Enabled automatic database tidying (")
            + autoVacuum.front().toString() + QStringLiteral(")."));
    }

    logLevel5(QStringLiteral("Creating database tables..."));
    db.execute(QString::fromUtf8(createMediaInfoSchema));
    db.execute(QStringLiteral("INSERT OR IGNORE INTO MediaInfoSchema (DBVersionId, Comments, "
                              "DBDateCreated) VALUES (1.3, 'Initial beta - file checksum "
                              "capability.', ?);"),
        { Clock::nowText() });
    // Albums may come before the Artists table it refers to, because SQLite does not look up the
    // target of a foreign key when creating a table. IF NOT EXISTS makes the repeated statements
    // here and below do nothing.
    for (const char *sql : { createAlbums, createArtists, createGenres, createMediaTypes,
             createPlaylistTrack, createPlaylists, createTracks, createArtists, createAlbums }) {
        db.execute(QString::fromUtf8(sql));
    }
    db.execute(QString::fromUtf8(createMediaTypes));
    logLevel5(QStringLiteral("\"MediaTypes\" Table created."));
    db.execute(QString::fromUtf8(createPlaylistTrack));
    logLevel5(QStringLiteral("\"playlist_track\" Table created."));
    db.execute(QString::fromUtf8(createPlaylists));
    logLevel5(QStringLiteral("\"playlists\" Table created."));

    logLevel5(QStringLiteral("Creating table indexes..."));
    for (const IndexStatement &index : indexStatements) {
        db.execute(QString::fromUtf8(index.sql));
        logLevel5(QString::fromUtf8(index.logText));
    }

    // Has to be the first artist inserted: the table is fresh, so this row gets ArtistID 1, which
    // the default album below refers to by number.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO Artists (ArtistName) VALUES (?);"),
        { defaultArtist });
    logLevel5(QStringLiteral("Album Artists Table checks out OK. \"") + defaultArtist
        + QStringLiteral("\" entry created."));
    db.execute(
        QStringLiteral("INSERT OR IGNORE INTO Albums (AlbumTitle, AlbumArtistID) VALUES (?, ?);"),
        { defaultAlbum, qint64(1) });
    logLevel5(QStringLiteral("Albums Table checks out OK. \"") + defaultAlbum
        + QStringLiteral("\" entry created."));
    // In a fresh table 'audio' gets id 1 and 'video' id 2, by the order of the statements.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO MediaTypes (Name) VALUES ('audio');"
                              "INSERT OR IGNORE INTO MediaTypes (Name) VALUES ('video');"));
    logLevel5(QStringLiteral(
        "Media Types Table checks out OK. Entries for \"Audio\" and \"Video\" created."));

    logLevel5(QStringLiteral("Setting up genre list..."));
    const QList<DBGenres> genres = buildGenreRecords();
    logLevel5(QStringLiteral("Fetched %1 genres...").arg(genres.size()));
    // Inserted with explicit ids, so the numbers follow the genre list even where a duplicate name
    // is skipped.
    for (const DBGenres &genre : genres) {
        seedGenre(db, genre.genreID, genre.name.value_or(QString()));
    }
    logLevel5(
        QStringLiteral("\"Genres\" Table checks out OK. %1 genres added.").arg(genres.size()));
}

// Commits the running transaction, if there is one, and starts the write count again. False means
// that writes of this batch were lost; m_batchLost then remembers it for commitWrites. With no
// connection or no transaction there is nothing to lose, and the result is true.
bool MediaDatabase::commitBatch()
{
    m_writesInBatch = 0;
    if (!mediaDbHandle) {
        return true;
    }
    // The flag says a transaction was begun, yet the connection has none. Without this test the
    // case would pass for "nothing to commit" below and the loss would go unnoticed.
    if (m_transactionBegun && !mediaDbHandle->inTransaction()) {
        // SQLite ended the transaction itself after a failed write.
        m_transactionBegun = false;
        m_batchLost = true;
        ++m_rowIdEpoch;
        return false;
    }
    m_transactionBegun = false;
    if (!mediaDbHandle->inTransaction()) {
        return true;
    }
    try {
        if (m_commitFailuresForTesting > 0) {
            --m_commitFailuresForTesting;
            mediaDbHandle->failNextCommitForTesting();
        }
        mediaDbHandle->commit();
        return true;
    } catch (const std::exception &e) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tCommitting a batch of writes failed: ")
                + QString::fromUtf8(e.what()),
            1);
        // A failed commit can leave the transaction open. Rolling back frees the connection so
        // that the next write can begin a new one.
        mediaDbHandle->rollback();
        m_batchLost = true;
        ++m_rowIdEpoch;
        return false;
    }
}

// Commits what is pending and tells whether all writes since the last report were kept, not just
// those of the last commit. The flag is cleared by reading it, so a second call reports on later
// writes alone.
bool MediaDatabase::commitWrites()
{
    MEDIA_DB_ON_WORKER(commitWrites())
    commitBatch();
    // Read from the flag and not from commitBatch's result. With two writes per commit, the third
    // write commits the first two; if that fails, a later commit that succeeds must still give
    // false here.
    const bool kept = !m_batchLost;
    m_batchLost = false;
    return kept;
}

// For a write that threw. If the transaction is still open, the batch's earlier writes are intact
// and just the epoch moves; if SQLite ended it, they are gone and the batch counts as lost.
void MediaDatabase::noteFailedWrite()
{
    ++m_rowIdEpoch;
    if (m_transactionBegun && mediaDbHandle && !mediaDbHandle->inTransaction()) {
        m_transactionBegun = false;
        m_batchLost = true;
    }
}

// Batches nest: the outermost call sets the size, and inner calls merely raise the depth. A size
// below 1 becomes 1. No transaction starts here; noteWrite begins it with the first write.
void MediaDatabase::beginWriteBatch(int writesPerCommit)
{
    MEDIA_DB_ON_WORKER(beginWriteBatch(writesPerCommit))
    if (m_batchDepth++ == 0) {
        m_writesPerCommit = std::max(1, writesPerCommit);
        m_writesInBatch = 0;
    }
}

// The outermost end commits and inner ones just lower the depth. A call without a matching begin
// does nothing.
void MediaDatabase::endWriteBatch()
{
    MEDIA_DB_ON_WORKER(endWriteBatch())
    if (m_batchDepth == 0) {
        return;
    }
    if (--m_batchDepth == 0) {
        commitBatch();
        // The result is dropped and the flag cleared, so a caller that needs to know whether its
        // writes were kept must call commitWrites before ending the batch.
        m_batchLost = false;
    }
}

// Called before each write: inside a batch, makes sure its transaction is running (it
// begins lazily, and again after SQLite ended one on an error).
void MediaDatabase::noteWrite()
{
    // Set for writes outside a batch as well, since any write after a backup must keep
    // closeMediaDatabase from swapping that backup in.
    m_changedSinceBackup = true;
    ++m_writeCount;
    if (m_batchDepth == 0 || !mediaDbHandle) {
        return;
    }
    // A full batch is committed when the next write is announced. With three writes per commit,
    // the fourth call commits the first three and the fourth write opens a new transaction.
    if (m_writesInBatch >= m_writesPerCommit) {
        commitBatch();
    }
    // SQLite ended the transaction in the middle of a batch. The loss is recorded before a new
    // transaction begins below, because its commit would otherwise look like success for the whole
    // batch.
    if (m_transactionBegun && !mediaDbHandle->inTransaction()) {
        m_transactionBegun = false;
        m_batchLost = true;
        ++m_rowIdEpoch;
    }
    if (!mediaDbHandle->inTransaction()) {
        try {
            mediaDbHandle->beginTransaction();
            m_transactionBegun = true;
        } catch (const std::exception &e) {
            // A batch that cannot start is logged and not thrown, so the caller's write still goes
            // ahead, outside a transaction of the batch.
            logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tStarting a batch of writes failed: ")
                    + QString::fromUtf8(e.what()),
                1);
        }
    }
    ++m_writesInBatch;
}

// Commits what is pending and drops the connection. This is not the final close: m_closedForGood
// stays as it is, so getMediaDb can open the database again.
bool MediaDatabase::closeDatabaseConnection()
{
    MEDIA_DB_ON_WORKER(closeDatabaseConnection())
    if (mediaDbHandle) {
        commitBatch();
        mediaDbHandle.reset();
    }
    // An open batch is forgotten with its connection; an endWriteBatch that comes later finds
    // depth 0 and returns.
    m_batchDepth = 0;
    m_writesInBatch = 0;
    m_transactionBegun = false;
    m_batchLost = false;
    return true;
}

// Makes a compact copy under the pending name, checks it, compares it with the existing backups
// and then moves the files one place along: first to second, pending to first. Until the renames
// the existing backups are untouched, and the ways out before them remove the pending copy.
void MediaDatabase::backupMediaDatabase()
{
    MEDIA_DB_ON_WORKER(backupMediaDatabase())
    const auto fail = [](const QString &error) {
        logAtLevel(dbTag + QStringLiteral("💾❌\tError creating backup: \"") + error + u'"', 4);
    };
    if (!m_openedThisRun) {
        // Opening it now would create a database of defaults and rotate it in.
        logAtLevel(dbTag
                + QStringLiteral("💾\tThe database was not opened in this run; nothing "
                                 "to back up."),
            4);
        return;
    }
    SqliteConnection *db = getMediaDb();
    if (!db) {
        fail(m_lastOpenError);
        return;
    }
    // VACUUM cannot run inside a transaction.
    commitBatch();
    const QString pending = pendingBackupPath();
    const QString first = firstBackupPath();
    // A copy left by an interrupted backup is never trusted; VACUUM INTO also needs the
    // name free.
    removeIfFile(pending);
    try {
        // VACUUM INTO writes a consistent, compacted copy to a new file and leaves the live one
        // unchanged. As the path is bound as a parameter, quotes in it need no escaping.
        db->execute(QStringLiteral("VACUUM INTO ?"), { pending });
    } catch (const std::exception &e) {
        removeIfFile(pending);
        fail(QString::fromUtf8(e.what()));
        return;
    }
    // A copy that cannot be proved sound must not push out an older backup.
    const QString problem = databaseCheckProblem(pending);
    if (!problem.isEmpty()) {
        removeIfFile(pending);
        fail(QStringLiteral("the copy failed its check: ") + problem);
        return;
    }
    if (backupWouldLosePlayCounts()) {
        removeIfFile(pending);
        return;
    }
    // Rows are never deleted, so a copy with fewer tracks than a backup means the database
    // was lost or emptied since: rotating would push the fuller backup out.
    const qint64 tracks = databaseTrackCount(pending);
    for (const QString &backup : { first, secondBackupPath() }) {
        // A missing or unreadable backup counts as -1 and so cannot stop the rotation.
        const qint64 kept = fileExists(backup) ? databaseTrackCount(backup) : -1;
        // Equal counts go on. With 500 tracks in the copy, a backup of 500 is rotated, while one
        // of 501 stops it.
        if (kept > tracks) {
            removeIfFile(pending);
            logAtLevel(dbTag + QStringLiteral("💾⚠️\tWARNING:\tThe database holds ")
                    + QString::number(tracks) + QStringLiteral(" tracks, fewer than the ")
                    + QString::number(kept) + QStringLiteral(" of the backup \"") + backup
                    + QStringLiteral(
                        "\"; the backups are kept as they are and no new backup is made."),
                1);
            return;
        }
    }
    // The order matters: the first backup has to leave its name before the pending copy takes it.
    // If the second rename fails, renameAllOrNone gives the first backup its name back.
    std::vector<RenameStep> rotation;
    if (fileExists(first)) {
        rotation.emplace_back(first, secondBackupPath());
    }
    rotation.emplace_back(pending, first);
    if (!renameAllOrNone(rotation)) {
        removeIfFile(pending);
        fail(QStringLiteral("the checked copy could not be renamed to \"") + first + u'"');
        return;
    }
    // These two flags together allow the swap at shutdown; noteWrite sets the second again as soon
    // as something is written.
    m_backupMade = true;
    m_changedSinceBackup = false;
    logAtLevel(dbTag + QStringLiteral("💾\tBackup created at \"") + first + u'"', 4);
}

// True, with a warning, when the database is new in this run and one of the backups holds plays. A
// backup with 0 plays, or one that is missing or unreadable (-1), does not block the rotation.
bool MediaDatabase::backupWouldLosePlayCounts()
{
    if (!m_createdThisRun) {
        return false;
    }
    // A database made in this run knows nothing of the plays before it (a restore that
    // failed, a file lost while the jukebox ran): the backups that do are kept.
    for (const QString &backup : { firstBackupPath(), secondBackupPath() }) {
        const qint64 plays = fileExists(backup) ? databasePlayCount(backup) : -1;
        if (plays > 0) {
            logAtLevel(dbTag
                    + QStringLiteral(
                        "💾⚠️\tWARNING:\tThe database was created in this run and the "
                        "backup \"")
                    + backup + QStringLiteral("\" holds ") + QString::number(plays)
                    + QStringLiteral(" plays; the backups are kept as they are and no new backup "
                                     "is made."),
                1);
            return true;
        }
    }
    return false;
}

// The final close. It commits and closes the connection first, since files are renamed afterwards,
// then swaps the backup in if one was made in this run and is still up to date.
void MediaDatabase::closeMediaDatabase()
{
    // Called from another thread, it hands itself to the worker and stops the worker once that is
    // done; the rest below runs on the worker.
    if (!MediaDbWorker::onWorkerThread()) {
        // Nothing uses the database after the close: the worker ends with it.
        mediaDbWorker().now([this] { closeMediaDatabase(); });
        mediaDbWorker().stop();
        return;
    }
    closeDatabaseConnection();
    m_closedForGood = true;
    const QString first = firstBackupPath();
    // A first backup left by an earlier run is not swapped in: it may lack what this run wrote.
    if (!m_backupMade || !fileExists(first)) {
        return;
    }
    if (m_changedSinceBackup) {
        // The copy lacks what was written after it; the live file stays live.
        logAtLevel(dbTag
                + QStringLiteral("💾⚠️\tWARNING: The database changed after the "
                                 "backup; the backup is kept, not swapped in."),
            4);
        return;
    }
    swapInBackup();
}

// Exchanges the live file and the first backup in three steps: the live file gets a second name,
// the backup is renamed over the live name, and the second name becomes the first backup. The
// compacted copy is then live and the former live file is the backup. The connection must be
// closed before this runs.
void MediaDatabase::swapInBackup()
{
    const QString live = mediaDatabasePath();
    const QString first = firstBackupPath();
    const QString swap = swapPath();
    // The system calls below take names as bytes in the file system's encoding.
    const QByteArray liveName = QFile::encodeName(live);
    const QByteArray firstName = QFile::encodeName(first);
    const QByteArray swapName = QFile::encodeName(swap);
    const auto failed = [&](const QString &why) {
        logAtLevel(dbTag + QStringLiteral("💾❌\tERROR:\tSwapping in the backup failed (") + why
                + QStringLiteral("); the live database \"") + live
                + QStringLiteral("\" is kept as it was."),
            1);
    };
    // The copy that becomes the live file takes the live file's permissions: an owner who
    // made the database read-only keeps it so.
    struct stat liveInfo
    {
    };
    // 07777 keeps the permission bits along with the set-id and sticky bits, and strips the file
    // type that st_mode also holds.
    if (::stat(liveName.constData(), &liveInfo) != 0
        || ::chmod(firstName.constData(), liveInfo.st_mode & 07777) != 0) {
        failed(QStringLiteral("the backup cannot take the permissions of the live database"));
        return;
    }
    // A kill or a power cut may come between any two steps: the live name never lacks a
    // file, and the next start finishes what was begun.
    if (QFileInfo::exists(swap) || QFileInfo(swap).isSymLink()) {
        failed(QStringLiteral("\"") + swap + QStringLiteral("\" is in the way"));
        return;
    }
    // Both names now refer to the same file, so its content survives when the live name is taken
    // over below.
    if (::link(liveName.constData(), swapName.constData()) != 0) {
        // A file system without hard links (a memory stick): the live file stays live.
        logAtLevel(dbTag + QStringLiteral("💾\tThe live database cannot be given a second name (")
                + QString::fromLocal8Bit(std::strerror(errno))
                + QStringLiteral("); it stays the live database and the backup a backup."),
            4);
        return;
    }
    // rename replaces the live name in one step; the former live file lives on under the swap
    // name.
    if (::rename(firstName.constData(), liveName.constData()) != 0) {
        // Saved before unlink, which may overwrite errno. Removing the swap name leaves the live
        // file as it was.
        const int error = errno;
        ::unlink(swapName.constData());
        failed(QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    // The copy is already live at this point, so the "kept as it was" message of failed would be
    // untrue; this branch logs its own.
    if (::rename(swapName.constData(), firstName.constData()) != 0) {
        logAtLevel(dbTag + QStringLiteral("💾❌\tERROR:\tThe database that was live stays as \"")
                + swap + QStringLiteral("\" (") + QString::fromLocal8Bit(std::strerror(errno))
                + QStringLiteral("); the next start makes it the first backup."),
            1);
    }
}

// Like closeMediaDatabase, it runs itself on the worker and then stops it, so a test starts
// without a worker left from the one before.
void resetMediaDatabaseForTesting()
{
    if (!MediaDbWorker::onWorkerThread()) {
        mediaDbWorker().now([] { resetMediaDatabaseForTesting(); });
        mediaDbWorker().stop();
        return;
    }
    MediaDatabase &db = mediaDatabase();
    // Closing comes first: it commits pending writes and resets the batch fields, which are
    // therefore not listed below.
    db.closeDatabaseConnection();
    db.m_lastOpenError.clear();
    db.m_backupMade = false;
    db.m_changedSinceBackup = false;
    db.m_commitFailuresForTesting = 0;
    db.m_openedThisRun = false;
    // Without this the next test could not open the database after one that ran the final close.
    db.m_closedForGood = false;
    db.m_lastOpenProblem = MediaDatabase::OpenProblem::none;
    db.m_readOnly = false;
    db.m_createdThisRun = false;
}
