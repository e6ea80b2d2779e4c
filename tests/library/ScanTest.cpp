#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <SQLiteCpp/Database.h>

#include "TagCases.h"
#include "core/IniDocument.h"
#include "library/CoverArt.h"
#include "library/FileStamps.h"
#include "library/MediaExtensions.h"
#include "library/MediaList.h"
#include "library/ScanTimestamp.h"
#include "models/DisplayLines.h"
#include "models/ShutdownRequests.h"
#include "models/Snackbar.h"
#include "playback/PlayQueue.h"
#include "settings/JukeboxIni.h"

namespace {

// The stamps file as the first version wrote it (the same records), when the readers took a
// file without tags for 10 ms of sound and stored files that hold no stream.
void makeStampsOfEarlierVersion()
{
    QByteArray bytes = readFileBytes(fileStampsPath());
    ASSERT_GE(bytes.size(), 8);
    bytes[7] = '1';
    writeFileBytes(fileStampsPath(), bytes);
}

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
    ASSERT_EQ(rows.size(), 10) << logText().toStdString(); // the broken mp3 holds no sound
    EXPECT_EQ(trackCount, 10);
    EXPECT_EQ(mediaList.size(), 10);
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
    EXPECT_FALSE(stored(music("Broken/broken.mp3")));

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
    EXPECT_EQ(storedTracks().size(), 9);
    EXPECT_EQ(trackCount, 9);
    EXPECT_EQ(count("SELECT IsAvailable FROM Tracks WHERE Filename = ?",
                  { normalizePath(music("Other/song.ogg")) }),
        0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks"), 10);
}

// The byte-buffer reader runs on the scan's workers; its lines must come back with its
// result, so every file's lines stand together and the log stays whole.
// A folder reached again through another song path, by a link or named twice, is scanned
// once: every title is listed and read once, and the log says why the other way was not
// taken.
TEST_F(ScanTest, AFolderReachedThroughTwoSongPathsIsScannedOnce)
{
    ASSERT_TRUE(mp3(music("Albums/one.mp3"), tags("One", "Linked Band", "Linked Album")));
    ASSERT_TRUE(mp3(music("Albums/two.mp3"), tags("Two", "Linked Band", "Linked Album")));
    ASSERT_TRUE(QFile::link(music("Albums"), path("linked")));
    songPaths = { music(), path("linked"), music("Albums") };
    openLog(3);
    titlesPerPage = 4;
    setDisplayLineCounts(5, 10);
    runTask(initMediaLibrary());

    EXPECT_EQ(storedTracks().size(), 2);
    ASSERT_EQ(mediaList.size(), 2);
    EXPECT_EQ(trackCount, 2);
    EXPECT_EQ(mediaList.at(0).filename.value_or(QString()).startsWith(music("Albums/")), true);
    const QString log = logText();
    for (const QString &again : { path("linked"), music("Albums") }) {
        EXPECT_TRUE(log.contains("\t2 files of " + again
            + " were scanned already through another song path (a link, or a folder listed "
              "twice): each is taken once."))
            << log.toStdString();
    }
    EXPECT_TRUE(log.contains(
        "Already scanned through another path, skipped: \"" + path("linked/one.mp3") + u'"'));
}

// An empty library names the folders it looked in and what each held, in the log at the
// lowest level and in a notice that waits until notices can show.
TEST_F(ScanTest, AnEmptyLibraryNamesTheFoldersItLookedIn)
{
    QDir().mkpath(music());
    writeFileBytes(music("notes.txt"), "no music here");
    writeFileBytes(path("plain-file"), "not a folder");
    songPaths = { music(), path("missing"), path("plain-file") };
    snackbarsSuppressed.reset(true);
    openLog(1);
    setDisplayLineCounts(5, 10);
    runTask(initMediaLibrary());

    EXPECT_FALSE(mediaLibraryReady);
    const QString where = "\"" + music() + "\" (no music or video files), \"" + path("missing")
        + "\" (not found), \"" + path("plain-file") + "\" (not a folder)";
    EXPECT_TRUE(logText().contains("⚠️\tThe media library is empty. Looked in " + where + "."))
        << logText().toStdString();
    ASSERT_EQ(snackbarQueue().deferred(), 1);
    EXPECT_EQ(displayLines(1).value().value(0), QString("Media Library is empty!"));

    songPaths.clear();
    snackbarQueue().clear();
    runTask(initMediaLibrary());
    EXPECT_TRUE(logText().contains("Looked in no folder: [Index] SongPath names none."));
}

TEST_F(ScanTest, ReaderLinesOfManyFilesOnThePoolStayWithTheirFile)
{
    ASSERT_TRUE(video(
        music("seed.mp4"), { "-c:v", "libx264", "-map_metadata", "-1", "-fflags", "+bitexact" }));
    QByteArray bytes = readFileBytes(music("seed.mp4"));
    // A box of an unknown type in the first track box.
    ASSERT_TRUE(
        appendToMp4Box(bytes, { "moov", "trak" }, QByteArray("\0\0\0\x0czzzz\0\0\0\0", 12)));
    QFile::remove(music("seed.mp4"));
    constexpr int files = 300;
    for (int i = 0; i < files; ++i) {
        writeFileBytes(music(QStringLiteral("clips/clip%1.mp4").arg(i, 3, 10, QChar(u'0'))), bytes);
    }
    songPaths = { music() };
    openLog(5);
    runTask(initMediaLibrary());
    EXPECT_EQ(trackCount, files);

    const QStringList lines = logText().split(u'\n');
    int fetched = 0;
    int unknownSinceFetch = 0;
    int unknownTotal = 0;
    for (const QString &line : lines) {
        if (line.contains(QStringLiteral("Fetching metadata for Track# "))) {
            if (fetched > 0) {
                EXPECT_EQ(unknownSinceFetch, 1) << "before track " << fetched;
            }
            ++fetched;
            unknownSinceFetch = 0;
        } else if (line.contains(QStringLiteral("Unknown atom in trak: zzzz"))) {
            ASSERT_GT(fetched, 0) << "a reader line before any file's own lines";
            ++unknownSinceFetch;
            ++unknownTotal;
        }
    }
    EXPECT_EQ(fetched, files);
    EXPECT_EQ(unknownTotal, files);
}

// Files named "<n> - <artist> - <title>.mp3", listed in this order; the artist of every
// stored row must be the one in its file name.
class ScanCommitTest : public ScanTest
{
protected:
    void makeFiles(const QStringList &names)
    {
        ASSERT_TRUE(untaggedMp3(path("seed.mp3")));
        for (const QString &name : names) {
            ASSERT_TRUE(QFile::copy(path("seed.mp3"), music(name + ".mp3")));
        }
        songPaths = { music() };
    }
    // Stored file names; fails when a row's artist is not the one its file name gives.
    QStringList storedWithTheirOwnArtist()
    {
        QStringList stored;
        for (const SqlRow &row : rows("SELECT t.Filename, a.ArtistName FROM Tracks t "
                                      "LEFT JOIN Artists a ON a.ArtistID = t.ArtistId")) {
            const QString file = optionalText(row, "Filename").value_or(QString());
            const QString artist = optionalText(row, "ArtistName").value_or(QString());
            EXPECT_TRUE(QFileInfo(file).completeBaseName().contains(" - " + artist + " - "))
                << file.toStdString() << " stored under " << artist.toStdString();
            stored << QFileInfo(file).completeBaseName();
        }
        return stored;
    }
};

TEST_F(ScanCommitTest, ARefusedBatchIsStoredAgainAndNoRowGetsAnotherArtistsId)
{
    const QStringList names = { "1a - First - one", "1b - First - two", "1c - Third - three",
        "2a - Second - four", "2b - Second - five", "2c - First - six", "3a - Third - seven",
        "3b - First - eight", "3c - Fourth - nine" };
    makeFiles(names);
    if (HasFatalFailure()) {
        return;
    }
    struct Case
    {
        int refusedCommits;
        qsizetype stored; // the first batch is lost when its second try is refused too
        const char *logged;
    } cases[] = {
        { 1, 9, "refused a batch of 3 tracks; storing them once more." },
        { 2, 6, "refused the batch again; 3 tracks are not stored in this scan." },
    };
    openLog(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusedCommits);
        resetMediaDatabaseForTesting();
        resetMediaLibraryForTesting();
        QFile::remove(mediaDatabasePath());
        scanTracksPerCommit = 3;
        open();
        db().failCommitsForTesting(c.refusedCommits);
        runTask(initMediaLibrary());
        const QStringList stored = storedWithTheirOwnArtist();
        EXPECT_EQ(stored.size(), c.stored);
        EXPECT_EQ(trackCount, c.stored);
        EXPECT_TRUE(logText().contains(c.logged));
    }
}

