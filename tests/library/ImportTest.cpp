#include "TagCases.h"
#include "library/CoverArt.h"

namespace {

struct NameCase
{
    const char *baseName;
    const char *album;
    std::optional<qint64> disc;
    std::optional<qint64> track;
    const char *artist;
    const char *title;
};

TEST(ImportNames, FileNameFallback)
{
    const NameCase cases[] = {
        { "Harbour Lights - Night Ferry", "", {}, {}, "Harbour Lights", "Night Ferry" },
        { "Greatest Hits - 01 - 07 - Harbour Lights - Night Ferry", "Greatest Hits", 1, 7,
            "Harbour Lights", "Night Ferry" },
        { "Hits-A-B-Harbour-Song", "Hits", {}, {}, "Harbour", "Song" },
        { "Intro", "", {}, {}, "", "Intro" },
        { "Artist - ", "", {}, {}, "Artist", "Unnamed Track" },
        { "Artist - NULL", "", {}, {}, "Artist", "Unnamed Track" },
        { "a-b-c", "", {}, {}, "b", "c" },
        { " - Title", "", {}, {}, "Various Artists", "Title" },
    };
    for (const NameCase &c : cases) {
        const FileNameNames names = namesFromFileName(QString::fromUtf8(c.baseName));
        EXPECT_EQ(names.album, QString::fromUtf8(c.album)) << c.baseName;
        EXPECT_EQ(names.disc, c.disc) << c.baseName;
        EXPECT_EQ(names.track, c.track) << c.baseName;
        EXPECT_EQ(names.artist, QString::fromUtf8(c.artist)) << c.baseName;
        EXPECT_EQ(names.title, QString::fromUtf8(c.title)) << c.baseName;
    }
}

TEST(ImportNames, ArtistsJoinAndLeadingArticleMoves)
{
    EXPECT_EQ(joinArtistNames({ "North", " South" }, false), QStringLiteral("North / South"));
    EXPECT_EQ(joinArtistNames({ "The Lanterns", "Theatre of Echoes" }, true),
        QStringLiteral("Lanterns, The / Theatre of Echoes"));
    EXPECT_EQ(moveLeadingArticle(QStringLiteral("  THE Band ")), QStringLiteral("Band, The"));
}

class ImportTest : public LibraryTest
{
};

TEST_F(ImportTest, UntaggedFileWithoutId3UsesNameAndDefaults)
{
    useID3 = false;
    ASSERT_TRUE(mp3(
        music("Harbour Lights - Night Ferry.mp3"), tags("Tag Title", "Tag Artist", "Tag Album")));
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    const TrackRecord r = runTask(fetchTrackMetadata(music("Harbour Lights - Night Ferry.mp3")));
    EXPECT_EQ(r.trackTitle, QStringLiteral("Night Ferry"));
    EXPECT_EQ(r.artistName, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(r.albumArtistName, QStringLiteral("Harbour Lights"));
    EXPECT_EQ(r.albumName, defaultAlbum);
    EXPECT_EQ(r.trackReleaseYear, 0);
    EXPECT_EQ(r.trackDuration, 10.0);
    EXPECT_EQ(r.genreId, 0);
    EXPECT_EQ(mediaList.size(), 1);
}

TEST_F(ImportTest, TagsGiveNamesGenreRowAndCoverNamedAfterTheTrackArtist)
{
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    makeDirectory(albumArtFolder);
    const QString cover = picture(path("c.png"));
    // Without an album artist the track's artist names the album and its cover.
    ASSERT_TRUE(
        mp3(music("a.mp3"), tags("Song A", "North, South", "Blue", { "genre=Rock/Pop" }), cover));
    ASSERT_TRUE(mp3(music("b.mp3"), tags("Song B", "North, South", "Blue", { "genre=Rock/Pop" })));
    openLog(4);
    const TrackRecord a = runTask(fetchTrackMetadata(music("a.mp3")));
    const TrackRecord b = runTask(fetchTrackMetadata(music("b.mp3")));
    EXPECT_EQ(a.artistName, QStringLiteral("North / South"));
    EXPECT_EQ(a.albumArtistName, QStringLiteral("North / South"));
    EXPECT_EQ(a.albumId, b.albumId);
    EXPECT_TRUE(QFile::exists(albumArtFolder + "/North - South-Blue.png"));
    EXPECT_EQ(a.genreId, b.genreId);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Genres WHERE Name = 'Rock, Pop'"), 1);
    EXPECT_TRUE(logText().contains("Artwork already exists. Not replacing"));
}

TEST_F(ImportTest, WaveWithTextTagsKeepsItsLengthAndTrackNumber)
{
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    ASSERT_TRUE(ffmpeg(tone(3.0), tags("Wave", "Artist", "Album", { "track=4" }), music("w.wav")));
    const TrackRecord r = runTask(fetchTrackMetadata(music("w.wav")));
    EXPECT_EQ(r.trackTitle, QStringLiteral("Wave"));
    EXPECT_NEAR(r.trackDuration.value_or(0.0), 3000.0, 50.0);
    EXPECT_EQ(r.trackNumber, 4);
    EXPECT_EQ(r.partOfSet.value_or(0), 0); // IPRT is no disc number
}

TEST_F(ImportTest, KnownFileKeepsItsStoredTitle)
{
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    ASSERT_TRUE(mp3(music("k.mp3"), tags("First", "Artist", "Album")));
    runTask(fetchTrackMetadata(music("k.mp3")));
    ASSERT_TRUE(mp3(music("k.mp3"), tags("Second", "Artist", "Album")));
    const TrackRecord again = runTask(fetchTrackMetadata(music("k.mp3")));
    EXPECT_EQ(again.trackTitle, QStringLiteral("First"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 1);
}

// Ids remembered during a scan are the rows' own, for new and known files, and are not
// carried over to another connection, whose rows may have other ids.
TEST_F(ImportTest, RememberedIdsMatchTheRowsOfTheOpenDatabase)
{
    openLog(4); // below the level whose lines trace every lookup
    const auto record = [this](const char *file, const char *artist) {
        TrackRecord r;
        r.trackTitle = QStringLiteral("T");
        r.trackDuration = 1.0;
        r.filename = music(QString::fromLatin1(file));
        r.artistName = QString::fromLatin1(artist);
        r.albumArtistName = QStringLiteral("Band");
        r.albumName = QStringLiteral("Album");
        r.genreName = QStringLiteral("Skiffle");
        return r;
    };
    const auto idOf = [this](const char *sql, const char *name) {
        return std::get<qint64>(scalar(QString::fromLatin1(sql), { QString::fromLatin1(name) }));
    };
    RememberedRowIds rowIds;
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    for (const char *file : { "a.mp3", "b.mp3", "a.mp3" }) { // a.mp3 is known the second time
        const TrackRecord stored = addOrUpdateTrack(record(file, "Singer"));
        EXPECT_EQ(
            stored.artistId, idOf("SELECT ArtistID FROM Artists WHERE ArtistName = ?", "Singer"))
            << file;
        EXPECT_EQ(stored.albumId, idOf("SELECT AlbumID FROM Albums WHERE AlbumTitle = ?", "Album"))
            << file;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Albums WHERE AlbumTitle = 'Album'"), 1);

    mediaDatabase().closeDatabaseConnection();
    ASSERT_TRUE(QFile::remove(mediaDatabasePath()));
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    mediaDatabase().insertArtist(QStringLiteral("Someone Else"));
    mediaDatabase().insertGenre(QStringLiteral("Polka"));
    const TrackRecord fresh = addOrUpdateTrack(record("c.mp3", "Singer"));
    EXPECT_EQ(
        fresh.albumArtistId, idOf("SELECT ArtistID FROM Artists WHERE ArtistName = ?", "Band"));
    EXPECT_EQ(fresh.artistId, idOf("SELECT ArtistID FROM Artists WHERE ArtistName = ?", "Singer"));
    EXPECT_EQ(fresh.albumId, idOf("SELECT AlbumID FROM Albums WHERE AlbumTitle = ?", "Album"));
    EXPECT_EQ(fresh.genreId, idOf("SELECT GenreID FROM Genres WHERE Name = ?", "Skiffle"));
}

// A known file whose album is not filed under its own artist keeps its row's album; once
// a new file adds that artist's album of the name, the next known file finds it.
TEST_F(ImportTest, AnAlbumAddedDuringTheScanIsFoundByTheKnownFilesAfterIt)
{
    openLog(4);
    const auto record = [this](const char *file, const char *albumArtist) {
        TrackRecord r;
        r.trackTitle = QStringLiteral("T");
        r.trackDuration = 1.0;
        r.filename = music(QString::fromLatin1(file));
        r.artistName = QStringLiteral("Solo");
        r.albumArtistName = QString::fromLatin1(albumArtist);
        r.albumName = QStringLiteral("Shared");
        return r;
    };
    const auto albumOf = [this](const char *artist) {
        return std::get<qint64>(
            scalar(QStringLiteral("SELECT AlbumID FROM Albums JOIN Artists "
                                  "ON AlbumArtistID = ArtistID WHERE ArtistName = ?"),
                { QString::fromLatin1(artist) }));
    };
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    {
        RememberedRowIds rowIds;
        addOrUpdateTrack(record("a.mp3", "Various"));
        for (int pass = 0; pass < 2; ++pass) { // the second miss is answered from memory
            EXPECT_EQ(addOrUpdateTrack(record("a.mp3", "Various")).albumId, albumOf("Various"));
        }
        const TrackRecord added = addOrUpdateTrack(record("b.mp3", "Solo"));
        EXPECT_EQ(added.albumId, albumOf("Solo"));
        const TrackRecord known = addOrUpdateTrack(record("a.mp3", "Various"));
        EXPECT_EQ(known.albumId, albumOf("Solo"));
    }
    // Of two rows of one title and artist, the next scan finds the first, as a lookup does.
    const qint64 first = albumOf("Solo");
    const auto solo = std::get<qint64>(
        scalar(QStringLiteral("SELECT ArtistID FROM Artists WHERE ArtistName = 'Solo'")));
    mediaDatabase().insertAlbum(QStringLiteral("Shared"), solo);
    ASSERT_EQ(
        count("SELECT COUNT(*) FROM Albums WHERE AlbumArtistID = " + QString::number(solo)), 2);
    RememberedRowIds rowIds;
    EXPECT_EQ(addOrUpdateTrack(record("a.mp3", "Various")).albumId, first);
}

// New files of a scan find their album among the rows stored before it (the first of two
// rows of one title and artist) and add one row for an album the database lacks, however
// many of its files follow; after a batch the database refused, the rows it rolled back are
// not handed out again.
TEST_F(ImportTest, NewFilesTakeTheStoredAlbumOrAddOneRowForANewOne)
{
    openLog(4);
    const auto record = [this](const char *file, const char *albumArtist, const char *album) {
        TrackRecord r;
        r.trackTitle = QStringLiteral("T");
        r.trackDuration = 1.0;
        r.filename = music(QString::fromLatin1(file));
        r.artistName = QString::fromLatin1(albumArtist);
        r.albumArtistName = QString::fromLatin1(albumArtist);
        r.albumName = QString::fromLatin1(album);
        return r;
    };
    const auto albumsOf = [this](const char *artist) {
        return count(QStringLiteral("SELECT COUNT(*) FROM Albums JOIN Artists ON AlbumArtistID = "
                                    "ArtistID WHERE ArtistName = '")
            + QString::fromLatin1(artist) + u'\'');
    };
    const auto firstAlbumOf = [this](const char *artist) {
        return std::get<qint64>(scalar(QStringLiteral("SELECT MIN(AlbumID) FROM Albums JOIN "
                                                      "Artists ON AlbumArtistID = ArtistID WHERE "
                                                      "ArtistName = ?"),
            { QString::fromLatin1(artist) }));
    };
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    const qint64 stored = addOrUpdateTrack(record("a.mp3", "Solo", "Shared")).albumId.value_or(-1);
    const auto solo = std::get<qint64>(
        scalar(QStringLiteral("SELECT ArtistID FROM Artists WHERE ArtistName = 'Solo'")));
    mediaDatabase().insertAlbum(QStringLiteral("Shared"), solo);

    RememberedRowIds rowIds;
    EXPECT_EQ(addOrUpdateTrack(record("b.mp3", "Solo", "Shared")).albumId, stored);
    EXPECT_EQ(albumsOf("Solo"), 2);
    for (const char *file : { "c.mp3", "d.mp3", "e.mp3" }) {
        const TrackRecord added = addOrUpdateTrack(record(file, "Newcomer", "Fresh"));
        EXPECT_EQ(added.albumId, firstAlbumOf("Newcomer")) << file;
    }
    EXPECT_EQ(albumsOf("Newcomer"), 1);

    {
        MediaWriteBatch batch;
        addOrUpdateTrack(record("f.mp3", "Late", "Lost"));
        mediaDatabase().failCommitsForTesting(1);
        EXPECT_FALSE(mediaDatabase().commitWrites());
    }
    ASSERT_EQ(albumsOf("Late"), 0); // rolled back with its track
    const TrackRecord again = addOrUpdateTrack(record("f.mp3", "Late", "Lost"));
    ASSERT_EQ(albumsOf("Late"), 1);
    EXPECT_EQ(again.albumId, firstAlbumOf("Late"));
}

} // namespace

namespace {

// Each file imported on its own, in the order of its table, each in a folder of its own.
class TagImportTest : public TagCaseTest
{
protected:
    void importEach(const QList<Case> &cases)
    {
        ASSERT_TRUE(mediaDatabase().getMediaDb());
        openLog(2);
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const QString file = music(QString::number(i) + u'/' + cases[i].file);
            make(cases[i], file);
            runTask(fetchTrackMetadata(file));
        }
        for (qsizetype i = 0; i < cases.size(); ++i) {
            expectStored(cases[i], music(QString::number(i) + u'/' + cases[i].file));
        }
    }
};

TEST_F(TagImportTest, SeveralValuesAlbumArtistsYearsAndVideoArtistsAreStoredAsTagged)
{
    importEach(severalValueAndYearCases());
    // Each genre value is a genre of its own, never "Rock Pop".
    EXPECT_EQ(count("SELECT COUNT(*) FROM Genres WHERE Name LIKE '%Rock Pop%'"), 0);
}

TEST_F(TagImportTest, ThePicturesOfEveryFormatBecomeTheAlbumsCover)
{
    // An earlier scan stored the empty picture as this album's cover.
    writeFileBytes(coverArtCacheFile("Painter", "Empty Gallery"), {});
    importEach(pictureCases());
    EXPECT_EQ(QDir(albumArtFolder).entryList(QDir::Files).size(), 4); // no empty file
}

TEST_F(TagImportTest, AnAlbumWithoutAlbumArtistIsItsTrackArtistsAlbum)
{
    importEach(albumCases());
    const auto albumsTitled = [this](const char *title) {
        return count("SELECT COUNT(DISTINCT t.AlbumId) FROM Tracks t JOIN Albums al "
                     "ON al.AlbumID = t.AlbumId WHERE al.AlbumTitle = ?",
            { QString::fromLatin1(title) });
    };
    EXPECT_EQ(albumsTitled("Best Of"), 2);
    EXPECT_EQ(albumsTitled("Singles"), 2);
    EXPECT_EQ(albumsTitled("Hits"), 1);
}

TEST_F(TagImportTest, AFileWithoutTagsTakesItsLengthAndItsFolderPicture)
{
    importEach(untaggedCases());
}

// Files on which the first source that answers reads too little: a length of 0, texts
// run together or glued to sound bytes, an empty title, names it cannot read at all.
TEST_F(TagImportTest, WhatOneSourceReadsLessTheNextSourcesTell) { importEach(readsLessCases()); }

TEST_F(TagImportTest, AFileWithoutSoundOrPicturesIsNoTitle)
{
    importEach(noMediaCases());
    EXPECT_TRUE(mediaList.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 0);
}

} // namespace
