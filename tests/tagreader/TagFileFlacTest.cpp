/*
 * Checks the FLAC model: the fields of the block kinds, the getters that draw on them, and the
 * handling of damage. The helpers put a file together from single blocks, and readFlac turns it
 * into a FlacMetadata. Three outcomes must be kept apart: a model, a null pointer when the content
 * does not begin with the FLAC marker, and a TagReadError when the marker is there but the blocks
 * are broken. Tests therefore check the pointer before they use the model.
 */
#include <gtest/gtest.h>

#include "TagFileTestSupport.h"
#include "tagreader/file/FlacMetadata.h"
#include "tagreader/file/FlacReader.h"

namespace {

// STREAMINFO: block sizes 4096, frame sizes 14 and 14894, 44100 Hz, 2 channels, 16 bits,
// and the given sample total.
QByteArray streamInfo(uint64_t totalSamples = 441000, uint32_t sampleRate = 44100)
{
    // Four fields share these 64 bits: 20 for the sample rate, 3 for the channels less one, 5 for
    // the bits per sample less one, and 36 for the total. The 1 and the 15 thus mean 2 channels
    // and 16 bits. A total of 2^36 or more would spill into the fields above it.
    const uint64_t packed
        = (uint64_t(sampleRate) << 44) | (uint64_t(1) << 41) | (uint64_t(15) << 36) | totalSamples;
    // 10 bytes of sizes, 8 packed bytes and 16 for the MD5 sum make the 34 bytes of a STREAMINFO
    // body.
    return ByteBuilder().u16be(4096).u16be(4096).u24be(14).u24be(14894).u64be(packed).zeros(16);
}

// Adds no last-block flag: exactly the final block passed in has to carry it, or reading runs off
// the end.
QByteArray flacFile(std::initializer_list<QByteArray> blocks)
{
    return concat({ "fLaC", concat(blocks) });
}

std::unique_ptr<FlacMetadata> readFlac(const QByteArray &bytes)
{
    return readModel<FlacMetadata>(bytes, QStringLiteral("a.flac"));
}

} // namespace

TEST(TagFileFlac, StreamInfoFieldsAndDuration)
{
    const auto model = readFlac(flacFile({ flacBlock(0, true, streamInfo(441000 + 44)) }));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->blocks.size(), 1u);
    const auto &info = std::get<FlacMetadataBlockStreamInfo>(model->blocks[0]);
    // Checks the helper itself. The tail 0ac442f0 splits into 0ac44, which is 44100, then the bits
    // 001 for 2 channels, 01111 for 16 bits, and the top four bits of the total.
    EXPECT_EQ(streamInfo().left(14).toHex(), "1000100000000e003a2e0ac442f0");
    EXPECT_EQ(info.minimumBlockSize, 4096u);
    EXPECT_EQ(info.maximumBlockSize, 4096u);
    EXPECT_EQ(info.minimumFrameSize, 14u);
    EXPECT_EQ(info.maximumFrameSize, 14894u);
    EXPECT_EQ(info.sampleRate, 44100u);
    EXPECT_EQ(info.numberOfChannels, 2u);
    EXPECT_EQ(info.bitsPerSample, 16u);
    // 441044 / 44100 is 10.000998 s; rounding to the nearest millisecond would give 10001.
    EXPECT_EQ(model->duration(), 10000); // 441044 samples: truncated to 10 s
}

TEST(TagFileFlac, BlockKindsAndTheirLayouts)
{
    ByteBuilder cue;
    // The cue sheet header takes 128 + 8 + 1 + 258 + 1 = 396 bytes; the bit 0x80 marks a CD and
    // the final 2 is the number of tracks.
    cue.zeros(128).u64be(88200).u8(0x80).zeros(258).u8(2);
    for (int track = 1; track <= 2; ++track) {
        // A track takes 36 bytes plus two index points of 12 bytes, 60 in all, so the second one
        // starts at 396 + 60 = 456. The flag byte 0x40 sets pre-emphasis and leaves the track type
        // bit 0x80 clear.
        cue.u64be(track * 1000).u8(unsigned(track)).text("ISRC00000001").u8(0x40).zeros(13).u8(2);
        cue.u64be(0).u8(0).zeros(3).u64be(588).u8(1).zeros(3);
    }
    const QByteArray picture = ByteBuilder()
                                   .u32be(3)
                                   .u32be(10)
                                   .text("image/jpeg")
                                   .u32be(0)
                                   .u32be(16)
                                   .u32be(16)
                                   .u32be(24)
                                   .u32be(0)
                                   .u32be(3)
                                   .text("JPG");
    const auto model = readFlac(flacFile({
        flacBlock(0, false, streamInfo()),
        flacBlock(1, false, QByteArray(7, 'x')),
        flacBlock(2, false, ByteBuilder().text("abcd").text("xyz")),
        flacBlock(3, false, QByteArray(40, '\1')),
        flacBlock(7, false, QByteArray(5, '\xff')),
        flacBlock(126, false, QByteArray()),
        flacBlock(5, false, cue),
        flacBlock(127, false, QByteArray(3, '\0')),
        flacBlock(6, true, picture),
    }));
    ASSERT_NE(model, nullptr);
    // Of the nine blocks, those of types 7, 126 and 127 drop out, so the indexes used below differ
    // from the order in the file.
    ASSERT_EQ(model->blocks.size(), 6u); // the reserved types are skipped
    // The ID is the text abcd read as a big-endian number, 0x61626364; the three bytes after it
    // are the data.
    EXPECT_EQ(toString(model->blocks[2]), "FlacMetadataBlockApplication(id: 1633837924, data[3])");
    // A seek point takes 18 bytes, so 40 bytes hold two and the 4 left over are ignored.
    EXPECT_EQ(std::get<FlacMetadataBlockSeektable>(model->blocks[3]).seekpoints.size(), 2u);

    const auto &sheet = std::get<FlacMetadataBlockCuesheet>(model->blocks[4]);
    EXPECT_TRUE(sheet.isCD);
    ASSERT_EQ(sheet.tracks.size(), 2u);
    EXPECT_EQ(sheet.tracks[1].trackOffsetInSamples, 2000u); // read from byte 456
    EXPECT_EQ(sheet.tracks[1].trackISRC, "ISRC00000001");
    EXPECT_TRUE(sheet.tracks[1].preEmphasis);
    EXPECT_FALSE(sheet.tracks[1].trackType);
    EXPECT_EQ(sheet.tracks[1].indices[1].offsetInSamples, 588u);

    const auto &pic = std::get<FlacMetadataBlockPicture>(model->blocks[5]);
    // Counted from the start of the block body: eight 4-byte fields and the 10 bytes of the MIME
    // type come before the data.
    EXPECT_EQ(pic.dataOffset, 42);
    EXPECT_EQ(pic.toString(),
        "FlacMetadataBlockPicture(pictureType: 3, mimeType: image/jpeg, "
        "description: , width: 16, height: 16, bitsPerPixel: 24, "
        "indexedColors: 0, data: [3])");
    ASSERT_TRUE(model->cover());
    EXPECT_EQ(model->cover()->toByteArray(), "JPG");
}

