/*
 * Builds small Ogg, FLAC, AIFF and RIFF buffers in memory and checks which tags come out of them.
 * The bytes go through readBytes, which sets up a new reader for the buffer, so no state passes
 * from one check to the next. The result has two levels: an empty optional when the buffer yields
 * no tags, and otherwise a map in which a single key may be missing. That is why a test asserts
 * the optional before it looks up values. The damaged buffers show what is kept when a length
 * field claims more than is there.
 */
#include "ByteBuilder.h"
#include "TagBufferRead.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Joins the marker and the blocks unchanged. The caller sets the last-block flag on the right
// block, and may pass a cut block to imitate a truncated file.
QByteArray flac(std::initializer_list<QByteArray> blocks)
{
    QByteArray bytes("fLaC");
    for (const QByteArray &block : blocks) {
        bytes += block;
    }
    return bytes;
}

} // namespace

TEST(OggFlacAiffRiff, OggReadsTheFirstCommentHeader)
{
    // Packet type 1 is the Vorbis identification header, so the reader has to move on to the next
    // page to find comments.
    const QByteArray identification = ByteBuilder().u8(1).text("vorbis").zeros(22);
    // ARTIST comes twice and the later value wins. TITLE=a=b is split at its first equals sign
    // only, and NOTE has no equals sign, so it yields no key.
    const QByteArray comments = vorbisCommentPacket(
        "vendor", { "ARTIST=A", "ARTIST=B", "TITLE=a=b", "NOTE", "Date=2001", "AlbumArtist=AA" });
    // The search stops at the first comment header, so ALBUM from this page must not appear in the
    // map.
    const QByteArray later = vorbisCommentPacket("v", { "ALBUM=Later" });
    const auto tags = readBytes(oggPage(identification) + oggPage(comments) + oggPage(later));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->value(u"artist"_s), u"B"_s);
    EXPECT_EQ(tags->value(u"title"_s), u"a=b"_s);
    EXPECT_EQ(tags->value(u"date"_s), u"2001"_s);
    // Field names ignore case: ALBUMARTIST in any case is the album artist.
    EXPECT_EQ(tags->value(u"albumArtist"_s), u"AA"_s);
    EXPECT_FALSE(tags->contains(u"note"_s));
    EXPECT_FALSE(tags->contains(u"album"_s));
}

TEST(OggFlacAiffRiff, OggCommentsEndingOutsideTheFirstPageAreLost)
{
    // A comment list whose second comment claims more bytes than the page holds.
    const QByteArray packet = ByteBuilder()
                                  .u8(3)
                                  .text("vorbis")
                                  .u32le(0)
                                  .u32le(2)
                                  .u32le(7)
                                  .text("TITLE=t")
                                  .u32le(5000)
                                  .text("ARTIST=x");
    const auto tags = readBytes(oggPage(packet));
    ASSERT_TRUE(tags);
    // The title was complete before the bad length of 5000 was met, so it stays; the cut ARTIST
    // entry is dropped whole instead of being shortened.
    EXPECT_EQ(tags->keys(), QStringList { u"title"_s });
    // A vendor length that leaves the body ends the reading at once.
    EXPECT_FALSE(readBytes(oggPage(ByteBuilder().u8(3).text("vorbis").u32le(0xFFFFFFFF).zeros(8))));
}

TEST(OggFlacAiffRiff, FlacBlocksAndComments)
{
    const QByteArray streamInfo(34, '\0');
    // Comment blocks merge key by key: ALBUM from the second block replaces One, while ARTIST,
    // present only in the first, survives.
    const auto tags = readBytes(flac({ flacBlock(0, false, streamInfo),
        flacBlock(4, false, vorbisComments("v", { "ARTIST=Ren\xC3\xA9", "ALBUM=One" })),
        flacBlock(4, true, vorbisComments("v", { "ALBUM=Two", "TRACKNUMBER=3", "BAD=\xFF" })) }));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->value(u"artist"_s), u"René"_s);
    EXPECT_EQ(tags->value(u"album"_s), u"Two"_s);
    EXPECT_EQ(tags->value(u"tracknumber"_s), u"3"_s);
    // The lone byte FF is not UTF-8. It becomes the replacement character, and the entry is kept.
    EXPECT_EQ(tags->value(u"bad"_s), u"\uFFFD"_s);
    // The last-block flag on the first block ends the walk; a block overrunning the buffer too.
    EXPECT_FALSE(readBytes(flac(
        { flacBlock(0, true, streamInfo), flacBlock(4, true, vorbisComments("v", { "A=1" })) })));
    // The 4-byte block header still announces the full body, but only 11 bytes of that body are
    // left after the cut.
    EXPECT_FALSE(readBytes(flac({ flacBlock(4, true, vorbisComments("v", { "A=1" })).left(15) })));
}

