#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>

#include "MediaDbFixture.h"
#include "TestSupport.h"
#include "core/Log.h"

namespace {

// Names that start with "sqlite_" are left out because SQLite makes those objects itself, for
// example the indexes behind UNIQUE columns. The fixed sort order lets callers compare the result
// with a literal list.
QStringList names(SqliteConnection &db, const char *type)
{
    QStringList result;
    for (const SqlRow &row :
        db.rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT "
                                   "LIKE 'sqlite_%' ORDER BY name"),
            { QString::fromLatin1(type) })) {
        result << requiredText(row, QStringLiteral("name"));
    }
    return result;
}

} // namespace

TEST_F(MediaDbTest, NewFileGetsSchemaAndSeeds)
{
    // Both names contain apostrophes, which would end an SQL string literal early if they were
    // pasted into the statement unescaped. They must be set before open(), since that call writes
    // the seed rows.
    defaultArtist = QStringLiteral("Rock 'n' Roll Bands");
    defaultAlbum = QStringLiteral("Don't Stop");
    openLog(5);
    // The folder must be absent at the start, so that the checks below prove that opening creates
    // both the folder and the file.
    ASSERT_FALSE(QDir(dataFolder()).exists());

    SqliteConnection &c = open();
    EXPECT_EQ(mediaDatabasePath(), path("data/jukebox.db"));
    EXPECT_TRUE(QFileInfo(mediaDatabasePath()).isFile());
    // The version marks a finished create step. A step that fails leaves it at 0, which makes the
    // next open try again.
    EXPECT_EQ(c.userVersion(), 1);
    EXPECT_EQ(names(c, "table"),
        QStringList({ "Albums", "Artists", "Genres", "MediaInfoSchema", "MediaTypes", "Tracks",
            "playlist_track", "playlists" }));
    EXPECT_EQ(names(c, "index").filter(QStringLiteral("IFK_")).size(), 6);

    EXPECT_EQ(scalar("SELECT ArtistName FROM Artists WHERE ArtistID = 1"), SqlValue(defaultArtist));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Artists"), 1);
    const SqlRows albums = rows("SELECT AlbumID, AlbumTitle, AlbumArtistID FROM Albums");
    ASSERT_EQ(albums.size(), 1u);
    // The default album belongs to artist 1, so the default artist has to be stored with exactly
    // that id. Tracks from the fixture rely on both ids.
    EXPECT_EQ(albumRecordFromRow(albums[0]).albumTitle, defaultAlbum);
    EXPECT_EQ(albumRecordFromRow(albums[0]).albumArtistId, 1);
    EXPECT_EQ(scalar("SELECT Name FROM MediaTypes WHERE MediaTypeID = 1"), text("audio"));
    EXPECT_EQ(scalar("SELECT Name FROM MediaTypes WHERE MediaTypeID = 2"), text("video"));

    // The table holds 1768 rows while the log lines below report 1877 genres. The logged number is
    // the count fetched, not the count of rows that ended up in the table, so the two must not be
    // aligned.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Genres"), 1768);
    EXPECT_EQ(scalar("SELECT Name FROM Genres WHERE GenreID = 1"), text("Blues"));
    EXPECT_EQ(scalar("SELECT Name FROM Genres WHERE GenreID = 2"), text("Classic Rock"));
    EXPECT_EQ(scalar("SELECT Name FROM Genres WHERE GenreID = 193"), text("2 Tone"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Genres WHERE GenreID IN (0, 361)"), 0);

    const SqlRows info = rows("SELECT DBVersionId, Comments, DBDateCreated FROM MediaInfoSchema");
    ASSERT_EQ(info.size(), 1u);
    // An exact comparison of doubles works here because the stored value and the literal are the
    // same decimal number, read back without arithmetic.
    EXPECT_EQ(optionalReal(info[0], "DBVersionId"), 1.3);
    EXPECT_EQ(optionalText(info[0], "Comments"), "Initial beta - file checksum capability.");
    EXPECT_EQ(optionalText(info[0], "DBDateCreated"), "2024-03-05 21:07:09.123456");

    const QString log = logText();
    EXPECT_TRUE(log.contains("[DB]:🗄️\tAttempting to initialise database (\""
        + mediaDatabasePath() + "\")- this is a full wipe."));
    EXPECT_TRUE(
        log.contains("[DB]:🗄️\tEnabled database journaling ({journal_mode: truncate})."));
    EXPECT_TRUE(log.contains("[DB]:🗄️\tAlbum Artists Table checks out OK. \"" + defaultArtist
        + "\" entry created."));
    EXPECT_TRUE(log.contains("[DB]:🗄️\tFetched 1877 genres..."));
    EXPECT_TRUE(log.contains("[DB]:🗄️\t\"Genres\" Table checks out OK. 1877 genres added."));
}

TEST_F(MediaDbTest, PragmasTakeEffect)
{
    SqliteConnection &c = open();
    EXPECT_EQ(scalar("PRAGMA journal_mode"), text("truncate"));
    EXPECT_EQ(scalar("PRAGMA auto_vacuum"), SqlValue(qint64(1))); // 1 is FULL
    // The reference c comes from the connection that is closed here, so it must not be used from
    // this point on.
    db().closeDatabaseConnection();
    (void)c;

    // The file itself records auto_vacuum; journal_mode belongs to each connection and is
    // set again on every open.
    {
        // A separate read-only connection runs none of the library's own setup, so the value it
        // reports can only come from the file.
        SQLite::Database plain(mediaDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(plain.execAndGet("PRAGMA auto_vacuum").getInt(), 1);
    }
    EXPECT_EQ(scalar("PRAGMA journal_mode"), text("truncate"));
}

TEST_F(MediaDbTest, ReopenKeepsRowsAndSkipsCreation)
{
    open();
    db().insertTrack(track(path("music/a.mp3")));
    // The play count and the extra artist are marks that a second creation would wipe or a second
    // seeding would disturb.
    EXPECT_EQ(db().incrementPlayCount(path("music/a.mp3")), 1);
    db().insertArtist(QStringLiteral("Someone"));
    db().closeDatabaseConnection();

    openLog(5);
    open();
    // The log was opened after the first run's work, so it covers the reopening alone.
    EXPECT_FALSE(logText().contains("Attempting to initialise database"));
    EXPECT_EQ(
        count("SELECT TrackPlayCount FROM Tracks WHERE Filename = ?", { path("music/a.mp3") }), 1);
    // The default artist and "Someone". A repeated seeding would show up in this count or in the
    // two below it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Artists"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Genres"), 1768);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MediaInfoSchema"), 1);
}

// No database file can be made where it belongs (a folder that cannot be written): the
// library lives in memory for the run, so the jukebox still plays what it finds.
TEST_F(MediaDbTest, ADatabaseThatCannotBeCreatedIsKeptInMemory)
{
    // A regular file with the folder's name stops the folder from being made whatever rights the
    // user has, so the failure does not depend on permissions.
    writeFileBytes(path("data"), "a file where the data folder belongs");
    openLog(1);
    SqliteConnection &c = open();
    EXPECT_TRUE(logText().contains("The media database \"" + mediaDatabasePath()
        + "\" cannot be created (cannot create the folder \"" + path("data")
        + "\"): the library is kept in memory for this run only."))
        << logText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(mediaDatabasePath()));
    // The in-memory library gets the same eight tables as a file would, and the next line shows
    // that the seed rows are there too.
    EXPECT_EQ(names(c, "table").size(), 8);
    EXPECT_GT(db().getArtistIdByName(QStringLiteral("Various Artists")), 0);
}

TEST_F(MediaDbTest, FailedCreateStepLeavesVersionZeroAndRetries)
{
    // An index that holds the name of the last table makes the create step fail late,
    // after several tables and seed rows were written.
    QDir().mkpath(dataFolder());
    {
        // Tables and indexes share one namespace in SQLite, so creating a table called Tracks
        // fails while this index exists. The prepared file still has user_version 0, which is why
        // opening it runs the create step at all.
        SQLite::Database prepared(
            mediaDatabasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        prepared.exec("CREATE TABLE Other (x); CREATE INDEX Tracks ON Other (x);");
    }
    openLog(1);
    // A failed open is reported by a null pointer and a text in lastOpenError(), not by an
    // exception that reaches the caller.
    EXPECT_EQ(db().getMediaDb(), nullptr);
    EXPECT_FALSE(db().lastOpenError().isEmpty());
    EXPECT_EQ(mediaDbHandle, nullptr);
    EXPECT_TRUE(logText().contains("[DB]:🗄️❌\tERROR:\tCannot open the media database"));
    {
        // The plain connection inspects the file without starting another create attempt. Its
        // scope ends before the library opens the file again, so it cannot hold a lock in the way.
        SQLite::Database check(mediaDatabasePath().toStdString(), SQLite::OPEN_READWRITE);
        EXPECT_EQ(check.execAndGet("PRAGMA user_version").getInt(), 0);
        EXPECT_FALSE(check.tableExists("MediaInfoSchema")); // the earlier work rolled back
        EXPECT_FALSE(check.tableExists("Artists"));
        // This removes the only obstacle, so the next attempt can succeed.
        check.exec("DROP INDEX Tracks;");
    }
    // Reads without a database return their empty value.
    EXPECT_TRUE(db().getAvailableTracks().isEmpty());
    EXPECT_EQ(db().getArtistIdByName("x"), -1);

    // The failure is not remembered: the same object opens the file in the same run, and success
    // clears the earlier error text.
    ASSERT_NE(db().getMediaDb(), nullptr);
    EXPECT_EQ(open().userVersion(), 1);
    EXPECT_TRUE(db().lastOpenError().isEmpty());
}

TEST_F(MediaDbTest, FileThatIsNotADatabaseIsKeptAsideAndANewOneMade)
{
    const QByteArray junk("this is not an SQLite file, but it must survive being opened\n");
    writeFileBytes(mediaDatabasePath(), junk);
    openLog(1);
    ASSERT_NE(db().getMediaDb(), nullptr);
    EXPECT_TRUE(logText().contains("is damaged")) << logText().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 0);
    // The name has a variable middle part, so the file is found by pattern. Exactly one match is
    // expected.
    const QStringList aside = QDir(dataFolder()).entryList({ "jukebox_damaged_*.db" });
    ASSERT_EQ(aside.size(), 1);
    // The bytes must be identical, since the file may be the user's only copy. It is moved aside,
    // not repaired or rewritten.
    EXPECT_EQ(readFileBytes(dataFolder() + "/" + aside.first()), junk);
}

TEST(SqliteConnection, DeclaredNamesConflictRuleAndIdentifiers)
{
    QTemporaryDir dir;
    // The call creates the missing folders and stores the 3 as the schema version, and the
    // callback builds the tables. On failure the connection is empty and the error text says why.
    SqliteConnection::OpenResult opened
        = SqliteConnection::open(dir.path() + "/sub/folder/t.db", 3, {},
            [](SqliteConnection &c) {
                c.execute("CREATE TABLE T (TrackID INTEGER PRIMARY KEY, Name TEXT UNIQUE);");
            },
            {});
    ASSERT_TRUE(opened.connection) << opened.error.toStdString();
    SqliteConnection &c = *opened.connection;
    EXPECT_EQ(c.userVersion(), 3);

    // An insert returns the new row id. Under the ignore rule a duplicate returns 0, which is no
    // valid id here, while the default rule throws for the same row.
    EXPECT_EQ(c.insert("T", { { "Name", QString("a") } }, ConflictRule::ignore), 1);
    EXPECT_EQ(c.insert("T", { { "Name", QString("a") } }, ConflictRule::ignore), 0);
    EXPECT_THROW(c.insert("T", { { "Name", QString("a") } }), std::exception);

    // Column names match in any letter case, but the result carries the spelling from CREATE
    // TABLE: asking for "trackid" gives "TrackID". The columns keep the order in which they were
    // asked for.
    const SqlRows result
        = c.query("T", { "trackid", "NAME" }, "name = ?", { QString("a") }, "trackID", 1);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].at(0).first, "TrackID");
    EXPECT_EQ(result[0].at(1).first, "Name");
    EXPECT_EQ(c.update("T", { { "Name", QString("b") } }, "TrackID = ?", { qint64(1) }), 1);

    // Names are the program's constants; anything else never reaches the SQL text.
    EXPECT_THROW(c.query("T; DROP TABLE T"), SqlError);
    EXPECT_THROW(c.insert("T", { { "Name) VALUES ('x'); --", QString("y") } }), SqlError);
    EXPECT_THROW(requiredInt(result[0], "Name"), SqlError); // text where an integer is due
    // The table and its single row are still there, so none of the rejected texts was run.
    EXPECT_EQ(c.query("T").size(), 1u);
}

