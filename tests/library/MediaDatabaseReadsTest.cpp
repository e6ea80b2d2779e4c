/*
 * Checks what the read side of the media database returns for stored, damaged, missing and empty
 * data. Most tests build on a fixture that opens a fresh database and adds one artist and one
 * album, then write rows through the library or with raw SQL and read them back through the lookup
 * methods. The raw updates create states that the insert path would not, such as a text in a
 * number column. The last two tests leave the tables alone and feed value tables to the duration
 * and date parsers on which the row readers' tolerance of odd data rests.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "MediaDbFixture.h"
#include "core/Log.h"

namespace {

class MediaReadsTest : public MediaDbTest
{
protected:
    // The order matters: inserts do nothing until a connection is open, so an insertAlbum before
    // open() would give an empty optional and the dereference below would be undefined. The
    // default artist and album already hold id 1, so these two rows get later ids.
    void SetUp() override
    {
        MediaDbTest::SetUp();
        open();
        artist = db().insertArtist(QStringLiteral("Lanterns"));
        album = *db().insertAlbum(QStringLiteral("Night Roads"), artist);
    }
    qint64 artist = 0;
    qint64 album = 0;
};

} // namespace

TEST_F(MediaReadsTest, TrackByFilenameNormalisesButKeepsCase)
{
    TrackRecord stored = track(path("music/Lanterns/One.mp3"), QStringLiteral("One"));
    stored.artistId = artist;
    stored.albumId = album;
    stored.genreId = 8;
    stored.mediaTypeId = videoMediaType;
    db().insertTrack(stored);

    // The second path collapses to the first: the double slash becomes one, "./" drops out and
    // "x/.." cancels itself. The third differs only in letter case and must miss, since a lookup
    // that folded case would mix up two files on a case-sensitive file system.
    struct Case
    {
        QString asked;
        bool found;
    } cases[] = {
        { path("music/Lanterns/One.mp3"), true },
        { path("music//Lanterns/./x/../One.mp3"), true },
        { path("music/lanterns/one.mp3"), false },
        { path("music/Lanterns/Two.mp3"), false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(db().getTrackByFilename(c.asked).has_value(), c.found) << c.asked.toStdString();
    }

    const TrackRecord got = *db().getTrackByFilename(path("music/Lanterns/One.mp3"));
    EXPECT_EQ(got.trackTitle, "One");
    EXPECT_EQ(got.artistId, artist);
    EXPECT_EQ(got.albumId, album);
    EXPECT_EQ(got.genreId, 8);
    EXPECT_EQ(got.mediaTypeId, videoMediaType);
    EXPECT_EQ(got.trackDuration, 215000.0);
    // The stored text ends in .123456, but QTime holds whole milliseconds, so the value read back
    // ends in 123.
    EXPECT_EQ(got.trackDateAdded, QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9, 123)));
    // A lookup by filename fills the ids and leaves the names empty. getAvailableTracks does the
    // reverse, so a record from one call cannot stand in for a record from the other.
    EXPECT_FALSE(got.artistName || got.albumName || got.albumArtistName || got.genreName);
}

TEST_F(MediaReadsTest, DamagedRowsReadAsNothing)
{
    db().insertTrack(track(path("bad.mp3")));
    // SQLite keeps a text that it cannot convert, even in a number column, so this gives the row
    // two bad fields at once. The number is repaired first below, which shows that it alone caused
    // the failure.
    open().execute("UPDATE Tracks SET TrackNumber = 'three', TrackDateAdded = 'yesterday'");
    openLog(1);
    EXPECT_EQ(
        db().getTrackByFilename(path("bad.mp3")), std::nullopt); // a text where a number is due
    EXPECT_TRUE(logText().contains(
        "[DB]:🗄️❌\tERROR:\tgetTrackByFilename(\"" + path("bad.mp3") + "\") failed:\n"));

    // The date still says 'yesterday' here. The row becomes readable again because a bad date only
    // empties its own field, while a bad number rejects the whole row.
    open().execute("UPDATE Tracks SET TrackNumber = 3");
    const std::optional<TrackRecord> readable = db().getTrackByFilename(path("bad.mp3"));
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->trackDateAdded, std::nullopt); // not a date: empty, not an error
}

TEST_F(MediaReadsTest, AvailableTracksInIdOrderWithNames)
{
    const qint64 other = db().insertArtist(QStringLiteral("Other Band"));
    // Four tracks share one album. "c.mp3" gets the second artist, so a name taken from the wrong
    // artist row would show, and "b.mp3" is switched off below, which leaves a, c and d.
    for (const char *name : { "a.mp3", "b.mp3", "c.mp3", "d.mp3" }) {
        TrackRecord t = track(path(name), QString::fromLatin1(name));
        t.artistId = QByteArray(name) == "c.mp3" ? other : artist;
        t.albumId = album;
        db().insertTrack(t);
    }
    open().execute("UPDATE Tracks SET IsAvailable = 0 WHERE Filename = ?", { path("b.mp3") });
    open().execute("UPDATE Tracks SET TrackPlayCount = 7 WHERE Filename = ?", { path("d.mp3") });

    const QList<TrackRecord> tracks = db().getAvailableTracks();
    ASSERT_EQ(tracks.size(), 3);
    EXPECT_EQ(tracks[0].filename, path("a.mp3"));
    EXPECT_EQ(tracks[1].filename, path("c.mp3"));
    EXPECT_EQ(tracks[2].filename, path("d.mp3"));
    // The list follows the track ids, which here match the order of insertion. Changing a play
    // count, as for "d.mp3", must not move a track.
    EXPECT_LT(tracks[0].trackId, tracks[1].trackId);
    EXPECT_EQ(tracks[1].artistName, "Other Band");
    EXPECT_EQ(tracks[2].artistName, "Lanterns");
    EXPECT_EQ(tracks[2].albumName, "Night Roads");
    EXPECT_EQ(tracks[2].trackPlayCount, 7);
    EXPECT_EQ(tracks[2].trackDuration, 215000.0);
    EXPECT_EQ(tracks[2].mediaTypeId, audioMediaType);
    // The names replace the ids in this list, and the file type is left out too, although the
    // insert stored all three.
    EXPECT_FALSE(tracks[2].artistId || tracks[2].albumId || tracks[2].mediaFiletype);

    // A track whose album row is gone keeps its other fields and an empty album name.
    open().execute("DELETE FROM Albums WHERE AlbumID = ?", { album });
    EXPECT_EQ(db().getAvailableTracks().at(0).albumName, std::nullopt);
}

TEST_F(MediaReadsTest, AvailableTracksOfEmptyLibrarySkipsNameLookups)
{
    // Level 5 is the most detailed one these tests use, so the missing line means that the lookup
    // was skipped and not merely filtered from the log.
    openLog(5);
    EXPECT_TRUE(db().getAvailableTracks().isEmpty());
    EXPECT_FALSE(logText().contains("Fetching all artist data"));
}

TEST_F(MediaReadsTest, TrackInfoById)
{
    TrackRecord t = track(path("a.mp3"));
    t.artistId = artist;
    t.albumId = album;
    db().insertTrack(t);
    TrackRecord orphan = track(path("b.mp3"));
    orphan.artistId = artist;
    // No album has id 999, yet the insert is accepted. This gives a track whose artist can be
    // resolved and whose album cannot.
    orphan.albumId = 999;
    db().insertTrack(orphan);
    const qint64 idA = db().getTrackByFilename(path("a.mp3"))->trackId;
    const qint64 idB = db().getTrackByFilename(path("b.mp3"))->trackId;

    const QList<TrackInfo> info = db().getTrackInfoById(idA);
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0].value("AlbumName"), "Night Roads");
    EXPECT_EQ(info[0].value("AlbumArtistName"), "Lanterns");
    EXPECT_EQ(info[0].value("TrackArtistName"), "Lanterns");

    // The missing album must not drop the track from the result: one row still comes back, with
    // both album fields empty and the track's own artist filled in. Only an unknown track id gives
    // an empty list.
    const QList<TrackInfo> noAlbum = db().getTrackInfoById(idB);
    ASSERT_EQ(noAlbum.size(), 1);
    EXPECT_EQ(noAlbum[0].value("AlbumName"), std::nullopt);
    EXPECT_EQ(noAlbum[0].value("AlbumArtistName"), std::nullopt);
    EXPECT_EQ(noAlbum[0].value("TrackArtistName"), "Lanterns");

    EXPECT_TRUE(db().getTrackInfoById(12345).isEmpty());
}

TEST_F(MediaReadsTest, ArtistAlbumAndGenreLookups)
{
    EXPECT_EQ(db().getArtistNameById(artist), "Lanterns");
    // Each lookup has its own way to report a miss: an empty string for a name, -1 for an id, an
    // empty optional for a single album and an empty list for the searches. Callers must test for
    // the right one.
    EXPECT_EQ(db().getArtistNameById(std::nullopt), "");
    EXPECT_EQ(db().getArtistNameById(999), "");
    EXPECT_EQ(db().getArtistIdByName("Lanterns"), artist);
    EXPECT_EQ(db().getArtistIdByName("LANTERNS"), -1); // exact comparison
    EXPECT_EQ(db().getArtistsByName("Lanterns").size(), 1);
    EXPECT_EQ(db().getArtistsByName("Lanterns").at(0).artistId, artist);
    EXPECT_TRUE(db().getArtistsByName("lanterns").isEmpty());

    EXPECT_EQ(db().getAlbumById(album)->albumTitle, "Night Roads");
    EXPECT_EQ(db().getAlbumById(999), std::nullopt);
    EXPECT_EQ(db().getAlbumsByTitleAndArtist(artist, "Night Roads").size(), 1);
    // Artist 1 is the default artist, who exists but does not own this album, so the title alone
    // is not enough for a match.
    EXPECT_TRUE(db().getAlbumsByTitleAndArtist(1, "Night Roads").isEmpty());

    EXPECT_EQ(
        db().getGenresByName("Hip Hop"), QList<DBGenres>({ DBGenres { 8, QString("Hip Hop") } }));
    EXPECT_TRUE(db().getGenresByName("hip hop").isEmpty());
    EXPECT_EQ(db().getAllArtists().size(), 2); // the default artist and Lanterns
    // The default album plus the one added in SetUp.
    EXPECT_EQ(db().getAllAlbums().size(), 2);
}

TEST_F(MediaDbTest, ParseDurationValue)
{
    openLog(1);
    struct Case
    {
        SqlValue in;
        std::optional<double> out;
    } cases[] = {
        { qint64(215000), 215000.0 },
        { 1234.5, 1234.5 },
        { QString("98.25"), 98.25 },
        { QString("null"), std::nullopt },
        { QString("NULL"), std::nullopt },
        { SqlValue {}, std::nullopt },
        { QString("abc"), std::nullopt },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseDurationValue(c.in), c.out) << describeSqlValue(c.in).toStdString();
    }
    // Of the four inputs that give no value, only "abc" counts as a problem. A database null and
    // the text "null" in either case mean "no duration" and stay out of the log, so exactly one
    // line is expected.
    EXPECT_EQ(logText().count("[DB]:🗄️❌\tERROR:\tProblem parsing duration:\n\""), 1);
}

TEST(MediaRecords, ParseDateOrNull)
{
    // Digits beyond the millisecond are cut, so .123456 gives 123. A space or a "T" may separate
    // date and time, and a trailing "Z" makes the result UTC instead of local time. Dates and
    // times that do not exist, such as 30 February or 25:00, give an empty value and are not
    // rolled over to the next valid one.
    struct Case
    {
        const char *in;
        std::optional<QDateTime> out;
    } cases[] = {
        { "2024-03-05 21:07:09.123456", QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9, 123)) },
        { "2024-03-05 21:07:09.120", QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9, 120)) },
        { "2024-03-05T21:07:09", QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9)) },
        { "2024-03-05T21:07:09Z", QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9), QTimeZone::utc()) },
        { "2024-02-30 10:00:00", std::nullopt },
        { "2024-03-05 25:00:00", std::nullopt },
        { "yesterday", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseDateOrNull(c.in), c.out) << c.in;
    }
}
