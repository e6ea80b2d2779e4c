#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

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
        resetMediaDatabaseForTesting();
        QDir(dataFolder()).removeRecursively();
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
