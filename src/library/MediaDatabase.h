#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QMap>
#include <QString>

#include "core/Clock.h"
#include "library/MediaDbWorker.h"
#include "library/MediaRecords.h"
#include "library/SqliteConnection.h"

// The media database: one SQLite file in dataFolder() named after the executable, reached
// through one connection that is opened on first use and closed at shutdown.
//
// Every statement runs on the database's background worker (MediaDbWorker), which owns the
// connection: one job after another in the order they were issued, so writes land in that
// order and every read sees every earlier write. The event loop hands work over with later()
// and receives the finished result; an operation called directly off the worker waits for
// its turn there (for callers that need the answer at once, and the tests). The lines an
// operation logs are written on the event loop with its result. Reads and writes catch their
// own errors, log them and return their empty or error value; no exception leaves this class.

inline const QString dbTag = QStringLiteral("[DB]:🗄️");
inline constexpr int mediaSchemaVersion = 1;
inline constexpr qint64 audioMediaType = 1;
inline constexpr qint64 videoMediaType = 2;
inline constexpr qint64 otherMediaType = 3;

// The open connection, or nothing before the first use and after the close.
extern std::unique_ptr<SqliteConnection> mediaDbHandle;

QString databaseBaseName(); // the executable's file name without its extension
QString mediaDatabasePath(); // dataFolder/<base>.db
QString firstBackupPath(); // dataFolder/<base>_bk01.db, the newest backup
QString secondBackupPath(); // dataFolder/<base>_bk02.db, the one before
QString swapPath(); // dataFolder/<base>_bk01.db_temp, only during the close swap
QString pendingBackupPath(); // dataFolder/<base>_bk01.db_part, a backup being written

// Whether a file is a sound database: it opens and passes SQLite's quick check (damaged:
// SQLite reports it corrupt or not a database; locked: another program holds a lock on it;
// unknown: it could not be checked otherwise). Of a sound file, also what it holds.
struct DatabaseCheck
{
    enum class Health { sound, damaged, locked, unknown };
    Health health = Health::unknown;
    QString problem; // empty when sound
    int userVersion = -1;
    bool holdsTables = false; // any table at all
    // A Tracks table with the columns the jukebox reads: the data of a jukebox, whatever
    // its user version says.
    bool holdsJukeboxTables = false;
    // A database the jukebox can open as it stands: its schema and its version.
    bool isJukeboxDatabase() const
    {
        return health == Health::sound && userVersion == 1 && holdsJukeboxTables;
    }
};
// writable: open for writing, so a journal left by an interrupted write is rolled back
// before the check (the check of the live file); otherwise read-only.
DatabaseCheck checkDatabaseFile(const QString &path, bool writable = false);
// Empty when the file opens as a database and passes SQLite's quick check; otherwise what
// the check or the open reported.
QString databaseCheckProblem(const QString &path);
// The number of Tracks rows of a database file, -1 when it cannot be read.
qint64 databaseTrackCount(const QString &path);
// The sum of the play counts of a database file, -1 when it cannot be read.
qint64 databasePlayCount(const QString &path);
// Where a damaged database is kept: dataFolder/<base>_damaged_<yyyyMMdd-HHmmss>.db (with
// a number added when that name is taken).
QString damagedDatabasePath();

// "[DB]: 🗄️\t" and the text, at level 5; the log call of the library loader.
void logDb(const QString &text);

// One row of getTrackInfoById: "AlbumName", "AlbumArtistName", "TrackArtistName".
using TrackInfo = QMap<QString, std::optional<QString>>;

class MediaDatabase
{
public:
    // Runs work on the worker after everything issued before it; the future finishes on the
    // event loop, once the lines the work logged are written.
    template <typename F> static QFuture<std::invoke_result_t<F>> later(F work)
    {
        return mediaDbWorker().later(std::move(work));
    }
    // later for a result the event loop takes over whole (the tracks of a whole library):
    // the future's own result stays shared with the future until the future and its watcher
    // are gone, so that a change of it would copy it whole first; the box is the taker's alone
    // and its content may be moved out.
    template <typename F>
    static QFuture<std::shared_ptr<std::invoke_result_t<F>>> laterOwned(F work)
    {
        using Result = std::invoke_result_t<F>;
        return later(
            [work = std::move(work)]() mutable { return std::make_shared<Result>(work()); });
    }

    // The shared connection, opened (and, for a new file, created) on first use. Nothing,
    // with a level-1 line, when the open fails; the next call tries again. Nothing, for
    // good, once closeMediaDatabase has run: work still going on at the shutdown must not
    // open the file again behind the close.
    SqliteConnection *getMediaDb();
    // The text of the last failed open, empty after a successful one.
    const QString &lastOpenError() const { return m_lastOpenError; }
    // Why the last open failed: another program holds the file locked (the open may be
    // tried again later), the file is another program's database, or any other reason.
    enum class OpenProblem { none, locked, foreign, other };
    OpenProblem lastOpenProblem() const { return m_lastOpenProblem; }
    // The open connection cannot write: the file (or its folder) may not be written, so
    // no play count is kept.
    bool readOnly() const { return m_readOnly; }
    // Rises with every successful open, with every write that failed and with every
    // batch of writes that was rolled back: ids learnt before may then name rows that no
    // longer exist (AUTOINCREMENT hands a rolled-back id to the next row), so whoever
    // remembers ids forgets them when this changes.
    quint64 rowIdEpoch() const { return m_rowIdEpoch; }
    // Rises with every write issued (read it on the worker): the same number before and
    // after some work means that work wrote nothing.
    quint64 writeCount() const { return m_writeCount; }
    static void createMediaSchema(SqliteConnection &db);
    static void seedGenre(SqliteConnection &db, qint64 genreId, const QString &name);