TEST(SqliteConnection, RepeatedStatementsSeeTheirOwnArgumentsAndTheCurrentSchema)
{
    QTemporaryDir dir;
    SqliteConnection::OpenResult opened = SqliteConnection::open(dir.path() + "/t.db", 1, {},
        [](SqliteConnection &c) {
            c.execute("CREATE TABLE T (TrackID INTEGER PRIMARY KEY, Name TEXT UNIQUE);");
        },
        {});
    ASSERT_TRUE(opened.connection) << opened.error.toStdString();
    SqliteConnection &c = *opened.connection;

    // The same text run again: a failure in between leaves nothing behind, and each run
    // binds its own values.
    EXPECT_EQ(c.insert("T", { { "Name", QString("a") } }), 1);
    EXPECT_THROW(c.insert("T", { { "Name", QString("a") } }), std::exception);
    // The row id is 2, not 3: the failed insert above used up no id and left no stale value bound
    // for this run.
    EXPECT_EQ(c.insert("T", { { "Name", QString("b") } }), 2);
    for (const char *name : { "a", "b", "c" }) {
        const SqlRows found = c.query("T", { "TrackID" }, "Name = ?", { QString(name) });
        EXPECT_EQ(found.size(), *name == 'c' ? 0u : 1u) << name;
    }
    // The return value is the number of rows changed. No row has id 9, so this gives 0, and the
    // same text with id 2 gives 1.
    EXPECT_EQ(c.execute("UPDATE T SET Name = ? WHERE TrackID = ?", { QString("z"), qint64(9) }), 0);
    EXPECT_EQ(c.execute("UPDATE T SET Name = ? WHERE TrackID = ?", { QString("z"), qint64(2) }), 1);

    // A query stopped after its first row holds no lock that blocks a later schema change,
    // and an all-columns query afterwards shows the new column.
    EXPECT_EQ(c.query("T", {}, {}, {}, "TrackID", 1).size(), 1u);
    EXPECT_EQ(c.rawQuery("SELECT * FROM T").front().size(), 2);
    c.execute("ALTER TABLE T ADD COLUMN Extra TEXT;");
    // This is the same text as before the ALTER TABLE. A statement kept from the first run must
    // therefore be prepared anew, or it would still report two columns instead of three.
    const SqlRows widened = c.rawQuery("SELECT * FROM T");
    ASSERT_EQ(widened.size(), 2u);
    EXPECT_EQ(widened.front().size(), 3);
    EXPECT_EQ(widened.front().at(2).first, "Extra");
    c.execute("DROP TABLE T;");
    EXPECT_THROW(c.query("T"), std::exception);
}
