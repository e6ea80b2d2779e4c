#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <SQLiteCpp/Database.h>

#include <sys/stat.h>
#include <unistd.h>

#include "MediaDbFixture.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "library/FileSwap.h"

namespace {

class BackupTest : public MediaDbTest
{
protected:
    // A live database holding one track played playCount times, closed again.
    void makeLiveDatabase(int playCount)
    {
        open();
        db().insertTrack(track(path("a.mp3")));
        for (int i = 0; i < playCount; ++i) {
            db().incrementPlayCount(path("a.mp3"));
        }
    }
    static int storedPlayCount(const QString &file)
    {
        SQLite::Database copy(file.toStdString(), SQLite::OPEN_READONLY);
        return copy.execAndGet("SELECT TrackPlayCount FROM Tracks").getInt();
    }
    // No database and no backup, as before a first start.
    static void startOver()
    {
        resetMediaDatabaseForTesting();
        QDir(dataFolder()).removeRecursively();
    }
    // What ShutdownApp does with the database.
    void shutdown(bool backupOnExit)
    {
        if (backupOnExit) {
            db().backupMediaDatabase();
        }
        db().closeMediaDatabase();
    }
};

} // namespace

TEST_F(BackupTest, RotationAtShutdown)
{
    struct Case
    {
        const char *name;
        bool earlierFirst;
        bool earlierSecond;
        bool backupOnExit;
        bool firstAfter; // a first backup exists afterwards
        const char *secondAfter; // bytes of the second backup afterwards, or null
    } cases[] = {
        { "no backups yet", false, false, true, true, nullptr },
        { "first becomes second", true, false, true, true, "earlier first" },
        { "oldest dropped", true, true, true, true, "earlier first" },
        { "backup off", true, false, false, true, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        makeLiveDatabase(2);
        if (c.earlierFirst) {
            writeFileBytes(firstBackupPath(), "earlier first");
        }
        if (c.earlierSecond) {
            writeFileBytes(secondBackupPath(), "earlier second");
        }
        shutdown(c.backupOnExit);

        EXPECT_EQ(mediaDbHandle, nullptr);
        EXPECT_EQ(storedPlayCount(mediaDatabasePath()), 2); // nothing lost either way
        EXPECT_EQ(QFileInfo::exists(firstBackupPath()), c.firstAfter);
        if (c.backupOnExit) {
            EXPECT_EQ(storedPlayCount(firstBackupPath()), 2);
            EXPECT_TRUE(databaseCheckProblem(mediaDatabasePath()).isEmpty());
        } else {
            EXPECT_EQ(readFileBytes(firstBackupPath()), "earlier first"); // not swapped in
        }
        if (c.secondAfter) {
            EXPECT_EQ(readFileBytes(secondBackupPath()), c.secondAfter);
        } else {
            EXPECT_FALSE(QFileInfo::exists(secondBackupPath()));
        }
        EXPECT_FALSE(QFileInfo::exists(swapPath()));
        EXPECT_FALSE(QFileInfo::exists(pendingBackupPath()));
    }
}

TEST_F(BackupTest, NextStartSeesThisRunsPlayCounts)
{
    makeLiveDatabase(1);
    shutdown(true);
    resetMediaDatabaseForTesting();
    EXPECT_EQ(db().incrementPlayCount(path("a.mp3")), 2);
    shutdown(false);
    resetMediaDatabaseForTesting();
    EXPECT_EQ(count("SELECT TrackPlayCount FROM Tracks"), 2);
}

TEST_F(BackupTest, FailedBackupReplacesNothing)
{
    makeLiveDatabase(3);
    writeFileBytes(firstBackupPath(), "good old backup");
    // The name the copy is written to is taken by a folder, so VACUUM INTO fails.
    writeFileBytes(pendingBackupPath() + "/blocker", "x");
    openLog(4);
    shutdown(true);

    EXPECT_FALSE(db().backupMade());
    EXPECT_EQ(logText().count("[DB]:🗄️💾❌\tError creating backup: \""), 1);
    EXPECT_EQ(readFileBytes(firstBackupPath()), "good old backup");
    EXPECT_FALSE(QFileInfo::exists(secondBackupPath()));
    EXPECT_EQ(storedPlayCount(mediaDatabasePath()), 3);
}

TEST_F(BackupTest, CopyLeftByAnInterruptedBackupIsReplaced)
{
    makeLiveDatabase(1);
    writeFileBytes(pendingBackupPath(), "half a database from a crash");
    shutdown(true);
    EXPECT_TRUE(db().backupMade());
    EXPECT_FALSE(QFileInfo::exists(pendingBackupPath()));
    EXPECT_EQ(storedPlayCount(firstBackupPath()), 1);
}

TEST_F(BackupTest, DatabaseCheck)
{
    makeLiveDatabase(0);
    db().closeDatabaseConnection();
    EXPECT_EQ(databaseCheckProblem(mediaDatabasePath()), "");

    QByteArray bytes = readFileBytes(mediaDatabasePath());
    writeFileBytes(path("cut.db"), bytes.left(bytes.size() / 2));
    EXPECT_NE(databaseCheckProblem(path("cut.db")), "");
    writeFileBytes(path("junk.db"), QByteArray(8192, 'j'));
    EXPECT_NE(databaseCheckProblem(path("junk.db")), "");
    EXPECT_NE(databaseCheckProblem(path("missing.db")), "");
}

// A damaged live file is kept aside and replaced by the newest backup that checks out, or
// by a new database when none does.
TEST_F(BackupTest, DamagedDatabaseIsReplacedByTheNewestSoundBackup)
{
    const auto damage = [](QByteArray bytes, const char *how) {
        const QByteArray kind(how);
        if (kind == "cut") {
            return bytes.left(bytes.size() / 3);
        }
        if (kind == "zeroed header") {
            bytes.replace(0, 100, QByteArray(100, '\0'));
        } else if (kind == "random pages") {
            QRandomGenerator random(7);
            for (qsizetype at = 4096; at + 4096 <= bytes.size(); at += 3 * 4096) {
                for (int i = 0; i < 4096; ++i) {
                    bytes[at + i] = char(random.bounded(256));
                }
            }
        } else {
            bytes = "a text file where the database was\n";
        }
        return bytes;
    };
    struct Case
    {
        const char *damage;
        int soundBackups; // 0: none, 1: only the second, 2: both
        qint64 tracksAfter;
    } cases[] = {
        { "cut", 2, 300 },
        { "zeroed header", 1, 200 },
        { "random pages", 2, 300 },
        { "text file", 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.damage);
        startOver();
        open();
        for (int i = 0; i < 300; ++i) {
            db().insertTrack(track(path(QStringLiteral("t%1.mp3").arg(i)), QString(200, u'x')));
        }
        db().closeDatabaseConnection();
        const QByteArray live = readFileBytes(mediaDatabasePath());
        // The second backup holds 200 tracks, the first all 300.
        open();
        rows("DELETE FROM Tracks WHERE TrackID > 200");
        db().closeDatabaseConnection();
        QFile::copy(mediaDatabasePath(), secondBackupPath());
        writeFileBytes(firstBackupPath(), c.soundBackups == 2 ? live : damage(live, "text"));
        if (c.soundBackups == 0) {
            writeFileBytes(secondBackupPath(), "not a backup");
        }
        writeFileBytes(mediaDatabasePath(), damage(live, c.damage));
        ASSERT_NE(databaseCheckProblem(mediaDatabasePath()), "");

        ASSERT_NE(db().getMediaDb(), nullptr) << db().lastOpenError().toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), c.tracksAfter);
        const QStringList aside = QDir(dataFolder()).entryList({ "jukebox_damaged_*.db" });
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(readFileBytes(dataFolder() + "/" + aside.first()) == damage(live, c.damage));
        // The backups themselves are left as they were.
        EXPECT_EQ(databaseTrackCount(secondBackupPath()), c.soundBackups > 0 ? 200 : -1);
    }
}