TEST(TagFileFlac, VorbisCommentsFeedTheGetters)
{
    const auto model = readFlac(flacFile({
        flacBlock(4, false,
            vorbisComments("vendor",
                { "TITLE=a", "title=b", "no equals sign", "Artist=A=B",
                    "DATE=", "GENRE=\xff\xfe" })),
        flacBlock(
            4, true, vorbisComments("v", { "TITLE=c", "PERFORMER=P", "ALBUM=Al", "ACTOR=Ac" })),
    }));
    ASSERT_NE(model, nullptr);
    const auto &first = std::get<FlacMetadataBlockVorbisComment>(model->blocks[0]);
    // Six entries go in. TITLE and title both stay in the list, as does the entry without an
    // equals sign.
    EXPECT_EQ(first.comments.size(), 5); // the one that is not UTF-8 is dropped alone
    EXPECT_TRUE(first.comments.contains("no equals sign"));
    EXPECT_EQ(text(model->trackName()), "b"); // later wins in a block, first block wins
    EXPECT_EQ(text(model->firstArtists()), "A=B"); // PERFORMER only without ARTIST
    // The first block has no ALBUM, so the getter goes on to the second.
    EXPECT_EQ(text(model->album()), "Al");
    EXPECT_EQ(text(model->date()), "");
    // The only GENRE entry was the one dropped for its bytes, so there is no genre at all.
    EXPECT_EQ(model->genres(), std::nullopt);
    EXPECT_EQ(model->duration(), std::nullopt); // no STREAMINFO
    EXPECT_EQ(model->lyrics(), std::nullopt);
    EXPECT_TRUE(model->toString().startsWith("FlacMetadata(album: Al, firstArtists: A=B,"));
    EXPECT_TRUE(model->toString().endsWith(" genres: null, cover: null, blocks: 2)"));

    // ACTOR serves as the second artist as long as there is no album artist; the last check of
    // this test has both.
    EXPECT_EQ(text(model->secondArtists()), "Ac");

    const auto performer
        = readFlac(flacFile({ flacBlock(4, true, vorbisComments("", { "PERFORMER=P" })) }));
    EXPECT_EQ(text(performer->firstArtists()), "P");
    // The album artist, its field name in any case, is the second artist.
    const auto albumArtist = readFlac(
        flacFile({ flacBlock(4, true, vorbisComments("", { "ACTOR=Ac", "AlbumArtist=AA" })) }));
    EXPECT_EQ(text(albumArtist->secondArtists()), "AA");
}

TEST(TagFileFlac, BrokenFilesAreErrorsOrNull)
{
    // Content that is not FLAC is no error: a wrong or incomplete marker gives null.
    EXPECT_EQ(readFlac(concat({ "ID3", QByteArray(20, '\0') })), nullptr);
    EXPECT_EQ(readFlac("fLa"), nullptr);
    // The marker is intact in all of these, so the damage must be reported by a throw. The third
    // body has 10 bytes where STREAMINFO needs 34. The last one claims 4294967295 comments but
    // holds one, so reading the second runs past the body.
    const QByteArray broken[] = {
        flacFile({ flacBlock(0, true, streamInfo(1000, 0)) }), // sample rate 0
        flacFile({ flacBlock(0, true, streamInfo()).left(20) }), // body past the end
        flacFile({ flacBlock(0, true, QByteArray(10, '\0')) }), // body shorter than fields
        flacFile({ flacBlock(1, false, QByteArray(4, '\0')) }), // last-block flag never comes
        flacFile({ flacBlock(4, true, ByteBuilder().u32le(1000).text("v")) }), // vendor overruns
        flacFile({ flacBlock(6, true, ByteBuilder().u32be(3).u32be(0xFFFFFFF0)) }),
        flacFile(
            { flacBlock(4, true, ByteBuilder().u32le(0).u32le(0xFFFFFFFF).u32le(2).text("ab")) }),
    };
    for (const QByteArray &bytes : broken) {
        // This also fails if null comes back, which would pass a damaged file off as one of
        // another format.
        EXPECT_THROW(readFlac(bytes), TagReadError) << bytes.toHex().toStdString();
    }
}