// Another reader of the database file holds its lock for a moment while the scan commits:
// the scan waits for it instead of losing its tracks.
TEST_F(ScanCommitTest, AnotherReaderOfTheDatabaseCostsNoTracks)
{
    makeFiles({ "1 - Artist - one", "2 - Artist - two", "3 - Other - three" });
    if (HasFatalFailure()) {
        return;
    }
    open();
    std::atomic<bool> holding = false;
    std::thread reader([&] {
        SQLite::Database other(mediaDatabasePath().toStdString(), SQLite::OPEN_READONLY);
        other.exec("BEGIN");
        other.execAndGet("SELECT COUNT(*) FROM Genres");
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        other.exec("COMMIT");
    });
    while (!holding) {
        std::this_thread::yield();
    }
    openLog(4);
    runTask(initMediaLibrary());
    reader.join();
    EXPECT_EQ(storedWithTheirOwnArtist().size(), 3) << logText().toStdString();
    EXPECT_FALSE(logText().contains("refused"));
}

// Entries the scan cannot take are each logged with their own reason; the rest is imported.
TEST_F(ScanTest, EntriesThatCannotBeTakenAreNamedWithTheirReason)
{
    ASSERT_TRUE(untaggedMp3(music("good.mp3")));
    const QByteArray seed = readFileBytes(music("good.mp3"));
    // A name that is not valid UTF-8.
    const QByteArray badName = QFile::encodeName(music()) + "/bad\xff\xfe.mp3";
    const int bad = ::open(badName.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(bad, 0);
    ASSERT_EQ(::write(bad, seed.constData(), size_t(seed.size())), seed.size());
    ::close(bad);
    // A file deeper than the longest path the system takes.
    int dir = ::open(QFile::encodeName(music()).constData(), O_DIRECTORY);
    const QByteArray segment(200, 'd');
    for (int depth = 0; depth < 22; ++depth) {
        ASSERT_EQ(::mkdirat(dir, segment.constData(), 0755), 0);
        const int inner = ::openat(dir, segment.constData(), O_DIRECTORY);
        ::close(dir);
        dir = inner;
    }
    const int deep = ::openat(dir, "deep.mp3", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(deep, 0);
    ::close(deep);
    ::close(dir);
    // Two links that point at each other.
    QFile::link(music("loop-a.mp3"), music("loop-b.mp3"));
    QFile::link(music("loop-b.mp3"), music("loop-a.mp3"));

    songPaths = { music() };
    openLog(2);
    runTask(initMediaLibrary());
    const QString log = logText();
    EXPECT_EQ(trackCount, 1);
    EXPECT_TRUE(stored(music("good.mp3")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipped \"") + music("bad\uFFFD\uFFFD.mp3")
        + QStringLiteral("\": the file name is not valid UTF-8.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("\": the path is longer than the system allows."))
        << log.toStdString();
    EXPECT_TRUE(log.contains("link loop), skipped: \"" + music("loop-a.mp3"))) << log.toStdString();
    EXPECT_EQ(log.count("link loop"), 2) << log.toStdString();
    QProcess::execute("rm", { "-rf", music(QString::fromLatin1(segment)) });
}

// A file that is listed but gone (or locked away) by its turn is not stored as available.
TEST_F(ScanTest, AFileThatCannotBeOpenedIsNotStored)
{
    openLog(2);
    const TrackRecord record = runTask(fetchTrackMetadata(music("Artist - Gone.mp3")));
    EXPECT_FALSE(stored(music("Artist - Gone.mp3")));
    EXPECT_TRUE(mediaList.isEmpty());
    EXPECT_TRUE(logText().contains("Cannot open \"" + normalizePath(music("Artist - Gone.mp3"))))
        << logText().toStdString();
    EXPECT_FALSE(record.trackTitle);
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

// The extension is that of the file name alone, as QFileInfo names the file.
TEST(MediaExtensions, TheExtensionIsThatOfTheFileName)
{
    const QStringList paths = { "/m/Song.MP3", "/m.d/song", "/m/song.", "/m/.hidden", "song.Flac",
        "", "/m/a.tar.gz", "/m/folder.d/", "/m/..", "/m/.", "relative/x.ogg", "/m/a.b/c.d.e" };
    for (const QString &path : paths) {
        EXPECT_EQ(fileNameExtension(path), fileExtensionOf(QFileInfo(path).fileName()).toLower())
            << path.toStdString();
    }
}

TEST_F(ScanTest, ListedExtensionsBeyondTheBuiltInListsAreImported)
{
    QString error;
    const auto ini = IniDocument::parse(
        "[Settings]\nExtensionsAudio=aiff, opus, m4b\nExtensionsVideo=mov\n", &error);
    ASSERT_TRUE(ini);
    loadSettingsSection(*ini);
    ASSERT_TRUE(ffmpeg(tone(), tags("Aiff Song", "A", "B"), music("a.aiff")));
    ASSERT_TRUE(ffmpeg(
        tone(), QStringList { "-c:a", "libopus" } + tags("Opus Song", "A", "B"), music("a.opus")));
    ASSERT_TRUE(ffmpeg(tone(), QStringList { "-c:a", "aac", "-f", "ipod" } + tags("Book", "A", "B"),
        music("a.m4b")));
    ASSERT_TRUE(video(music("a.mov"), tags("Mov Clip", "A", "B")));
    ASSERT_TRUE(untaggedMp3(music("not-listed.mp3")));
    songPaths = { music() };
    runTask(initMediaLibrary());
    EXPECT_EQ(trackCount, 4);
    const struct
    {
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

TEST_F(ScanTest, AScanCutShortByTheShutdownMarksNoTitleUnavailable)
{
    ASSERT_TRUE(untaggedMp3(music("One - Two.mp3")));
    ASSERT_TRUE(untaggedMp3(music("Three - Four.mp3")));
    songPaths = { music() };
    runTask(initMediaLibrary());
    ASSERT_EQ(trackCount, 2);

    resetMediaLibraryForTesting();
    resetScanTimestampForTesting();
    setClock(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    updateIndex = true;
    markShutdownStarted(); // the scan stops before it reaches a file
    runTask(initMediaLibrary());
    resetShutdownStartedForTesting();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks WHERE IsAvailable = 1"), 2);
}

// A later launch reads again only what changed: a file as it was is neither read nor written
// on its own, yet it is found (available, stamped with the new scan); a file whose size or
// modification time changed is read again and keeps its stored names; a new file is added and
// a removed one becomes unavailable.
TEST_F(ScanTest, ARescanReadsOnlyTheFilesThatChanged)
{
    for (const char *name :
        { "Ann - One.mp3", "Bob - Two.mp3", "Cy - Three.mp3", "Ed - Five.mp3" }) {
        ASSERT_TRUE(untaggedMp3(music(QString::fromLatin1(name))));
    }
    songPaths = { music() };
    runTask(initMediaLibrary());
    ASSERT_EQ(trackCount, 4);

    QFile touched(music("Bob - Two.mp3"));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(touched.fileTime(QFileDevice::FileModificationTime).addSecs(60),
        QFileDevice::FileModificationTime));
    touched.close();
    QFile grown(music("Ed - Five.mp3"));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write(QByteArray(16, '\0'));
    grown.close();
    ASSERT_TRUE(QFile::remove(music("Cy - Three.mp3")));
    ASSERT_TRUE(untaggedMp3(music("Di - Four.mp3")));

    resetMediaDatabaseForTesting(); // a new run of the program
    resetMediaLibraryForTesting();
    resetScanTimestampForTesting();
    setClock(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
    updateIndex = true;
    openLog(4);
    runTask(initMediaLibrary());
    EXPECT_EQ(trackCount, 4);
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("Fetching metadata for Track# ")), 3) << log.toStdString();
    const auto read = [&](const char *file) {
        return log.contains(QStringLiteral("from file: \"")
            + normalizePath(music(QString::fromLatin1(file))) + u'"');
    };
    EXPECT_FALSE(read("Ann - One.mp3")) << log.toStdString();
    EXPECT_TRUE(read("Bob - Two.mp3"));
    EXPECT_TRUE(read("Ed - Five.mp3"));
    EXPECT_TRUE(read("Di - Four.mp3"));
    // Only the two known files read again had a statement of their own.
    EXPECT_EQ(log.count(QStringLiteral("Track updated successfully.")), 2);

    struct Row
    {
        const char *file;
        qint64 available;
    } expected[] = {
        { "Ann - One.mp3", 1 },
        { "Bob - Two.mp3", 1 },
        { "Cy - Three.mp3", 0 },
        { "Di - Four.mp3", 1 },
        { "Ed - Five.mp3", 1 },
    };
    for (const Row &row : expected) {
        SCOPED_TRACE(row.file);
        const SqlRows found = rows(
            "SELECT IsAvailable, TrackLastUpdated, TrackTitle FROM Tracks WHERE Filename = ?",
            { normalizePath(music(QString::fromLatin1(row.file))) });
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(optionalInt(found.front(), "IsAvailable"), row.available);
        EXPECT_EQ(optionalText(found.front(), "TrackLastUpdated")
                == QStringLiteral("2024-03-06 10:00:00.000"),
            row.available == 1);
    }
}

// A rescan that finds every file as it was keeps the list it loaded, sorted while the scan
// ran: in every order the titles stand as a launch without the rescan sorts them, and the
// sort is logged as always.
TEST_F(ScanTest, ARescanOfAnUnchangedLibraryListsTheTitlesAsAPlainLaunchSortsThem)
{
    for (const char *name : { "cy - Beta.mp3", "Ann - alpha.mp3", "bob - Alpha.mp3",
             "Ann - Gamma.mp3", "Dee - beta.mp3", "ann - Delta.mp3" }) {
        ASSERT_TRUE(untaggedMp3(music(QString::fromLatin1(name))));
    }
    songPaths = { music() };
    runTask(initMediaLibrary());
    ASSERT_EQ(trackCount, 6);
    const auto launch = [&](bool rescan) {
        resetMediaDatabaseForTesting(); // a new run of the program
        resetMediaLibraryForTesting();
        resetScanTimestampForTesting();
        updateIndex = rescan;
        runTask(initMediaLibrary());
        QList<qint64> ids;
        for (const TrackRecord &track : mediaList) {
            ids.append(track.trackId);
        }
        return ids;
    };
    openLog(5);
    for (const char *order : { "artist", "title", "album", "popularity", "type" }) {
        SCOPED_TRACE(order);
        songSort = QString::fromLatin1(order);
        const QList<qint64> plain = launch(false);
        const QList<qint64> rescanned = launch(true);
        EXPECT_EQ(rescanned, plain);
        const QString log = logText();
        EXPECT_EQ(log.count(QStringLiteral("Fetching metadata for Track# ")), 0)
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("Sort media (") + songSort + u')'));
        EXPECT_TRUE(log.contains(QStringLiteral("Sort media - complete:")));
    }
}

// The stamps only spare reading: when they cannot be trusted every file is read again and
// nothing is lost.
TEST_F(ScanTest, StampsThatCannotBeUsedMeanEveryFileIsReadAgain)
{
    struct Case
    {
        const char *name;
        std::function<void()> change;
        int reads;
        bool warned;
    } cases[] = {
        { "as they were", [] {}, 0, false },
        { "the stamps damaged", [] { writeFileBytes(fileStampsPath(), QByteArray(4096, 'x')); }, 2,
            true },
        { "the stamps gone", [] { QFile::remove(fileStampsPath()); }, 2, false },
        { "stamps of an earlier version", makeStampsOfEarlierVersion, 2, true },
        { "a new database beside old stamps", [] { QFile::remove(mediaDatabasePath()); }, 2,
            false },
    };
    ASSERT_TRUE(untaggedMp3(music("Ann - One.mp3")));
    ASSERT_TRUE(untaggedMp3(music("Bob - Two.mp3")));
    songPaths = { music() };
    openLog(4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetMediaDatabaseForTesting();
        resetMediaLibraryForTesting();
        runTask(initMediaLibrary()); // a first scan or a rescan; the stamps are current after it
        ASSERT_EQ(trackCount, 2);
        resetMediaDatabaseForTesting();
        resetMediaLibraryForTesting();
        c.change();
        updateIndex = true;
        const qsizetype from = logText().size();
        runTask(initMediaLibrary());
        EXPECT_EQ(trackCount, 2);
        const QString log = logText().mid(from);
        EXPECT_EQ(log.count(QStringLiteral("Fetching metadata for Track# ")), c.reads);
        EXPECT_EQ(log.contains(QStringLiteral("cannot be used")), c.warned) << log.toStdString();
        EXPECT_EQ(count("SELECT COUNT(*) FROM Tracks WHERE IsAvailable = 1"), 2);
    }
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

// The display shows the progress of a scan at most once a frame; the lines the scan does
// not overwrite at its end still show the last file stored.
TEST_F(ScanTest, TheLastFileStoredIsShownAfterTheScan)
{
    for (const char *name :
        { "Ann - One.mp3", "Bob - Two.mp3", "Cy - Three.mp3", "Di - Four.mp3" }) {
        ASSERT_TRUE(untaggedMp3(music(QString::fromLatin1(name))));
    }
    songPaths = { music() };
    openLog(4);
    setDisplayLineCounts(5, 10);
    nowPlayingLineCount = 3; // the scan's end clears lines 3 and below only
    runTask(initMediaLibrary());
    ASSERT_EQ(trackCount, 4);
    const QStringList lines = displayLines(1).value();
    EXPECT_EQ(lines.value(1), QStringLiteral("Media item count:\t4"));
    EXPECT_EQ(lines.value(2), QStringLiteral(" "));
    EXPECT_EQ(lines.value(3), QStringLiteral("Four"));
    EXPECT_EQ(lines.value(4), QStringLiteral("Di"));
}

} // namespace

namespace {

class TagScanTest : public TagCaseTest
{
protected:
    // Each case in a folder of its own, the folders in the order of the cases.
    QString caseFile(qsizetype i, const Case &c) const
    {
        return music(QStringLiteral("%1/").arg(i, 2, 10, QChar(u'0')) + c.file);
    }
    void makeAll(const QList<Case> &cases)
    {
        for (qsizetype i = 0; i < cases.size(); ++i) {
            make(cases[i], caseFile(i, cases[i]));
        }
        songPaths = { music() };
    }
    void rescan()
    {
        resetMediaLibraryForTesting();
        resetScanTimestampForTesting();
        setClock(QDateTime(QDate(2024, 3, 6), QTime(10, 0)));
        updateIndex = true;
        runTask(initMediaLibrary());
    }
    std::vector<qint64> rowCounts()
    {
        return { count("SELECT COUNT(*) FROM Tracks"), count("SELECT COUNT(*) FROM Artists"),
            count("SELECT COUNT(*) FROM Albums"), count("SELECT COUNT(*) FROM Genres") };
    }
};

// The library's own path: one scan of a folder that holds every case.
TEST_F(TagScanTest, AScanStoresEveryFileAsItsTagsSayAndARescanAddsNothing)
{
    const QList<Case> cases = allCases();
    makeAll(cases);
    if (HasFatalFailure()) {
        return;
    }
    openLog(2);
    runTask(initMediaLibrary());
    EXPECT_EQ(trackCount, std::count_if(cases.cbegin(), cases.cend(), [](const Case &c) {
        return c.title != nullptr;
    }));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        expectStored(cases[i], caseFile(i, cases[i]));
    }

    const std::vector<qint64> counts = rowCounts();
    rescan();
    EXPECT_EQ(rowCounts(), counts);
}

// How the scan shares out its work is its own affair: one file a task and a hand-off on one
// reader, or odd sizes on a few, store the same rows, covers and log lines at the shipped
// level, in the same order, as the shipped sizes on every core.
TEST_F(TagScanTest, TheStoredRowsDoNotDependOnHowTheScanSharesItsWork)
{
    const QList<Case> cases = allCases();
    makeAll(cases);
    if (HasFatalFailure()) {
        return;
    }
    // Two song paths, the second a folder of the first: every file is met twice.
    songPaths = { music(), music("01") };
    const auto cellText = [](const SqlValue &value) {
        return std::visit(
            [](const auto &v) -> QString {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::monostate>) {
                    return QStringLiteral("null");
                } else if constexpr (std::is_same_v<V, QString>) {
                    return u'"' + v + u'"';
                } else if constexpr (std::is_same_v<V, QByteArray>) {
                    return QString::fromLatin1(v.toHex());
                } else {
                    return QString::number(v);
                }
            },
            value);
    };
    const auto stored = [&] {
        QStringList texts;
        for (const char *table : { "Tracks", "Artists", "Albums", "Genres" }) {
            for (const SqlRow &row :
                rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)))) {
                QStringList cells { QLatin1String(table) };
                for (int i = 0; i < row.size(); ++i) {
                    cells << row.at(i).first + u'=' + cellText(row.at(i).second);
                }
                texts << cells.join(u' ');
            }
        }
        QDir covers(albumArtFolder);
        for (const QString &name : covers.entryList(QDir::Files, QDir::Name)) {
            texts << name + u' '
                    + QString::fromLatin1(readFileBytes(covers.filePath(name)).toHex());
        }
        for (const TrackRecord &track : mediaList) {
            texts << QStringLiteral("listed ") + track.filename.value_or(QString());
        }
        texts << QStringLiteral("count %1").arg(trackCount);
        return texts;
    };
    struct Sharing
    {
        int filesPerRead;
        int filesPerHandOff;
        int readerThreads;
    };
    const Sharing sharings[] = { { scanFilesPerRead, scanFilesPerHandOff, 0 }, { 1, 1, 1 },
        { 3, 5, 3 }, { 2, 1000, 2 }, { 1000, 7, 4 } };
    openLog(2);
    std::optional<QStringList> first;
    std::optional<QString> firstLog;
    for (const Sharing &sharing : sharings) {
        SCOPED_TRACE(testing::Message()
            << sharing.filesPerRead << " files a read, " << sharing.filesPerHandOff
            << " a hand-off, " << sharing.readerThreads << " readers");
        resetMediaDatabaseForTesting();
        resetMediaLibraryForTesting();
        resetScanTimestampForTesting();
        ASSERT_TRUE(QFile::remove(mediaDatabasePath()) || !QFile::exists(mediaDatabasePath()));
        ASSERT_TRUE(QDir(albumArtFolder).removeRecursively());
        scanFilesPerRead = sharing.filesPerRead;
        scanFilesPerHandOff = sharing.filesPerHandOff;
        scanReaderThreads = sharing.readerThreads;
        const qsizetype logFrom = logText().size();
        runTask(initMediaLibrary());
        const QStringList now = stored();
        const QString logged = logText().mid(logFrom); // the clock stands still
        if (!first) {
            EXPECT_GT(trackCount, 0);
            EXPECT_TRUE(logged.contains(QStringLiteral("Unable to fetch metadata")))
                << logged.toStdString();
            first = now;
            firstLog = logged;
        }
        EXPECT_EQ(logged, *firstLog);
        EXPECT_EQ(now, *first);
    }
}

