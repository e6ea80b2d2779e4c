/*
 * Makes media files with known tags and checks what the single metadata sources read from them and
 * what the combined read makes of it. Ordinary files come from ffmpeg helpers; where a tag needs
 * an exact layout its bytes are put together by hand. A file is then read back by path, either
 * through one source or through read(), which takes the combined way. The readers return an
 * optional record, so finding nothing differs from finding empty fields. The name tests at the top
 * work on plain texts and need no file.
 */
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "../tagreader/ByteBuilder.h"
#include "LibraryFixture.h"
#include "library/MetadataSources.h"

namespace {

TEST(MetadataNames, SplitNameList)
{
    // Slashes and commas both separate names; blanks and enclosing brackets are taken off each
    // part, and a part that is empty or says "null" is dropped, so "Jazz, null, " leaves one name.
    const QList<QPair<QString, QStringList>> cases = {
        { "Rock/Pop", { "Rock", "Pop" } },
        { "Rock , Pop", { "Rock", "Pop" } },
        { "[Rock], (Pop)", { "Rock", "Pop" } },
        { "Rock / Pop, (Live)", { "Rock", "Pop", "Live" } },
        { "Jazz, null, ", { "Jazz" } },
    };
    for (const auto &[text, names] : cases) {
        EXPECT_EQ(splitNameList(text), names) << text.toStdString();
    }
    // A null text, the word NULL and an invalid variant give no list at all, not an empty one.
    EXPECT_FALSE(splitNameList(QString()));
    EXPECT_FALSE(splitNameList(QStringLiteral("NULL")));
    EXPECT_FALSE(splitNameList(QVariant()));
}

TEST(MetadataNames, GenresResolveId3v1Codes)
{
    // A number counts as a code with or without parentheses and with blanks around it, and several
    // codes in a row give several genres. A doubled opening parenthesis is the ID3v2 way to write
    // a text that itself starts with one, so "((Eurodisco)" is a name and not a code.
    const QList<QPair<QString, QStringList>> cases = {
        { "(17)", { "Rock" } },
        { "17", { "Rock" } },
        { " 17 ", { "Rock" } },
        { "(17)Hard Rock", { "Hard Rock" } }, // the refinement wins
        { "(17)(18)", { "Rock", "Techno" } },
        { "(RX)(CR)", { "Remix", "Cover" } },
        { "(0)", { "Blues" } },
        { "(191)", { "Psybient" } },
        { "192", { "192" } }, // outside the list: as written
        { "(Live)", { "Live" } },
        { "Rock / Pop", { "Rock", "Pop" } },
        { "((Eurodisco)", { "Eurodisco" } },
    };
    for (const auto &[text, names] : cases) {
        EXPECT_EQ(splitGenres(text), names) << text.toStdString();
    }
    // Artists are names, never codes.
    EXPECT_EQ(splitNameList(QStringLiteral("17")), QStringList { "17" });
}

TEST(MetadataNames, EmptinessCountsAPresentAlbumArtist)
{
    CombinedMetadata record;
    record.title = QString();
    record.duration = 1000.0;
    // A title that is set but holds a null text does not count, and neither does a duration.
    EXPECT_TRUE(isMetadataEmpty(record));
    record.albumArtist = QString();
    // The album artist counts by being set, even though its text is just as null as the title's.
    EXPECT_FALSE(isMetadataEmpty(record));
}

class MetadataTest : public LibraryTest
{
protected:
    // For tests that need only the record; the log lines are dropped. A test that checks the lines
    // calls readCombinedMetadataNow() itself.
    std::optional<CombinedMetadata> read(const QString &file)
    {
        LogLines lines;
        return readCombinedMetadataNow(file, lines);
    }
};

TEST_F(MetadataTest, EachSourceReadsItsFormats)
{
    ASSERT_TRUE(ffmpeg(tone(),
        QStringList { "-c:a", "libmp3lame", "-id3v2_version", "4", "-write_id3v1", "1" }
            + tags("Id3 Title", "Id3 Artist", "Id3 Album",
                { "album_artist=Band", "track=3/12", "disc=1/2", "genre=Rock", "date=2019" }),
        music("t.mp3")));
    // Source 1 wins for an ordinary file.
    const auto native = readNativeTagMetadata(music("t.mp3"));
    ASSERT_TRUE(native);
    EXPECT_EQ(native->title, QStringLiteral("Id3 Title"));
    EXPECT_EQ(native->albumArtist, QStringLiteral("Band"));
    EXPECT_EQ(native->trackNumber, 3);
    EXPECT_EQ(native->trackTotal, 12);
    EXPECT_EQ(native->discNumber, 1);
    EXPECT_EQ(native->year, 2019);
    // Whole records are compared, so the combined read took the native result and added nothing to
    // it.
    EXPECT_EQ(read(music("t.mp3")), native);

    const auto id3 = readId3TagMetadata(music("t.mp3"));
    ASSERT_TRUE(id3);
    EXPECT_EQ(id3->title, QStringLiteral("Id3 Title"));
    EXPECT_EQ(id3->albumArtist, QStringLiteral("Band"));
    EXPECT_EQ(id3->trackNumber, 3);
    // The total in "3/12" lands in albumLength here, while the native source puts it in
    // trackTotal.
    EXPECT_EQ(id3->albumLength, 12);
    EXPECT_EQ(id3->discTotal, 2);
    EXPECT_EQ(id3->genres, QStringList { "Rock" });
    EXPECT_EQ(id3->year, 2019);

    const auto format = readFormatTagMetadata(music("t.mp3"));
    ASSERT_TRUE(format);
    EXPECT_EQ(format->title, QStringLiteral("Id3 Title"));

    LogLines lines;
    const auto embedded = readEmbeddedMetadata(music("t.mp3"), lines);
    ASSERT_TRUE(embedded);
    EXPECT_EQ(embedded->album, QStringLiteral("Id3 Album"));

    ASSERT_TRUE(video(music("v.mkv"), tags("Mkv Title", "Mkv Artist", "Mkv Album")));
    // The native source has no answer for Matroska, so the album that read() finds below comes
    // from a later source.
    EXPECT_FALSE(readNativeTagMetadata(music("v.mkv")));
    const auto platform = readPlatformMediaMetadata(music("v.mkv"), lines);
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->title, QStringLiteral("Mkv Title"));
    // This source hands the artist over as a list of names and leaves the single artist field
    // unset.
    EXPECT_FALSE(platform->artist);
    EXPECT_EQ(platform->trackArtistNames, QStringList { "Mkv Artist" });
    EXPECT_EQ(read(music("v.mkv"))->album, QStringLiteral("Mkv Album"));
}

