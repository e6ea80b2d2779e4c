#include <QFile>

#include "LibraryFixture.h"
#include "core/IniDocument.h"
#include "settings/JukeboxIni.h"
#include "library/CoverArt.h"
#include "library/MediaList.h"
#include "library/ScanTimestamp.h"

namespace {

class ScanTest : public LibraryTest
{
protected:
    // Every format the library knows, plus what it must survive.
    void buildLibrary()
    {
        const QString cover = picture(path("cover-in.png"), Qt::blue);
        ASSERT_TRUE(mp3(music("Rock/tagged.mp3"),
            tags("Night Ferry", "Harbour Lights", "Blue Harbour",
                { "album_artist=North/South", "track=3/12", "date=2019", "genre=Rock" }),
            cover));
        ASSERT_TRUE(ffmpeg(tone(),
            QStringList { "-c:a", "flac" } + tags("Flac Song", "Flac Artist", "Flac Album"),
            music("Rock/song.flac")));
        ASSERT_TRUE(ffmpeg(tone(),
            QStringList { "-c:a", "libvorbis" } + tags("Ogg Song", "Ogg Artist", "Ogg Album"),
            music("Other/song.ogg")));
        ASSERT_TRUE(ffmpeg(tone(),
            QStringList { "-c:a", "aac" } + tags("M4a Song", "M4a Artist", "M4a Album"),
            music("Other/song.m4a")));
        ASSERT_TRUE(ffmpeg(tone(),
            QStringList { "-c:a", "wmav2" } + tags("Wma Song", "Wma Artist", "Wma Album"),
            music("Other/song.wma")));
        ASSERT_TRUE(
            ffmpeg(tone(), { "-c:a", "pcm_s16le" }, music("Other/Plain Artist - Plain Title.wav")));
        ASSERT_TRUE(untaggedMp3(
            music("Untagged/Greatest Hits - 01 - 07 - Harbour Lights - Night Swim.mp3")));
        picture(music("Untagged/folder.jpg"), Qt::green);
        ASSERT_TRUE(video(music("Video/clip.mkv"), tags("Mkv Clip", "Mkv Artist", "Mkv Album")));
        ASSERT_TRUE(video(music("Video/clip.mp4"),
            QStringList { "-c:v", "libx264" } + tags("Mp4 Clip", "Mp4 Artist", "Mp4 Album")));
        ASSERT_TRUE(video(music("Video/clip.avi"), tags("Avi Clip", "Avi Artist", "Avi Album")));
        writeFileBytes(
            music("Broken/broken.mp3"), QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7f garbage", 20));
        writeFileBytes(music("Broken/notes.txt"), "not media");
        writeFileBytes(music("Broken/Song.MP3.jpg"), "a picture name");
        QFile::link(music("Rock"), music("Rock/loop"));
        songPaths = { music(), music("Rock"), path("missing") };
    }
};

TEST_F(ScanTest, ScansEveryFormatSurvivesBrokenFilesAndLoopsAndMarksRemovedFiles)
{
    buildLibrary();
    if (HasFatalFailure()) {
        return;
    }
    openLog(5);
    titlesPerPage = 4;
    setDisplayLineCounts(5, 10);
    runTask(initMediaLibrary());

    const QList<TrackRecord> rows = storedTracks();
    ASSERT_EQ(rows.size(), 11) << logText().toStdString(); // the broken mp3 is named from its file
    EXPECT_EQ(trackCount, 11);
    EXPECT_EQ(mediaList.size(), 11);
    EXPECT_TRUE(mediaLibraryReady);
    EXPECT_EQ(pageCount, 3);

    const auto tagged = stored(music("Rock/tagged.mp3"));
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->trackTitle, QStringLiteral("Night Ferry"));
    EXPECT_EQ(tagged->trackNumber, 3);
    EXPECT_EQ(tagged->trackReleaseYear, 2019);
    EXPECT_EQ(tagged->mediaTypeId, audioMediaType);
    EXPECT_GT(tagged->genreId.value_or(0), 0);
    EXPECT_GT(tagged->trackDuration.value_or(0), 900.0);
    // The embedded cover, named after the album artist and album.
    EXPECT_TRUE(QFile::exists(albumArtFolder + "/North-South-Blue Harbour.png"));

    for (const char *name : { "Other/song.ogg", "Rock/song.flac", "Other/song.wma",
             "Video/clip.mkv", "Video/clip.avi" }) {
        const auto row = stored(music(name));
        ASSERT_TRUE(row) << name;
        EXPECT_NE(row->trackTitle.value_or(""), QString()) << name;
        EXPECT_NE(row->trackTitle, QStringLiteral("clip")) << name;
    }
    EXPECT_EQ(stored(music("Other/song.m4a"))->mediaTypeId, videoMediaType);
    EXPECT_EQ(stored(music("Video/clip.mp4"))->trackTitle, QStringLiteral("Mp4 Clip"));