// Rows are never deleted, so a database with fewer tracks than a backup was lost or emptied:
// its copy must not push the fuller backups out.
TEST_F(BackupTest, ADatabaseWithFewerTracksThanABackupRotatesNothing)
{
    open();
    for (int i = 0; i < 3; ++i) {
        db().insertTrack(track(path(QStringLiteral("t%1.mp3").arg(i))));
    }
    db().backupMediaDatabase();
    db().closeMediaDatabase();
    resetMediaDatabaseForTesting();
    const QString full = path("full.db");
    ASSERT_TRUE(QFile::copy(firstBackupPath(), full));
    QDir(dataFolder()).removeRecursively();

    openLog(1);
    // A database of one track, and the fuller backup beside it once it is open (at a start
    // the backup would be restored in place of a lost file).
    makeLiveDatabase(0);
    ASSERT_TRUE(QFile::copy(full, firstBackupPath()));
    const QByteArray fullBackup = readFileBytes(firstBackupPath());
    for (int exit = 0; exit < 2; ++exit) {
        shutdown(true);
        resetMediaDatabaseForTesting();
        open();
    }
    EXPECT_TRUE(readFileBytes(firstBackupPath()) == fullBackup);
    EXPECT_FALSE(QFile::exists(secondBackupPath()));
    EXPECT_TRUE(logText().contains("fewer than the 3 of the backup")) << logText().toStdString();
}

