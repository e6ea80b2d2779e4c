/*
 * Builds ID3 tags and MPEG headers as bytes in memory, has the tag reader parse them and checks
 * the map that comes back. The builders of ByteBuilder.h put frames into a tag, often with sound
 * bytes or an ID3v1 block behind it, and mp3() hands the result to the reader. Common tags are
 * looked up directly in the map, while covers, custom texts, unknown frames and owner identifiers
 * lie in nested maps that mapAt() opens. The tests share no state, as each one builds its own
 * input.
 */
#include "ByteBuilder.h"
#include "TagBufferRead.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A failed read is reported as a test failure and gives an empty map, so the caller's lookups fail
// one by one instead of using an empty optional. The cache callback is asked by name whether a
// cover is already there; without one the cover is read.
TagMap mp3(const QByteArray &bytes, std::function<bool(const QString &)> cache = {})
{
    auto tags = readBytes(bytes, std::move(cache));
    EXPECT_TRUE(tags);
    return tags.value_or(TagMap());
}

// A picture frame in its fixed order: encoding, MIME type with its NUL, picture type 3,
// description with its NUL, then the picture up to the frame's end. The single NUL behind the
// description suits the encodings of one byte a character.
QByteArray apic(const QByteArray &picture, int encoding = 0)
{
    return id3Frame("APIC",
        ByteBuilder()
            .u8(unsigned(encoding))
            .text("image/png")
            .u8(0)
            .u8(3)
            .text("d")
            .u8(0)
            .bytes(picture));
}

} // namespace

// Of two title frames the later one wins. 5/12 splits into number and total, while /2 gives the
// total and leaves the number in the map as an invalid value, which is why contains() and
// isValid() are checked apart. Frames with an unknown id are gathered in a list under that id, so
// there both values survive.
TEST(Id3Mpeg, TextFramesAndNumberPairs)
{
    // The COMM frame has a language, an empty description of a byte order mark and two zero bytes,
    // and then the text with a mark of its own. The length 3 behind the TPE2 literal is needed, as
    // the text would otherwise end before its NUL.
    const QByteArray frames = id3TextFrame("TIT2", "First") + id3TextFrame("TIT2", "Second")
        + id3TextFrame("TPE1", ByteBuilder().text("\xFE\xFF").utf16be(u"Band"_s), 1)
        + id3TextFrame("TALB", "Caf\xC3\xA9", 3) + id3TextFrame("TRCK", "5/12")
        + id3TextFrame("TPOS", "/2") + id3TextFrame("TCON", "(17)")
        + id3TextFrame("TDRC", "2019-05-01") + id3TextFrame("TPE2", QByteArray("\xFE\xFF\0", 3), 1)
        + id3Frame("COMM",
            ByteBuilder()
                .u8(1)
                .text("eng")
                .text("\xFF\xFE")
                .zeros(2)
                .text("\xFF\xFE")
                .utf16le(u"Hello"_s))
        + id3TextFrame("XYZW", "a") + id3TextFrame("XYZW", "b");
    const TagMap tags = mp3(id3Tag(3, frames, 20));
    EXPECT_EQ(tags.value(u"title"_s), u"Second"_s);
    EXPECT_EQ(tags.value(u"artist"_s), u"Band"_s);
    EXPECT_EQ(tags.value(u"album"_s), u"Café"_s);
    EXPECT_EQ(tags.value(u"trackNumber"_s).toLongLong(), 5);
    EXPECT_EQ(tags.value(u"trackTotal"_s).toLongLong(), 12);
    EXPECT_TRUE(tags.contains(u"discNumber"_s));
    EXPECT_FALSE(tags.value(u"discNumber"_s).isValid());
    EXPECT_EQ(tags.value(u"discTotal"_s).toLongLong(), 2);
    EXPECT_EQ(tags.value(u"genre"_s), u"(17)"_s);
    EXPECT_EQ(tags.value(u"year"_s), u"2019-05-01"_s);
    // An odd UTF-16 payload falls back to its bytes as character codes, trimmed only.
    EXPECT_EQ(tags.value(u"albumArtist"_s).toString(), QString::fromLatin1("\xFE\xFF\0", 3));
    EXPECT_EQ(tags.value(u"comment"_s), u"Hello"_s);
    EXPECT_EQ(mapAt(tags.value(u"unknown"_s)).value(u"XYZW"_s).toStringList(),
        QStringList({ u"a"_s, u"b"_s }));
}