TEST_F(MetadataTest, Id3v1OnlyAndNumericGenreAreReadByTheId3Parser)
{
    ASSERT_TRUE(untaggedMp3(music("plain.mp3")));
    // An ID3v1 tag is a block of exactly 128 bytes: "TAG", the title from byte 3, the artist from
    // byte 33 and the genre code in the last byte. Each replace() swaps as many bytes as it
    // writes, so the size holds, and the zeros left over end the texts.
    QByteArray v1(128, '\0');
    v1.replace(0, 3, "TAG");
    v1.replace(3, 5, "Title");
    v1.replace(33, 6, "Artist");
    v1[127] = char(17);
    QFile file(music("plain.mp3"));
    // Appended, because readers look for this block in the last 128 bytes of the file.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(v1);
    file.close();
    const auto id3 = readId3TagMetadata(music("plain.mp3"));
    ASSERT_TRUE(id3);
    EXPECT_EQ(id3->title, QStringLiteral("Title"));
    EXPECT_EQ(id3->genres, QStringList { "Rock" });
}

TEST_F(MetadataTest, TextChunksOfWaveAndAiffTakeTheStreamFactsOfALaterSource)
{
    const QStringList more = { "track=5", "genre=(17)" };
    ASSERT_TRUE(
        ffmpeg(tone(2.0), tags("Wave Title", "Wave Artist", "Wave Album", more), music("t.wav")));
    ASSERT_TRUE(
        ffmpeg(tone(2.0), tags("Aiff Title", "Aiff Artist", "Aiff Album", more), music("t.aiff")));
    // Neither the text chunks of WAVE nor those of AIFF tell length, sample rate or channels, so a
    // record that has both texts and stream facts was put together from more than one source.
    for (const char *name : { "t.wav", "t.aiff" }) {
        const auto record = read(music(name));
        ASSERT_TRUE(record) << name;
        EXPECT_TRUE(record->title->endsWith(u"Title")) << name;
        // Texts in a WAVE INFO list end in a zero byte and chunks are padded to an even length;
        // those zeros must not become part of the title.
        EXPECT_FALSE(record->title->contains(QChar(0))) << name;
        ASSERT_TRUE(record->duration) << name;
        // Durations are in milliseconds, so the tone of 2 seconds gives about 2000; the margin
        // leaves room for rounding to whole frames.
        EXPECT_NEAR(*record->duration, 2000.0, 50.0) << name;
        EXPECT_EQ(record->sampleRate, 44100) << name;
        EXPECT_EQ(record->channels, 1) << name;
        EXPECT_TRUE(record->bitrate) << name;
    }
    const auto wave = read(music("t.wav"));
    EXPECT_EQ(wave->trackNumber, 5); // IPRT
    EXPECT_FALSE(wave->discNumber);
    EXPECT_EQ(wave->genres, QStringList { "Rock" });
}

