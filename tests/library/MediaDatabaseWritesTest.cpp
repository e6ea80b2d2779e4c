/*
 * Checks what each write to the media database changes, what it returns and what it leaves alone.
 * The tests write through the library, then read the tables with raw queries, so a fault in the
 * reading methods cannot hide one in the writes. Time is under the tests' control: inserts and
 * availability updates stamp rows with a scan timestamp that stays the same until it is reset, and
 * the marking of vanished files compares against it. The last test adds a second connection to
 * tell committed rows from rows still inside a transaction.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include "MediaDbFixture.h"
#include "core/Log.h"

namespace {

// The text form of the fixture's starting time, with all six decimals. It is compared as text
// because reading it as a date would lose the last three.
const char *const firstStamp = "2024-03-05 21:07:09.123456";

} // namespace

TEST_F(MediaDbTest, InsertTrackStoresEveryValue)
{
    open();
    TrackRecord t = track(path("a.flac"), QStringLiteral("Tide"));
    t.genreId = 17;
    t.trackChecksum = QStringLiteral("abc123");
    db().insertTrack(t);

    const SqlRows stored = rows("SELECT * FROM Tracks");
    ASSERT_EQ(stored.size(), 1u);
    const SqlRow &r = stored[0];
    EXPECT_EQ(optionalText(r, "TrackTitle"), "Tide");
    EXPECT_EQ(optionalText(r, "Filename"), path("a.flac"));
    EXPECT_EQ(optionalReal(r, "TrackDuration"), 215000.0);
    EXPECT_EQ(optionalInt(r, "AlbumId"), 1);
    EXPECT_EQ(optionalInt(r, "ArtistId"), 1);
    EXPECT_EQ(optionalInt(r, "GenreId"), 17);
    EXPECT_EQ(optionalInt(r, "TrackNumber"), 3);
    EXPECT_EQ(optionalInt(r, "TrackReleaseYear"), 2019);
    EXPECT_EQ(optionalInt(r, "MediaTypeId"), audioMediaType);
    EXPECT_EQ(optionalText(r, "MediaFiletype"), "mp3");
    EXPECT_EQ(optionalInt(r, "PartOfSet"), 1);
    EXPECT_EQ(optionalInt(r, "SetSize"), 0);
    EXPECT_EQ(optionalInt(r, "TrackPlayCount"), 0);
    EXPECT_EQ(optionalInt(r, "IsAvailable"), 1);
    // A first insert writes the same stamp to both columns. Only the second one moves when the
    // file is met again.
    EXPECT_EQ(optionalText(r, "TrackDateAdded"), firstStamp);
    EXPECT_EQ(optionalText(r, "TrackLastUpdated"), firstStamp);
    EXPECT_EQ(optionalText(r, "TrackChecksum"), "abc123");
}

TEST_F(MediaDbTest, UpsertOfKnownFileChangesOnlyLastUpdatedAndAvailability)
{
    open();
    db().insertTrack(track(path("a.mp3"), QStringLiteral("Original")));
    db().incrementPlayCount(path("a.mp3"));
    open().execute("UPDATE Tracks SET IsAvailable = 0");
    // The snapshot is taken after the play count went to 1 and the track was switched off, so that
    // a second insert has something to preserve and something to restore.
    const SqlRow before = rows("SELECT * FROM Tracks").at(0);

    // The next run's scan meets the same file with other tags.
    resetScanTimestampForTesting();
    // The scan timestamp is kept for a whole run. Without the reset above, the second insert would
    // reuse the first stamp whatever the clock says.
    setClock(QDateTime(QDate(2024, 4, 1), QTime(8, 0, 0, 500)));
    TrackRecord changed = track(path("a.mp3"), QStringLiteral("Renamed"));
    // Every value here differs from the stored one, so any column that the second insert
    // overwrites shows up in the comparison below.
    changed.artistId = 5;
    changed.albumId = 6;
    changed.genreId = 7;
    changed.trackPlayCount = 0;
    changed.trackDuration = 1.0;
    db().insertTrack(changed);

    const SqlRows after = rows("SELECT * FROM Tracks");
    ASSERT_EQ(after.size(), 1u);
    // Both rows come from SELECT * on the same table, so equal positions mean equal columns.
    // Looping over them all means that a column added later is checked too.
    for (int i = 0; i < before.size(); ++i) {
        const QString column = before.at(i).first;
        if (column == "TrackLastUpdated" || column == "IsAvailable") {
            continue;
        }
        EXPECT_EQ(after[0].at(i).second, before.at(i).second) << column.toStdString();
    }
    EXPECT_EQ(optionalText(after[0], "TrackLastUpdated"), "2024-04-01 08:00:00.500");
    EXPECT_EQ(optionalInt(after[0], "IsAvailable"), 1);
    // The new record carried 0 plays, but the user's count of 1 survives the rescan.
    EXPECT_EQ(optionalInt(after[0], "TrackPlayCount"), 1);
}

TEST_F(MediaDbTest, InsertTrackWithoutTitleWritesNothing)
{
    open();
    openLog(1);
    TrackRecord untitled = track(path("untitled.mp3"));
    // A missing title is an error and writes nothing, while the empty title further down is a
    // value like any other and is stored. The two must not be merged into one check.
    untitled.trackTitle.reset();
    db().insertTrack(untitled);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 0);
    EXPECT_EQ(logText().count("[DB]:🗄️❌\tERROR:\tProblem adding media item:\t\""
                  + path("untitled.mp3") + "\":\n\""),
        1);

    db().insertTrack(track(path("empty.mp3"), QString("")));
    EXPECT_EQ(scalar("SELECT TrackTitle FROM Tracks"), text(""));
}

TEST_F(MediaDbTest, WritesThatNeedAnOpenConnection)
{
    // Before the first open these do nothing and report their "not open" value.
    db().insertTrack(track(path("a.mp3")));
    db().insertGenre(QStringLiteral("Polka"));
    EXPECT_EQ(db().setTrackAvailable(path("a.mp3")), 0);
    EXPECT_EQ(db().insertArtist("X"), -1);
    EXPECT_EQ(db().insertAlbum("Y", 1), std::nullopt);
    // The writes above did not open the database as a side effect, unlike getMediaDb(), which
    // opens it on demand.
    EXPECT_EQ(mediaDbHandle, nullptr);

    open();
    // Nothing was queued for later either: after opening there are no tracks and only the default
    // artist.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Artists"), 1);
}

TEST_F(MediaDbTest, SetTrackAvailable)
{
    open();
    db().insertTrack(track(path("a.mp3")));
    // The text 'old' can never be a real stamp, so the check below proves that the call rewrote
    // the column.
    open().execute("UPDATE Tracks SET IsAvailable = 0, TrackLastUpdated = 'old'");
    openLog(1); // these lines are written at every level
    EXPECT_EQ(db().setTrackAvailable(path("a.mp3")), 1);
    EXPECT_EQ(db().setTrackAvailable(path("missing.mp3")), 0);
    EXPECT_EQ(count("SELECT IsAvailable FROM Tracks"), 1);
    EXPECT_EQ(scalar("SELECT TrackLastUpdated FROM Tracks"), text(firstStamp));
    const QString log = logText();
    EXPECT_TRUE(log.contains("[DB]:🗄️\tTrack updated successfully. Rows affected: 1"));
    EXPECT_TRUE(log.contains("[DB]:🗄️\tNo track found with the specified filename."));
}

TEST_F(MediaDbTest, MarkUnavailableTracks)
{
    open();
    // The three tracks stand for the three cases: stamped in this scan, stamped in an earlier one
    // and never stamped.
    for (const char *name : { "same.mp3", "older.mp3", "never.mp3" }) {
        db().insertTrack(track(path(name)));
    }
    open().execute(
        "UPDATE Tracks SET TrackLastUpdated = '2023-01-01 00:00:00.000' WHERE Filename = ?",
        { path("older.mp3") });
    open().execute(
        "UPDATE Tracks SET TrackLastUpdated = NULL WHERE Filename = ?", { path("never.mp3") });
    openLog(4);

    // Only "older.mp3" is marked. A stamp equal to the limit does not count as older, and in SQL a
    // comparison with NULL is never true, so the undated track keeps its availability.
    EXPECT_EQ(db().markUnavailableTracks(scanTimestamp()), 1);
    struct Case
    {
        const char *file;
        qint64 available;
    } cases[] = { { "same.mp3", 1 }, { "older.mp3", 0 }, { "never.mp3", 1 } };
    for (const Case &c : cases) {
        EXPECT_EQ(count("SELECT IsAvailable FROM Tracks WHERE Filename = ?", { path(c.file) }),
            c.available)
            << c.file;
    }
    // Stored as the integer 0, which the availability query compares with.
    EXPECT_EQ(
        scalar("SELECT typeof(IsAvailable) FROM Tracks WHERE Filename = ?", { path("older.mp3") }),
        text("integer"));

    // Once every dated row carries the timestamp, nothing is left to mark.
    db().setTrackAvailable(path("older.mp3"));
    // setTrackAvailable has just given "older.mp3" the current scan timestamp, so it no longer
    // counts as older. The undated track is passed over again, and the result is 0.
    EXPECT_EQ(db().markUnavailableTracks(scanTimestamp()), 0);
    const QString log = logText();
    EXPECT_TRUE(log.contains(
        "[DB]:🗄️\tAvailability of tracks updated successfully. Tracks affected: 1"));
    EXPECT_TRUE(log.contains(
        "[DB]:🗄️⚠️\tWARNING: No Availability of tracks update has been performed."));
}

TEST_F(MediaDbTest, ArtistAlbumAndGenreInserts)
{
    open();
    const qint64 artist = db().insertArtist("Lanterns");
    // The default artist already has id 1.
    EXPECT_GT(artist, 1);
    // A duplicate returns 0 and not the id of the existing row, so a caller that needs the id has
    // to look it up by name.
    EXPECT_EQ(db().insertArtist("Lanterns"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Artists WHERE ArtistName = 'Lanterns'"), 1);

    const std::optional<qint64> first = db().insertAlbum("Night Roads", artist);
    // Albums have no such rule: the same title and artist give a second row with its own id.
    // Callers that want one album must search before they insert.
    const std::optional<qint64> second = db().insertAlbum("Night Roads", artist);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Albums WHERE AlbumTitle = 'Night Roads'"), 2);

    const qint64 genresBefore = count("SELECT COUNT(*) FROM Genres");
    // A missing name and a known genre are both ignored without an error, so the row count stays
    // as it was.
    db().insertGenre(std::nullopt);
    db().insertGenre(QStringLiteral("Blues"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Genres"), genresBefore);
    db().insertGenre(QStringLiteral("Kitchen Sink Polka"));
    EXPECT_EQ(db().getGenresByName("Kitchen Sink Polka").size(), 1);
}

TEST_F(MediaDbTest, IncrementPlayCount)
{
    open();
    db().insertTrack(track(path("Music/a.mp3")));
    openLog(3);
    EXPECT_EQ(db().incrementPlayCount(path("Music/a.mp3")), 1);
    EXPECT_EQ(db().incrementPlayCount(path("Music/a.mp3")), 2);
    // The stored name must match exactly: no normalising, no case folding.
    for (const QString &other : { path("music/a.mp3"), path("Music//a.mp3"), path("b.mp3") }) {
        EXPECT_EQ(db().incrementPlayCount(other), std::nullopt) << other.toStdString();
    }
    // The three misses changed nothing, so the count is still the 2 from the exact matches.
    EXPECT_EQ(count("SELECT TrackPlayCount FROM Tracks"), 2);
    EXPECT_TRUE(logText().contains("[DB]:🗄️\tPlaycount not updated for:\t\"" + path("b.mp3")
        + "\". This might mean the filename does not exist."));
}

TEST_F(MediaDbTest, WriteBatchCommitsInGroupsAndKeepsGoodRows)
{
    open();
    // A second connection sees only what has been committed, which makes the group boundaries of
    // the batch visible.
    SQLite::Database outside(mediaDatabasePath().toStdString(), SQLite::OPEN_READONLY);
    const auto committed
        = [&] { return outside.execAndGet("SELECT COUNT(*) FROM Tracks").getInt(); };
    {
        // With a group size of 2, tracks 1 and 2 are committed together. Track 3 fails without
        // taking its neighbours with it, and track 4 starts the next group. The batch therefore
        // sees 3 rows while the outside sees 2.
        MediaWriteBatch batch(2);
        db().insertTrack(track(path("1.mp3")));
        db().insertTrack(track(path("2.mp3")));
        TrackRecord broken = track(path("3.mp3"));
        broken.mediaFiletype.reset(); // NOT NULL: this one fails
        db().insertTrack(broken);
        db().insertTrack(track(path("4.mp3")));
        EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 3); // the batch sees its own rows
        EXPECT_EQ(committed(), 2);
        EXPECT_TRUE(open().inTransaction());
    }
    EXPECT_FALSE(open().inTransaction());
    // Leaving the scope commits the unfinished group, so track 4 becomes visible outside.
    EXPECT_EQ(committed(), 3);

    // A batch still open at close is committed, not lost.
    db().beginWriteBatch();
    db().insertTrack(track(path("5.mp3")));
    db().closeDatabaseConnection();
    // The three earlier tracks plus the one that was still waiting when the connection closed.
    EXPECT_EQ(committed(), 4);
}