// A text ends at its terminator; the values of a text frame stay apart; no byte past the
// tag's end is text.
TEST(Id3Mpeg, TextsEndAtTheirTerminatorAndAtTheTagsEnd)
{
    // A tag that ends with its title frame, whose size claims the first four bytes of the
    // sound behind the tag as well.
    const auto runningOn = [](const QByteArray &frameData) {
        // With the 7 bytes of "\0Title\0" the tag size is 10 + 7 = 17, while the frame claims 11.
        // The reader has to cut the frame at the tag's end, or the four sound bytes would become
        // part of the title.
        return ByteBuilder()
            .text("ID3")
            .u8(3)
            .u16be(0)
            .synchsafe(uint32_t(10 + frameData.size()))
            .text("TIT2")
            .u32be(uint32_t(frameData.size() + 4))
            .u16be(0)
            .bytes(frameData)
            .bytes({ 0xFF, 0xFB, 0x90, 0xC4 })
            .zeros(100)
            .build();
    };
    // The first value is marked little-endian and the second big-endian. The third has no mark and
    // is little-endian, so the byte order of its neighbour must not carry over. The closing pair
    // of zeros adds no fourth value.
    const QByteArray wideValues = ByteBuilder()
                                      .text("\xFF\xFE")
                                      .utf16le(u"One"_s)
                                      .zeros(2)
                                      .text("\xFE\xFF")
                                      .utf16be(u"Two"_s)
                                      .zeros(2)
                                      .utf16le(u"Three"_s)
                                      .zeros(2);
    // One value is expected as a plain string and several as a list, also when they are equal, as
    // the two years are. The lengths keep the NULs inside the literals. Where a digit follows a
    // NUL the literal is split, because "\02009" would begin with the octal escape \020.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *key;
        QVariant value;
    } cases[] = {
        { "a comment ends at its NUL",
            id3Tag(3, id3Frame("COMM", QByteArray("\0engdesc\0Hello\0junk", 19))), "comment",
            u"Hello"_s },
        { "a closing NUL adds no value", id3Tag(3, id3TextFrame("TIT2", QByteArray("Solo\0", 5))),
            "title", u"Solo"_s },
        { "three artists", id3Tag(4, id3TextFrame("TPE1", QByteArray("Ann\0Bob\0Cy", 10), 3, 4), 0),
            "artist", QStringList { u"Ann"_s, u"Bob"_s, u"Cy"_s } },
        { "three titles", id3Tag(3, id3TextFrame("TIT2", QByteArray("a\0b\0c", 5))), "title",
            QStringList { u"a"_s, u"b"_s, u"c"_s } },
        { "two years",
            id3Tag(3,
                id3TextFrame("TYER",
                    QByteArray("2009\0"
                               "2009",
                        9))),
            "year", QStringList { u"2009"_s, u"2009"_s } },
        { "UTF-16 values with and without marks", id3Tag(3, id3TextFrame("TCON", wideValues, 1)),
            "genre", QStringList { u"One"_s, u"Two"_s, u"Three"_s } },
        { "a track number before a NUL",
            id3Tag(3,
                id3TextFrame("TRCK",
                    QByteArray("5\0"
                               "7",
                        3))),
            "trackNumber", QVariant(qint64(5)) },
        { "the sound behind the tag is no text", runningOn(QByteArray("\0Title\0", 7)), "title",
            u"Title"_s },
        { "a text cut at the tag's end", runningOn(QByteArray("\0Title", 6)), "title", u"Title"_s },
    };
    // Puts a list in brackets with bars between its values, so that a failure message shows
    // whether a list or a plain text was read.
    const auto shown = [](const QVariant &value) {
        return value.typeId() == QMetaType::QStringList
            ? u'[' + value.toStringList().join(u"|"_s) + u']'
            : value.toString();
    };
    for (const auto &c : cases) {
        const QVariant read = mp3(c.bytes).value(QLatin1String(c.key));
        EXPECT_EQ(read, c.value) << c.name << ": " << shown(read).toStdString();
    }
}