TEST(OggFlacAiffRiff, AiffChunksWithPadBytes)
{
    // Title has 5 bytes, an odd length, so a pad byte has to be skipped to find the AUTH chunk
    // behind it.
    const auto tags = readBytes(aiffForm(aiffChunk("COMM", QByteArray(18, '\0'))
        + aiffChunk("NAME", "Title") + aiffChunk("AUTH", "   ") + aiffChunk("ANNO", "Note")));
    ASSERT_TRUE(tags);
    EXPECT_EQ(tags->value(u"title"_s), u"Title"_s);
    // The three spaces are trimmed down to an empty text.
    EXPECT_EQ(tags->value(u"artist"_s), u""_s);
    EXPECT_EQ(tags->value(u"comment"_s), u"Note"_s);
    // A pad byte counted in the size and a NUL terminator are not text; UTF-8 where the
    // bytes are UTF-8, Latin-1 otherwise.
    const auto texts = readBytes(aiffForm(aiffChunk("NAME", QByteArray("Caf\xC3\xA9\0", 6))
        + aiffChunk("AUTH", QByteArray("Ren\xE9\0\0", 6))));
    ASSERT_TRUE(texts);
    // The bytes C3 A9 form a valid UTF-8 é. The lone E9 in AUTH does not, so that text falls back
    // to Latin-1, where E9 is é as well.
    EXPECT_EQ(texts->value(u"title"_s), u"Café"_s);
    EXPECT_EQ(texts->value(u"artist"_s), u"René"_s);
    EXPECT_FALSE(readBytes(aiffForm(aiffChunk("SSND", "x"))));
    // The size field claims almost 4 GiB with one byte behind it: the result is no map, not a
    // title of x.
    EXPECT_FALSE(readBytes(aiffForm(ByteBuilder().text("NAME").u32be(0xFFFFFFF0u).text("x"))));
}

TEST(OggFlacAiffRiff, RiffReadsTheFirstInfoList)
{
    const QByteArray info = ByteBuilder()
                                .text("INFO")
                                .bytes(riffChunk("INAM", QByteArray("Title\0", 6)))
                                .bytes(riffChunk("ITRK", "3/12"))
                                .bytes(riffChunk("IPRT", "none"))
                                .bytes(riffChunk("IART", "\x43\x61\x66\xE9"))
                                .bytes(riffChunk("IXYZ", "odd\xE9!"))
                                .bytes(riffChunk("ICOP", QByteArray(" c \0", 4)));
    const QByteArray second = ByteBuilder().text("INFO").bytes(riffChunk("INAM", "Second"));
    const auto tags = readBytes(riffWave(riffChunk("fmt ", QByteArray(16, '\0'))
        + riffChunk("LIST", "adtl") + riffChunk("LIST", info) + riffChunk("LIST", second)));
    ASSERT_TRUE(tags);
    // The LIST of type adtl is passed over, and the second INFO list does not replace the title of
    // the first.
    EXPECT_EQ(tags->value(u"title"_s), u"Title"_s);
    // IPRT is the track number too; without digits it keeps the number ITRK gave.
    EXPECT_EQ(tags->value(u"trackNumber"_s).toLongLong(), 3);
    EXPECT_FALSE(tags->contains(u"discNumber"_s));
    // The bytes 43 61 and 66 E9 pair up as the code units 6143 and E966, hence a size of 2.
    EXPECT_EQ(tags->value(u"artist"_s).toString().size(), 2); // not UTF-8, even length: UTF-16LE
    // A chunk ID without a tag name of its own is used as the key unchanged.
    EXPECT_EQ(tags->value(u"IXYZ"_s), u"odd\u00E9!"_s); // odd length: Latin-1
    // The leading space and the NUL go, but the space in front of the NUL stays.
    EXPECT_EQ(tags->value(u"copyright"_s), u"c "_s);
    EXPECT_FALSE(readBytes(riffWave(riffChunk("data", "abcd"))));
    const QByteArray part = ByteBuilder().text("INFO").bytes(riffChunk("IPRT", "7"));
    const auto written = readBytes(riffWave(riffChunk("LIST", part)));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->value(u"trackNumber"_s).toLongLong(), 7);
    EXPECT_FALSE(written->contains(u"discNumber"_s));
}