// A live file that is missing, emptied, holds no table or lost its schema version, beside
// backups: the newest backup that is a sound jukebox database comes back with its play
// counts, instead of a new database of zero counts that the next exits would rotate into
// both backups.
TEST_F(BackupTest, ALostOrEmptiedDatabaseComesBackFromTheNewestSoundBackup)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &live)> spoil;
        bool firstBackupSound;
        int playsAfter;
    } cases[] = {
        { "missing", [](const QString &live) { QFile::remove(live); }, true, 3 },
        { "emptied", [](const QString &live) { writeFileBytes(live, QByteArray()); }, true, 3 },
        { "no table",
            [](const QString &live) {
                QFile::remove(live);
                SQLite::Database(live.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
                    .exec("PRAGMA user_version = 1");
            },
            true, 3 },
        { "user version 0",
            [](const QString &live) {
                SQLite::Database(live.toStdString(), SQLite::OPEN_READWRITE)
                    .exec("PRAGMA user_version = 0");
            },
            false, 2 },
    };
    openLog(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        makeLiveDatabase(2);
        shutdown(true); // the second backup holds two plays
        resetMediaDatabaseForTesting();
        db().incrementPlayCount(path("a.mp3"));
        shutdown(true); // the first backup holds three
        resetMediaDatabaseForTesting();
        if (!c.firstBackupSound) {
            writeFileBytes(firstBackupPath(), "not a database");
        }
        c.spoil(mediaDatabasePath());

        const qsizetype logged = logText().size();
        ASSERT_NE(db().getMediaDb(), nullptr) << db().lastOpenError().toStdString();
        EXPECT_EQ(count("SELECT TrackPlayCount FROM Tracks"), c.playsAfter);
        const QString opening = logText().mid(logged);
        EXPECT_TRUE(opening.contains("it was restored from the backup")
            || opening.contains("The media database was restored from the backup"))
            << opening.toStdString();
        EXPECT_EQ(databasePlayCount(secondBackupPath()), 2); // the backups stay as they were
        // The next exits keep the counts, and rotate them into the backups.
        for (int exit = 0; exit < 2; ++exit) {
            open();
            shutdown(true);
            resetMediaDatabaseForTesting();
            EXPECT_EQ(databasePlayCount(mediaDatabasePath()), c.playsAfter);
        }
        EXPECT_EQ(databasePlayCount(firstBackupPath()), c.playsAfter);
        EXPECT_EQ(databasePlayCount(secondBackupPath()), c.playsAfter);
    }

    // A true first start, with no backup, builds the new database as always.
    startOver();
    const qsizetype logged = logText().size();
    open();
    EXPECT_FALSE(logText().mid(logged).contains("restored"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Genres"), 1768);
}

// What a kill or a power cut between the steps of the exit's swap leaves, of this version
// and of the three renames before it: the next start makes the files whole, with the last
// run's plays in the live file, and nothing of them lost.
TEST_F(BackupTest, TheFilesAnInterruptedSwapLeavesAreMadeWholeAtTheNextStart)
{
    struct Case
    {
        const char *name;
        // From the live file of three plays and the first backup of two.
        std::function<void()> interrupt;
        int firstPlaysAfter;
    } cases[] = {
        { "three renames, stopped after the second (no live file)",
            [] {
                QFile::rename(firstBackupPath(), secondBackupPath());
                QFile::copy(mediaDatabasePath(), swapPath()); // the checked copy
                QFile::rename(mediaDatabasePath(), firstBackupPath());
            },
            3 },
        { "three renames, stopped after the first (no first backup)",
            [] {
                QFile::rename(firstBackupPath(), secondBackupPath());
                QFile::copy(mediaDatabasePath(), swapPath());
            },
            3 },
        { "stopped after the second name of the live file",
            [] {
                ASSERT_EQ(::link(QFile::encodeName(mediaDatabasePath()).constData(),
                              QFile::encodeName(swapPath()).constData()),
                    0);
            },
            2 },
        { "stopped after the backup became the live file",
            [] {
                QFile::rename(firstBackupPath(), secondBackupPath());
                QFile::copy(mediaDatabasePath(), firstBackupPath());
                QFile::rename(mediaDatabasePath(), swapPath());
                QFile::rename(firstBackupPath(), mediaDatabasePath());
            },
            3 },
    };
    openLog(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        makeLiveDatabase(2);
        db().closeDatabaseConnection();
        QFile::copy(mediaDatabasePath(), firstBackupPath());
        resetMediaDatabaseForTesting();
        db().incrementPlayCount(path("a.mp3"));
        db().closeDatabaseConnection();
        c.interrupt();
        if (HasFatalFailure()) {
            return;
        }

        const qsizetype logged = logText().size();
        ASSERT_NE(db().getMediaDb(), nullptr) << db().lastOpenError().toStdString();
        EXPECT_EQ(count("SELECT TrackPlayCount FROM Tracks"), 3);
        EXPECT_FALSE(QFileInfo::exists(swapPath()));
        EXPECT_EQ(databasePlayCount(firstBackupPath()), c.firstPlaysAfter);
        EXPECT_TRUE(
            logText().mid(logged).contains("The last exit stopped while it swapped in the backup"))
            << logText().toStdString();
        shutdown(true);
        resetMediaDatabaseForTesting();
        EXPECT_EQ(databasePlayCount(mediaDatabasePath()), 3);
        EXPECT_EQ(databasePlayCount(firstBackupPath()), 3);
        EXPECT_FALSE(QFileInfo::exists(swapPath()));
    }
}

// A database created in this run never pushes out a backup that holds play counts (here a
// backup that came while it ran; at a start a sound one is restored instead).
TEST_F(BackupTest, ADatabaseCreatedInThisRunRotatesNoBackupThatHoldsPlays)
{
    makeLiveDatabase(4);
    db().closeDatabaseConnection();
    const QString played = path("played.db");
    QFile::copy(mediaDatabasePath(), played);
    startOver();
    makeLiveDatabase(0); // created in this run, with the same track
    QFile::copy(played, firstBackupPath());
    const QByteArray kept = readFileBytes(firstBackupPath());
    openLog(1);
    shutdown(true);
    EXPECT_FALSE(db().backupMade());
    EXPECT_TRUE(readFileBytes(firstBackupPath()) == kept);
    EXPECT_FALSE(QFileInfo::exists(secondBackupPath()));
    EXPECT_TRUE(logText().contains("The database was created in this run and the backup"))
        << logText().toStdString();
}

// Another program's database, or a jukebox database of a version this one does not know, is
// refused and left as it is; a file another program holds locked is refused until it lets go.
TEST_F(BackupTest, ADatabaseThatCannotBeUsedIsRefusedAndLeftAsItIs)
{
    struct Case
    {
        const char *name;
        const char *sql;
    } cases[] = {
        { "another program's", "CREATE TABLE Photos (Id INTEGER); PRAGMA user_version = 1;" },
        { "a later version",
            "CREATE TABLE Tracks (TrackID, TrackTitle, Filename, ArtistId, AlbumId, MediaTypeId, "
            "TrackDuration, TrackPlayCount, IsAvailable); PRAGMA user_version = 7;" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startOver();
        QDir().mkpath(dataFolder());
        SQLite::Database(
            mediaDatabasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
            .exec(c.sql);
        const QByteArray before = readFileBytes(mediaDatabasePath());
        EXPECT_EQ(db().getMediaDb(), nullptr);
        EXPECT_EQ(db().lastOpenProblem(), MediaDatabase::OpenProblem::foreign);
        EXPECT_TRUE(db().lastOpenError().contains("not this jukebox's database"))
            << db().lastOpenError().toStdString();
        EXPECT_TRUE(readFileBytes(mediaDatabasePath()) == before);
    }

    for (const char *lock : { "BEGIN EXCLUSIVE", "BEGIN IMMEDIATE" }) {
        SCOPED_TRACE(lock);
        startOver();
        makeLiveDatabase(1);
        db().closeDatabaseConnection();
        {
            SQLite::Database other(mediaDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
            other.exec(lock);
            other.exec("UPDATE Tracks SET TrackTitle = TrackTitle");
            EXPECT_EQ(db().getMediaDb(), nullptr);
            EXPECT_EQ(db().lastOpenProblem(), MediaDatabase::OpenProblem::locked);
            EXPECT_EQ(mediaDbHandle, nullptr);
            other.exec("ROLLBACK");
        }
        ASSERT_NE(db().getMediaDb(), nullptr) << db().lastOpenError().toStdString();
        EXPECT_EQ(db().lastOpenProblem(), MediaDatabase::OpenProblem::none);
        EXPECT_EQ(count("SELECT TrackPlayCount FROM Tracks"), 1);
    }
}

TEST_F(BackupTest, WriteAfterBackupKeepsLiveFile)
{
    makeLiveDatabase(1);
    db().backupMediaDatabase();
    db().incrementPlayCount(path("a.mp3")); // the copy does not hold this
    db().closeMediaDatabase();
    EXPECT_EQ(storedPlayCount(mediaDatabasePath()), 2);
    EXPECT_EQ(storedPlayCount(firstBackupPath()), 1);
}

TEST_F(BackupTest, SwapThatCannotRenameKeepsLiveFile)
{
    makeLiveDatabase(4);
    // A folder with content where the swap file goes makes the first rename fail.
    writeFileBytes(swapPath() + "/blocker", "x");
    openLog(1);
    shutdown(true);
    EXPECT_TRUE(logText().contains("Swapping in the backup failed"));
    EXPECT_EQ(storedPlayCount(mediaDatabasePath()), 4);
    EXPECT_EQ(storedPlayCount(firstBackupPath()), 4);
}

// The backup swapped in at the exit takes the live file's permissions: a database the owner
// made read-only stays read-only.
TEST_F(BackupTest, TheSwapKeepsTheLiveFilesPermissions)
{
    makeLiveDatabase(2);
    const auto mode = [](const QString &file) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    ASSERT_EQ(::chmod(QFile::encodeName(mediaDatabasePath()).constData(), 0440), 0);
    shutdown(true);
    EXPECT_EQ(storedPlayCount(mediaDatabasePath()), 2);
    EXPECT_EQ(mode(mediaDatabasePath()), 0440u);
    EXPECT_FALSE(QFileInfo::exists(swapPath()));
}

TEST(FileSwap, FailedRenameUndoesTheEarlierOnes)
{
    QTemporaryDir dir;
    const QString live = dir.path() + "/live", first = dir.path() + "/bk01",
                  swap = dir.path() + "/swap";
    const std::vector<RenameStep> steps = { { first, swap }, { live, first }, { swap, live } };
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        writeFileBytes(live, "live");
        writeFileBytes(first, "copy");
        int step = 0;
        const auto flaky = [&](const QString &from, const QString &to) {
            return step++ != failing && renameFile(from, to);
        };
        EXPECT_FALSE(renameAllOrNone(steps, flaky));
        EXPECT_EQ(readFileBytes(live), "live");
        EXPECT_EQ(readFileBytes(first), "copy");
        EXPECT_FALSE(QFileInfo::exists(swap));
    }
    EXPECT_TRUE(renameAllOrNone(steps));
    EXPECT_EQ(readFileBytes(live), "copy");
    EXPECT_EQ(readFileBytes(first), "live");
}