// A custom text is stored under its description, turned into a camel-case key; space, hyphen and
// underscore all separate words. Both spellings of the album artist sort name thus meet in one
// key, and the later value y wins. A known MusicBrainz description goes to the top level of the
// map instead.
TEST(Id3Mpeg, CustomAndIdentifierFrames)
{
    const QByteArray frames = id3TextFrame("TXXX", QByteArray("MusicBrainz Album Id\0abc", 24))
        + id3TextFrame("TXXX", QByteArray("Album-Artist Sort\0x", 19))
        + id3TextFrame("TXXX", QByteArray("Album Artist_Sort\0y", 19))
        + id3TextFrame("TXXX", QByteArray("a - b\0z", 7))
        + id3TextFrame("TXXX", ByteBuilder().utf16le(u"D"_s).u8('x'), 1)
        + id3Frame("UFID", QByteArray("http://musicbrainz.org\0 id-1 ", 29))
        + id3Frame("UFID", QByteArray("owner\0xyz", 9))
        + id3Frame("UFID", QByteArray("\xE9\0xyz", 5));
    const TagMap tags = mp3(id3Tag(3, frames));
    EXPECT_EQ(tags.value(u"musicbrainzAlbumId"_s), u"abc"_s);
    const TagMap custom = mapAt(tags.value(u"custom"_s));
    EXPECT_EQ(custom.value(u"albumArtistSort"_s), u"y"_s);
    EXPECT_EQ(custom.size(), 1); // "a - b" and the unterminated UTF-16 store nothing
    // The spaces around the identifier are trimmed. This owner's identifier becomes a tag of its
    // own and does not appear among the others below.
    EXPECT_EQ(tags.value(u"musicBrainzTrackId"_s), u"id-1"_s);
    // The third identifier has an owner byte outside ASCII and is dropped, so only the plain owner
    // is left.
    EXPECT_EQ(mapAt(tags.value(u"ufid"_s)).keys(), QStringList { u"owner"_s });
}

TEST(Id3Mpeg, FrameSizesFollowTheTagVersion)
{
    // The frame needs a size of 128 or more, since below that both ways of writing it give the
    // same bytes. Here the frame data is 213 bytes long: 00 D5 as a plain number, 01 55 as a
    // synchsafe one. Read plainly, 01 55 would be 341 and run past the title frame.
    const QByteArray picture(200, 'p');
    for (int version : { 3, 4 }) {
        const QByteArray frames
            = id3Frame("APIC",
                  ByteBuilder().u8(0).text("image/png").u8(0).u8(3).u8(0).bytes(picture), version)
            + id3TextFrame("TIT2", "After", 0, version);
        const TagMap tags = mp3(id3Tag(version, frames));
        EXPECT_EQ(tags.value(u"title"_s), u"After"_s) << version;
        EXPECT_EQ(mapAt(tags.value(u"cover"_s)).value(u"bytes"_s).toByteArray(), picture);
    }
    // The same frame header read with the other rule misses the frame after it.
    const QByteArray v4frames
        = id3Frame("APIC", ByteBuilder().u8(0).text("x").u8(0).u8(3).u8(0).bytes(picture), 4)
        + id3TextFrame("TIT2", "After", 0, 4);
    EXPECT_FALSE(mp3(id3Tag(3, v4frames)).contains(u"title"_s));
}