    const auto fromName
        = stored(music("Untagged/Greatest Hits - 01 - 07 - Harbour Lights - Night Swim.mp3"));
    ASSERT_TRUE(fromName);
    EXPECT_EQ(fromName->trackTitle, QStringLiteral("Night Swim"));
    EXPECT_EQ(fromName->trackNumber, 7);
    EXPECT_EQ(fromName->partOfSet, 1);
    EXPECT_EQ(stored(music("Other/Plain Artist - Plain Title.wav"))->trackTitle,
        QStringLiteral("Plain Title"));
    EXPECT_FALSE(stored(music("Broken/notes.txt")));

    const QString log = logText();
    EXPECT_TRUE(log.contains("(Directory 2 of 3)"));
    EXPECT_TRUE(log.contains("No media found to process in SongPath: " + path("missing")));
    EXPECT_TRUE(log.contains("link loop"));
    EXPECT_TRUE(
        log.contains("File name not a valid/supported media file: \"" + music("Broken/notes.txt")));

    // Second run: a removed file becomes unavailable and the rest stay.
    ASSERT_TRUE(QFile::remove(music("Other/song.ogg")));
    resetMediaLibraryForTesting();
    resetScanTimestampForTesting();
    setClock(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    updateIndex = true;
    runTask(initMediaLibrary());
    EXPECT_EQ(storedTracks().size(), 10);
    EXPECT_EQ(trackCount, 10);
    EXPECT_EQ(count("SELECT IsAvailable FROM Tracks WHERE Filename = ?",
                  { normalizePath(music("Other/song.ogg")) }),
        0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 11);
}

TEST_F(ScanTest, ExtensionsMatchWithoutRegardToCaseOnTheFileNameOnly)
{
    ASSERT_TRUE(untaggedMp3(music("Song.MP3")));
    QFile::copy(music("Song.MP3"), music("trackmp3"));
    QFile::copy(music("Song.MP3"), music("cover.jpg"));
    mediaExtensions = { "mp3" };
    songPaths = { music() };
    runTask(initMediaLibrary());
    EXPECT_TRUE(stored(music("Song.MP3")));
    EXPECT_FALSE(stored(music("trackmp3")));
    EXPECT_FALSE(stored(music("cover.jpg")));
    EXPECT_EQ(trackCount, 1);
}

TEST_F(ScanTest, ListedExtensionsBeyondTheBuiltInListsAreImported)
{
    QString error;
    const auto ini = IniDocument::parse(
        "[Settings]\nExtensionsAudio=aiff, opus, m4b\nExtensionsVideo=mov\n", &error);
    ASSERT_TRUE(ini);
    loadSettingsSection(*ini);
    ASSERT_TRUE(ffmpeg(tone(), tags("Aiff Song", "A", "B"), music("a.aiff")));
    ASSERT_TRUE(ffmpeg(tone(), QStringList { "-c:a", "libopus" } + tags("Opus Song", "A", "B"),
        music("a.opus")));
    ASSERT_TRUE(ffmpeg(tone(), QStringList { "-c:a", "aac", "-f", "ipod" } + tags("Book", "A", "B"),
        music("a.m4b")));
    ASSERT_TRUE(video(music("a.mov"), tags("Mov Clip", "A", "B")));
    ASSERT_TRUE(untaggedMp3(music("not-listed.mp3")));
    songPaths = { music() };
    runTask(initMediaLibrary());
    EXPECT_EQ(trackCount, 4);
    const struct {
        const char *file;
        const char *title;
        qint64 type;
    } cases[] = {
        { "a.aiff", "Aiff Song", audioMediaType },
        { "a.opus", "Opus Song", audioMediaType },
        { "a.m4b", "Book", audioMediaType },
        { "a.mov", "Mov Clip", videoMediaType },
    };
    for (const auto &c : cases) {
        const auto track = stored(music(c.file));
        ASSERT_TRUE(track) << c.file;
        EXPECT_EQ(track->trackTitle, QString(c.title)) << c.file;
        EXPECT_EQ(track->mediaTypeId, c.type) << c.file;
        EXPECT_GT(track->trackDuration.value_or(0.0), 500.0) << c.file;
    }
    EXPECT_FALSE(stored(music("not-listed.mp3")));
}

TEST_F(ScanTest, StoredLibraryLoadsWithoutScanWhenUpdatesAreOff)
{
    ASSERT_TRUE(untaggedMp3(music("One - Two.mp3")));
    songPaths = { music() };
    runTask(initMediaLibrary());
    ASSERT_EQ(trackCount, 1);
    ASSERT_TRUE(QFile::remove(music("One - Two.mp3")));

    resetMediaLibraryForTesting();
    updateIndex = false;
    openLog(5);
    runTask(initMediaLibrary());
    EXPECT_EQ(trackCount, 1); // not rescanned, so still listed
    EXPECT_TRUE(mediaLibraryReady);
    EXPECT_TRUE(logText().contains("Update media database disabled."));
}

TEST_F(ScanTest, EmptyLibraryIsReportedAndNotReady)
{
    songPaths = { music() };
    setDisplayLineCounts(5, 10);
    runTask(initMediaLibrary());
    EXPECT_FALSE(mediaLibraryReady);
    EXPECT_EQ(trackCount, 0);
    EXPECT_EQ(displayLines(1).value().value(0), QStringLiteral("Media Library is empty!"));
    EXPECT_TRUE(updateIndex);
}

} // namespace