TEST_F(MetadataTest, FallbackSourcesReadYearsAlbumArtistsAndTrackNumbers)
{
    // The same tags go into five files because the formats store them differently. ID3v2.3, for
    // one, splits 2019-05-04 into a year frame "2019" and a day and month frame "0405", while
    // ID3v2.4 keeps the date in one frame.
    const QStringList more = { "album_artist=Band", "track=5", "date=2019-05-04", "genre=(17)" };
    ASSERT_TRUE(ffmpeg(tone(),
        QStringList { "-c:a", "libmp3lame", "-id3v2_version", "3" } + tags("T", "A", "B", more),
        music("v23.mp3")));
    ASSERT_TRUE(ffmpeg(tone(),
        QStringList { "-c:a", "libmp3lame", "-id3v2_version", "4" } + tags("T", "A", "B", more),
        music("v24.mp3")));
    ASSERT_TRUE(ffmpeg(
        tone(), QStringList { "-c:a", "flac" } + tags("T", "A", "B", more), music("t.flac")));
    ASSERT_TRUE(ffmpeg(
        tone(), QStringList { "-c:a", "libvorbis" } + tags("T", "A", "B", more), music("t.ogg")));
    ASSERT_TRUE(
        ffmpeg(tone(), QStringList { "-c:a", "aac" } + tags("T", "A", "B", more), music("t.m4a")));
    LogLines lines;
    for (const char *name : { "v23.mp3", "v24.mp3", "t.flac", "t.ogg", "t.m4a" }) {
        const auto embedded = readEmbeddedMetadata(music(name), lines);
        ASSERT_TRUE(embedded) << name;
        EXPECT_EQ(embedded->albumArtist, QStringLiteral("Band")) << name;
        EXPECT_EQ(embedded->genres, QStringList { "Rock" }) << name;
        if (QString(name).endsWith(u"mp3") || QString(name).endsWith(u"m4a")) {
            EXPECT_EQ(embedded->year, 2019) << name; // a full date gives its year
            EXPECT_EQ(embedded->trackNumber, 5) << name;
            // "track=5" names no total, so the field must stay unset. MP4 stores number and total
            // as a pair, where a missing total is 0, and that 0 must not be reported as a length.
            EXPECT_FALSE(embedded->albumLength) << name;
        }
    }
    // The Ogg file is left out here; only the embedded source is checked on it.
    for (const char *name : { "v23.mp3", "v24.mp3", "t.flac", "t.m4a" }) {
        const auto format = readFormatTagMetadata(music(name));
        ASSERT_TRUE(format) << name;
        EXPECT_EQ(format->year, 2019) << name; // never the day and month of TDAT
        EXPECT_EQ(format->albumArtist, QStringLiteral("Band")) << name;
        EXPECT_EQ(format->trackNumber, 5) << name;
        EXPECT_FALSE(format->albumLength) << name; // no track total
        EXPECT_EQ(format->genres, QStringList { "Rock" }) << name;
    }
}