TEST(Id3Mpeg, CoverNeedsNoCacheFileAndAWholePicture)
{
    // The order matters: the album stands before the picture and the album artist behind it. The
    // name passed to the callback is made when the picture is met, so AA does not appear in it and
    // its first part is the word null.
    const QByteArray frames = id3TextFrame("TALB", "Al") + apic("PNG") + id3TextFrame("TPE2", "AA");
    QString askedFor;
    // Returning true says that the cover is already cached, and the reader then leaves the picture
    // out of the map.
    const TagMap withCache = mp3(id3Tag(3, frames), [&askedFor](const QString &name) {
        askedFor = name;
        return true;
    });
    EXPECT_EQ(askedFor, u"null-Al"_s);
    EXPECT_FALSE(withCache.contains(u"cover"_s));
    // The same bytes without a callback do give the cover, so above it was the answer that kept it
    // out and not the frame.
    const TagMap cover = mapAt(mp3(id3Tag(3, frames)).value(u"cover"_s));
    EXPECT_EQ(cover.value(u"mimeType"_s), u"image/png"_s);
    EXPECT_EQ(cover.value(u"pictureType"_s).toLongLong(), 3);
    EXPECT_EQ(cover.value(u"description"_s), u"d"_s);
    EXPECT_EQ(cover.value(u"bytes"_s).toByteArray(), "PNG");
    // No byte left for the picture, or no end to the MIME type: nothing.
    EXPECT_FALSE(mp3(id3Tag(3, apic(""))).contains(u"cover"_s));
    EXPECT_FALSE(mp3(id3Tag(3, id3Frame("APIC", "\0image/png"))).contains(u"cover"_s));
}

TEST(Id3Mpeg, Version1Block)
{
    const QByteArray block = id3v1Block("Hello", "Art", "Alb", "1999", "Com", 255);
    // The 50 bytes in front show that the block is found by its place at the end of the data. The
    // zero padding of its fields has to be gone from the values read.
    const TagMap tags = mp3(QByteArray(50, 'x') + block);
    EXPECT_EQ(tags.value(u"title"_s), u"Hello"_s);
    EXPECT_EQ(tags.value(u"year"_s), u"1999"_s);
    EXPECT_FALSE(tags.contains(u"genre"_s)); // 255: no genre
    // The genre is handed on as its number in text form and not turned into a genre name.
    EXPECT_EQ(mp3(QByteArray(50, 'x') + id3v1Block("a", "b", "c", "", "", 17)).value(u"genre"_s),
        u"17"_s);
    // A version 2 tag hides the version 1 block, even when it holds nothing.
    EXPECT_FALSE(mp3(id3Tag(3, QByteArray()) + QByteArray(50, 'x') + block).contains(u"title"_s));
}