// A library stored by the import as it was: an album without an album artist filed under
// the default artist with the first track's cover for all, a file without tags 10 ms long,
// a Mac's companion file a title, and the stamps of every file as it was then. A rescan
// reads every file once though none changed, adds no row, keeps the ids and names of every
// stored track, which still find their covers, and takes the file that is no media away;
// the next one reads none of the stored files again.
TEST_F(TagScanTest, ARescanOfALibraryStoredBeforeKeepsEveryRowItsNamesAndItsCover)
{
    const QList<Case> cases = albumCases() + untaggedCases() + noMediaCases().mid(0, 1);
    makeAll(cases);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(mediaDatabase().getMediaDb());
    struct StoredBefore
    {
        const char *title;
        const char *artist;
        const char *albumArtist;
        const char *album;
        double duration;
    };
    const StoredBefore before[] = {
        { "Ann's Best", "Ann", "Various Artists", "Best Of", 1045.0 },
        { "Bob's Best", "Bob", "Various Artists", "Best Of", 1045.0 },
        { "Ann Alone", "Ann", "Various Artists", "Singles", 1045.0 },
        { "Bob Alone", "Bob", "Various Artists", "Singles", 1045.0 },
        { "Cy's Hit", "Cy", "Various Artists", "Hits", 1045.0 },
        { "Di's Hit", "Di", "Various Artists", "Hits", 1045.0 },
        { "Plain Title", "Plain Artist", "Plain Artist", "Singles", 10.0 },
        { "Untagged Song", "Various Artists", "Various Artists", "Singles", 10.0 },
        { "._01 Song", "Various Artists", "Various Artists", "Singles", 10.0 },
    };
    ASSERT_EQ(std::size(before), std::size_t(cases.size()));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        TrackRecord r;
        r.trackTitle = QString::fromUtf8(before[i].title);
        r.filename = normalizePath(caseFile(i, cases[i]));
        r.trackDuration = before[i].duration;
        r.artistName = QString::fromUtf8(before[i].artist);
        r.albumArtistName = QString::fromUtf8(before[i].albumArtist);
        r.albumName = QString::fromUtf8(before[i].album);
        addOrUpdateTrack(r);
    }
    QList<TrackStamp> stamps;
    for (const SqlRow &row : rows("SELECT TrackID, Filename FROM Tracks")) {
        const QString file = optionalText(row, "Filename").value_or(QString());
        struct stat info
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
        stamps.append({ optionalInt(row, "TrackID").value_or(0), file,
            { qint64(info.st_size),
                qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec) } });
    }
    ASSERT_TRUE(FileStamps::write(fileStampsPath(), stamps));
    makeStampsOfEarlierVersion();
    makeDirectory(albumArtFolder);
    picture(coverArtCacheFile("Various Artists", "Best Of"), Qt::red);
    picture(coverArtCacheFile("Various Artists", "Singles"), Qt::yellow);
    const auto trackRows = [this] {
        QStringList texts;
        for (const SqlRow &row : rows("SELECT TrackID, TrackTitle, ArtistId, AlbumId, "
                                      "TrackDuration FROM Tracks ORDER BY TrackID")) {
            texts << row.toString();
        }
        return texts;
    };
    const QStringList rowsBefore = trackRows();
    const std::vector<qint64> counts = rowCounts();

    openLog(4);
    const auto reads = [this](qsizetype from) {
        return logText().mid(from).count(QStringLiteral("Fetching metadata for Track# "));
    };
    rescan();
    EXPECT_EQ(reads(0), cases.size());
    EXPECT_EQ(rowCounts(), counts);
    EXPECT_EQ(trackRows(), rowsBefore);
    EXPECT_EQ(trackCount, cases.size() - 1);
    const auto companionAvailable = [&] {
        return count("SELECT IsAvailable FROM Tracks WHERE Filename = ?",
            { normalizePath(caseFile(cases.size() - 1, cases.last())) });
    };
    EXPECT_EQ(companionAvailable(), 0);
    const qsizetype from = logText().size();
    resetMediaDatabaseForTesting(); // the next launch
    rescan();
    EXPECT_EQ(reads(from), 1); // only the file that is no title: it has no row to stamp
    EXPECT_EQ(trackCount, cases.size() - 1);
    EXPECT_EQ(companionAvailable(), 0);
    EXPECT_EQ(trackRows(), rowsBefore);
    const struct
    {
        const char *title;
        QColor cover;
    } covers[] = { { "Bob's Best", Qt::red }, { "Bob Alone", Qt::yellow } };
    for (const auto &c : covers) {
        const qint64 id = count(
            "SELECT TrackID FROM Tracks WHERE TrackTitle = ?", { QString::fromUtf8(c.title) });
        const QImage cover(runTask(coverArtPathForTrack(id)).value_or(QString()));
        EXPECT_TRUE(!cover.isNull() && sameColour(cover.pixelColor(32, 32), c.cover)) << c.title;
    }
}

} // namespace