    // Closes the connection when open (committing a running write batch). Always true.
    bool closeDatabaseConnection();
    // Closes, then makes the backup written in this run the live file and the file that
    // was live the first backup, with a live file at every moment (see
    // finishInterruptedSwap in library/DatabaseRecovery.h). A failed step undoes the earlier
    // ones.
    void closeMediaDatabase();
    // Writes a checked copy of the database as the first backup; the earlier first backup
    // becomes the second. A backup that fails or does not check out replaces nothing. A
    // run that never opened the database backs up nothing (and creates nothing), and a
    // database created in this run never pushes out a backup that holds play counts.
    void backupMediaDatabase();
    bool backupMade() const { return m_backupMade; }

    // Write batches: while one is open, writes share a transaction that is committed
    // every writesPerCommit writes and when the outermost batch ends. Batches nest.
    void beginWriteBatch(int writesPerCommit = 500);
    void endWriteBatch();
    // Commits the running batch now. False when writes issued since the last call were
    // lost: a commit failed, or SQLite rolled the transaction back after a failed write.
    // The caller may issue them again.
    bool commitWrites();
    // Makes the next count batch commits fail as a refused commit would.
    void failCommitsForTesting(int count) { m_commitFailuresForTesting = count; }

    // Reads.
    std::optional<TrackRecord> getTrackByFilename(const QString &path);
    // The scan's look at a file it may know: only what the media list needs (id, title,
    // file, artist and album ids, type, duration, play count), and the date it was added
    // as a date-time only when withDateAdded (the one caller that shows it logs it).
    std::optional<TrackRecord> getKnownTrack(const QString &path, bool withDateAdded);
    QList<TrackInfo> getTrackInfoById(qint64 trackId);
    std::optional<AlbumRecord> getAlbumById(qint64 albumId);
    QString getArtistNameById(std::optional<qint64> artistId);
    qint64 getArtistIdByName(const QString &name);
    QList<ArtistRecord> getArtistsByName(const QString &name);
    QList<AlbumRecord> getAlbumsByTitleAndArtist(qint64 artistId, const QString &title);
    QList<DBGenres> getGenresByName(const QString &name);
    QList<ArtistRecord> getAllArtists();
    QList<AlbumRecord> getAllAlbums();
    QList<TrackRecord> getAvailableTracks();

    // Writes. The first five need the connection open and do nothing without it.
    void insertTrack(const TrackRecord &track);
    int setTrackAvailable(const QString &path);
    qint64 insertArtist(const QString &name);
    std::optional<qint64> insertAlbum(const QString &title, qint64 albumArtistId);
    void insertGenre(const std::optional<QString> &name);
    int markUnavailableTracks(Clock::TimePoint timestamp);
    std::optional<qint64> incrementPlayCount(const QString &path);

    // Marks the tracks available as found by this scan (IsAvailable 1, TrackLastUpdated the
    // scan's timestamp), in one statement: the scan's files that were not read again. The
    // number of rows changed, -1 on an error.
    int confirmTracksAvailable(const QList<qint64> &trackIds);

private:
    friend void resetMediaDatabaseForTesting();
    void failOpen(OpenProblem problem, const QString &error);
    // Whether a backup holds play counts that a copy of a database created in this run
    // would push out; logs why no backup is made.
    bool backupWouldLosePlayCounts();
    void swapInBackup();
    void noteWrite();
    bool commitBatch();
    void noteFailedWrite();

    QString m_lastOpenError;
    OpenProblem m_lastOpenProblem = OpenProblem::none;
    bool m_readOnly = false;
    bool m_createdThisRun = false;
    bool m_backupMade = false;
    bool m_changedSinceBackup = false;
    bool m_openedThisRun = false;
    bool m_closedForGood = false;
    int m_batchDepth = 0;
    int m_writesPerCommit = 500;
    int m_writesInBatch = 0;
    bool m_transactionBegun = false; // by a batch, and not ended since
    bool m_batchLost = false;
    quint64 m_rowIdEpoch = 0;
    quint64 m_writeCount = 0;

    int m_commitFailuresForTesting = 0;
};

// The one access object.
MediaDatabase &mediaDatabase();

// Closes the connection without any backup or swap and forgets the run's state.
void resetMediaDatabaseForTesting();

// Holds a write batch open for its lifetime (see MediaDatabase::beginWriteBatch).
class MediaWriteBatch
{
public:
    explicit MediaWriteBatch(int writesPerCommit = 500)
    {
        mediaDatabase().beginWriteBatch(writesPerCommit);
    }
    ~MediaWriteBatch() { mediaDatabase().endWriteBatch(); }
    MediaWriteBatch(const MediaWriteBatch &) = delete;
    MediaWriteBatch &operator=(const MediaWriteBatch &) = delete;
};