// A TLEN above 0 is taken as it is, in milliseconds. Otherwise the length comes from the first
// header behind the tag: a frame count if the encoder left one, or else the number of whole frames
// that fit the remaining bytes. The 100000 bytes of the picture would add about 239 frames of 417
// bytes if they were counted as sound.
TEST(Id3Mpeg, DurationFromTlenOrTheFirstLayer3HeaderBehindTheTag)
{
    // A picture whose bytes happen to hold a Layer III header at 32 kbit/s.
    const QByteArray cover
        = id3Frame("APIC", "\0image/png\0\3\0" + mpegHeader(3, 1, 1, 0) + QByteArray(100000, 'p'));
    const QByteArray v1 = id3v1Block("t", "a", "b", "1999", "c", 17);
    const struct
    {
        const char *name;
        QByteArray bytes;
        // Empty means that no duration can be told; the key is then still in the map, with an
        // invalid value.
        std::optional<double> duration;
    } cases[] = {
        { "TLEN", id3Tag(3, id3TextFrame("TLEN", "215000")) + mpegHeader(3, 1, 9, 0), 215000.0 },
        // 128 kbit/s, 44100 Hz over 4 000 000 bytes: 9592 frames of 417 bytes.
        { "estimate",
            id3Tag(3, QByteArray()) + mpegHeader(3, 1, 9, 0) + QByteArray(4000000 - 4, '\0'),
            9592.0 * 1152 / 44100 * 1000 },
        // Neither the tag with its picture nor a trailing ID3v1 block counts as audio.
        { "tags are no audio",
            id3Tag(3, cover) + mpegHeader(3, 1, 9, 0) + QByteArray(4000000 - 4, '\0') + v1,
            9592.0 * 1152 / 44100 * 1000 },
        // An encoder's frame count decides over the length.
        { "Info frame count",
            id3Tag(4, cover) + mpegCountingFrame(mpegHeader(3, 1, 9, 0), "Info", 1000, 417)
                + QByteArray(9000, '\0'),
            1000.0 * 1152 / 44100 * 1000 },
        // Too short for one whole frame: the estimate gives 0 frames.
        { "TLEN 0 uses the estimate",
            id3Tag(3, id3TextFrame("TLEN", "0")) + mpegHeader(3, 1, 9, 0) + QByteArray(100, '\0'),
            0.0 },
        { "MPEG-2 at 8 kbit/s 22050 Hz",
            id3Tag(3, QByteArray()) + mpegHeader(2, 1, 1, 0) + QByteArray(1000, '\0'),
            double((1004 / 26) * 576) / 22050 * 1000 },
        { "reserved version or layer II",
            id3Tag(3, QByteArray()) + mpegHeader(1, 1, 9, 0) + mpegHeader(3, 2, 9, 0)
                + QByteArray(8, '\0'),
            std::nullopt },
        { "no header", id3Tag(3, QByteArray()) + QByteArray(10, '\0'), std::nullopt },
    };
    // For MPEG-2, 8 kbit/s at 22050 Hz makes frames of 72 * 8000 / 22050 = 26 bytes, so 1004 bytes
    // hold 38 frames of 576 samples, about 993 ms. In the Info row the bytes would make only 22
    // frames, but the recorded 1000 count and give about 26122 ms.
    for (const auto &c : cases) {
        const TagMap tags = mp3(c.bytes);
        ASSERT_TRUE(tags.contains(u"duration"_s)) << c.name;
        const QVariant duration = tags.value(u"duration"_s);
        if (c.duration) {
            // Durations are fractions of a millisecond computed in floating point, so they are
            // compared with a small tolerance.
            EXPECT_NEAR(duration.toDouble(), *c.duration, 1e-6) << c.name;
        } else {
            EXPECT_FALSE(duration.isValid()) << c.name;
        }
    }
}

TEST(Id3Mpeg, MalformedFramesAreContained)
{
    // A frame overrunning the buffer ends the walk; zero size is padding.
    const QByteArray overrun = id3TextFrame("TIT2", "ok")
        + ByteBuilder().text("TALB").u32be(0x7fffffff).u16be(0).text("x");
    // What was read before the broken frame stays; the walk ends there without throwing the tag
    // away.
    EXPECT_EQ(mp3(id3Tag(3, overrun)).value(u"title"_s), u"ok"_s);
    // The album frame stands behind the tag's end, after 30 bytes of padding. It would be found
    // only by a walk that steps over the padding and past the size in the tag's header.
    const QByteArray padded
        = id3Tag(3, id3TextFrame("TIT2", "ok"), 30) + id3TextFrame("TALB", "no");
    EXPECT_FALSE(mp3(padded).contains(u"album"_s));
    // A one-byte frame holds an encoding and nothing else.
    EXPECT_EQ(
        mp3(id3Tag(3, id3Frame("COMM", "\x01") + id3Frame("TRCK", "\x00"))).value(u"trackNumber"_s),
        QVariant());
}