// Reader faults that reach the library whenever that reader is the one that answers.
TEST_F(MetadataTest, TheByteBufferReaderAndTheId3ParserReadWhatTheTagsSay)
{
    // Puts the byte-order mark and the text into one frame. Mark and byte order are given
    // separately, so a text can also go without a mark, as the second case below needs.
    const auto wide = [](const char *id, const QByteArray &order, const QString &value, bool be) {
        ByteBuilder text;
        text.bytes(order);
        if (be) {
            text.utf16be(value);
        } else {
            text.utf16le(value);
        }
        return id3TextFrame(id, text, 1);
    };
    using Source = std::function<std::optional<CombinedMetadata>(const QString &)>;
    // Wrapped because this source also wants a list for its log lines; both sources then have the
    // same signature and fit into the table.
    const Source embedded = [](const QString &file) {
        LogLines lines;
        return readEmbeddedMetadata(file, lines);
    };
    const Source id3 = [](const QString &file) { return readId3TagMetadata(file); };
    // An ID3v2 tag belongs before the sound and an ID3v1 block after it, so a case fills head or
    // tail. A null artist and an empty genres value mean that the record must leave that field
    // unset, not that it is not checked. In the last case code 17 already means Rock, so
    // "(17)Rock" must not list it twice.
    const struct
    {
        const char *name;
        QByteArray head; // before the sound
        QByteArray tail; // after it
        Source source;
        const char *title;
        const char *artist;
        std::optional<QStringList> genres;
    } cases[] = {
        { "genre byte 255 is none", {}, id3v1Block("Old Title", "Old Artist", "", "", "", 255),
            embedded, "Old Title", "Old Artist", {} },
        { "UTF-16 without a byte-order mark is little-endian",
            id3Tag(
                3, wide("TIT2", {}, "Wide Title", false) + wide("TPE1", {}, "Wide Artist", false)),
            {}, id3, "Wide Title", "Wide Artist", {} },
        { "texts with a byte-order mark keep their order",
            id3Tag(3,
                wide("TIT2", "\xFF\xFE", "Little Title", false)
                    + wide("TPE1", "\xFE\xFF", "Big Artist", true)),
            {}, id3, "Little Title", "Big Artist", {} },
        { "a genre code and its name are one genre",
            id3Tag(3, id3TextFrame("TIT2", "Coded") + id3TextFrame("TCON", "(17)Rock")), {}, id3,
            "Coded", nullptr, QStringList { "Rock" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = music(QString::fromLatin1(c.name) + ".mp3");
        ASSERT_TRUE(untaggedMp3(file));
        // The old content is read in full before the file is opened for writing, so the sound
        // survives between the new head and tail.
        writeFileBytes(file, c.head + readFileBytes(file) + c.tail);
        const std::optional<CombinedMetadata> record = c.source(file);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->title, QString::fromUtf8(c.title));
        EXPECT_EQ(record->artist,
            c.artist ? std::optional<QString>(QString::fromUtf8(c.artist)) : std::nullopt);
        EXPECT_EQ(record->genres, c.genres);
    }
}

TEST_F(MetadataTest, Id3ParserGathersPlainAndSynchronisedLyrics)
{
    // An ID3v2.3 frame: a four-letter id, the data size as four bytes with the highest first, two
    // flag bytes left at zero, then the data.
    const auto frame = [](const QByteArray &id, const QByteArray &data) {
        QByteArray bytes = id;
        for (int shift : { 24, 16, 8, 0 }) {
            bytes.append(char((data.size() >> shift) & 0xFF));
        }
        return bytes + QByteArray(2, '\0') + data;
    };
    // Encoding 0, language "eng", a description ended by a zero, then the words. The length is
    // given because a zero inside would otherwise end the text early; 28 is the 27 bytes written
    // plus the closing zero of the literal.
    const QByteArray words("\0engdescription\0Plain words", 28);
    // After encoding and language come time format 2, which is milliseconds, content type 1, which
    // is lyrics, and an empty description. Each line is followed by a zero and a four-byte time:
    // 0x03E8 is 1000 and 0x07D0 is 2000.
    const QByteArray synced = QByteArray("\0eng\x02\x01\0", 7)
        + QByteArray("Line one\0\0\0\x03\xE8", 13) + QByteArray("\nLine two\0\0\0\x07\xD0", 14);
    // The same plain lyrics go in twice, around the synchronised ones, and must be listed once.
    const QByteArray frames = frame("TIT2", QByteArray("\0Sung", 5)) + frame("USLT", words)
        + frame("SYLT", synced) + frame("USLT", words);
    QByteArray tag("ID3\x03\0\0", 6);
    // The size of the whole tag uses only seven bits of each byte, unlike the frame sizes above.
    // The frames take 15 + 38 + 44 + 38 = 135 bytes, which is 1 * 128 + 7 and so is written as 0,
    // 0, 1, 7.
    for (int shift : { 21, 14, 7, 0 }) {
        tag.append(char((frames.size() >> shift) & 0x7F));
    }
    ASSERT_TRUE(untaggedMp3(music("sung.mp3")));
    QFile file(music("sung.mp3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray audio = file.readAll();
    file.close();
    writeFileBytes(music("sung.mp3"), tag + frames + audio);
    const auto id3 = readId3TagMetadata(music("sung.mp3"));
    ASSERT_TRUE(id3);
    EXPECT_EQ(id3->title, QStringLiteral("Sung"));
    EXPECT_EQ(id3->lyrics, QStringList({ "Plain words", "[SYNC] Line one\nLine two" }));
}

TEST_F(MetadataTest, NoTagsGiveNothingAndBrokenFilesFallThrough)
{
    ASSERT_TRUE(untaggedMp3(music("none.mp3")));
    // A file with sound but no tags gives no record at all, not one that holds just its duration.
    EXPECT_FALSE(read(music("none.mp3")));
    // Broken: truncated boxes and a false ID3 header must give nothing, never a crash.
    const QList<QByteArray> broken = {
        QByteArray("\0\0\0\x20"
                   "ftypM4A \0\0\0\0\0\0\xff\xff"
                   "moov",
            24),
        QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10),
        QByteArray("fLaC\0\0\0\x22", 8),
        QByteArray(),
    };
    // The first file announces a box of 32 bytes but has 24 in all; the second claims a tag of
    // 268435455 bytes behind its 10-byte header; the third ends right after announcing a 34-byte
    // FLAC block; the last is empty.
    int i = 0;
    for (const QByteArray &bytes : broken) {
        const QString file = music(QStringLiteral("broken%1.m4a").arg(i++));
        writeFileBytes(file, bytes);
        EXPECT_FALSE(read(file)) << i;
    }
}

TEST_F(MetadataTest, FolderPictureFillsARecordWithoutOne)
{
    ASSERT_TRUE(mp3(music("f.mp3"), tags("T", "A", "B")));
    picture(music("folder.jpg"));
    const auto record = read(music("f.mp3"));
    ASSERT_TRUE(record && record->albumArt);
    // The three bytes that start a JPEG file. The tags written above hold no picture, so this one
    // was taken from folder.jpg beside the track.
    EXPECT_TRUE(record->albumArt->startsWith("\xFF\xD8\xFF"));
}

} // namespace

namespace {

// Another process cutting a file while the scan reads it: the read comes back short and the
// file has no tags this time; nothing else happens (a memory mapping would die of SIGBUS).
TEST_F(MetadataTest, AFileCutWhileItIsReadIsAReadErrorOfThatFileAlone)
{
    // The Ogg reader walks every page of the file.
    ASSERT_TRUE(ffmpeg(tone(60),
        QStringList { "-c:a", "libvorbis", "-q:a", "10" }
            + tags("Cut Title", "Cut Artist", "Cut Album"),
        music("cut.ogg")));
    // Taken before the thread starts, since from then on the file may be empty at the moment it is
    // asked.
    const qint64 size = QFileInfo(music("cut.ogg")).size();

    // ftruncate() needs a descriptor open for writing; opening without O_TRUNC leaves the sound in
    // place until the first cut.
    const int fd = ::open(QFile::encodeName(music("cut.ogg")).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::atomic<bool> stop = false;
    std::thread cutter([&] {
        while (!stop) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            // This restores the length but not the content: what was cut off reads as zeros from
            // here on.
            [[maybe_unused]] const int grown = ::ftruncate(fd, size);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    // Reaching the end of the loop is the test: each read is whole, short or empty.
    for (int i = 0; i < 200; ++i) {
        LogLines lines;
        readEmbeddedMetadata(music("cut.ogg"), lines);
    }
    // The order matters: the thread uses both the flag and the descriptor, so it is told to stop
    // and joined before the descriptor is closed. Destroying a thread that was not joined would
    // also end the process.
    stop = true;
    cutter.join();
    ::close(fd);
}

} // namespace

namespace {

// A huge file named like media, all zeros: its tag read stops at the bound instead of
// reading gigabytes, and says so.
TEST_F(MetadataTest, AHugeFileOfNothingCostsABoundedRead)
{
    const QString big = music("big.mp3");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first factor is widened to 64 bits because 8 GiB is 8589934592, beyond a 32-bit int.
    // That is 512 times the 16 MiB bound checked below.
    ASSERT_TRUE(file.resize(qint64(8) * 1024 * 1024 * 1024)); // sparse: no disk space used
    file.close();
    LogLines lines;
    EXPECT_FALSE(readCombinedMetadataNow(big, lines));
    QStringList texts;
    for (const LogLine &line : lines) {
        texts << line.text;
    }
    // Whichever bound comes first: the bytes, or on a loaded machine the time.
    const QString stopped = "Tag read of \"" + big + "\" stopped in the native tag library: ";
    // Joined into one text, so the message is found whichever line it is on and whatever else was
    // logged.
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(stopped + "a source would read more than 16 MiB of it.")
        || all.contains(stopped + "it took longer than 10 s"))
        << all.toStdString();
    // A read cut short has not seen whether the file holds sound: it stays a title.
    LogLines again;
    // Read a second time, through the call that also reports whether a file has a stream; noStream
    // must stay false, because true would claim something the read never got to see.
    EXPECT_FALSE(readMediaFileMetadataNow(big, again).noStream);
    QFile::remove(big);
}

} // namespace
