/*
 * Turns the blocks at the front of a FLAC file into metadata records. readFlacMetadata checks the
 * marker, then reads one 4-byte head after another and hands each known body to parseFlacBlock,
 * which picks the parser by type number. The parsers rely on the bounds checks of ByteView instead
 * of testing lengths themselves, so a body that is too short throws and ends the whole read.
 */
#include "tagreader/file/FlacReader.h"

#include "tagreader/TextDecoding.h"
#include "tagreader/file/IntegerFields.h"

namespace {

FlacMetadataBlockStreamInfo parseStreamInfo(ByteView body)
{
    FlacMetadataBlockStreamInfo info;
    info.minimumBlockSize = body.u16be(0);
    info.maximumBlockSize = body.u16be(2);
    info.minimumFrameSize = body.u24be(4);
    info.maximumFrameSize = body.u24be(7);
    // From here the offsets are in bits, since these four fields share bytes 10 to 17: 80 + 20 =
    // 100, + 3 = 103, + 5 = 108, + 36 = 144, which is byte 18, where the signature starts.
    info.sampleRate = readBitField(body, 80, 20);
    info.numberOfChannels = readBitField(body, 100, 3) + 1;
    info.bitsPerSample = readBitField(body, 103, 5) + 1;
    info.totalSamplesInStream = readBitField(body, 108, 36);
    info.md5Signature = body.sub(18, 16).toByteArray();
    if (info.sampleRate == 0) {
        // Every duration is divided by it; a stream without a rate is not a valid stream.
        throw TagReadError("FLAC STREAMINFO has a sample rate of 0");
    }
    return info;
}

FlacMetadataBlockSeektable parseSeektable(ByteView body)
{
    FlacMetadataBlockSeektable table;
    // A point takes 8 + 8 + 2 = 18 bytes. The division drops an incomplete one at the end: 40
    // bytes give 2 points.
    const qint64 count = body.size() / 18;
    table.seekpoints.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i) {
        const qint64 at = i * 18;
        table.seekpoints.push_back({ body.u64be(at), body.u64be(at + 8), body.u16be(at + 16) });
    }
    return table;
}

FlacMetadataBlockVorbisComment parseVorbisComment(ByteView body)
{
    FlacMetadataBlockVorbisComment block;
    // Lengths in this block are little-endian, unlike those in the other blocks. Holding them as
    // qint64 keeps the offset sums from wrapping at 32 bits.
    const qint64 vendorLength = body.u32le(0);
    body.sub(4, vendorLength); // the vendor text is not kept, but must lie inside the body
    // The count is not used to reserve memory; one that is too large ends in a throw when the
    // reads leave the body.
    const uint32_t count = body.u32le(vendorLength + 4);
    // Skips both 4-byte fields and the vendor text: with a vendor text of 10 bytes the first
    // comment starts at 18.
    qint64 at = vendorLength + 8;
    for (uint32_t i = 0; i < count; ++i) {
        const qint64 length = body.u32le(at);
        const ByteView bytes = body.sub(at + 4, length);
        // Must come before the decode test, so that the continue below goes on with the next
        // comment.
        at += 4 + length;
        // One comment that is not UTF-8 costs only that comment, not the file's other tags.
        const std::optional<QString> comment = decodeUtf8Strict(bytes);
        if (!comment) {
            continue;
        }
        block.comments.append(*comment);
        // Only the first '=' splits: "TITLE=a=b" gives the key "title" and the value "a=b".
        const qsizetype equals = comment->indexOf(u'=');
        if (equals >= 0) {
            block.commentMap.insert(comment->left(equals).toLower(), comment->mid(equals + 1));
        }
    }
    return block;
}

FlacMetadataBlockCuesheet parseCuesheet(ByteView body)
{
    FlacMetadataBlockCuesheet sheet;
    sheet.mediaCatalogNumber = body.sub(0, 128).toByteArray();
    sheet.numberOfSamples = body.u64be(128);
    sheet.isCD = (body.u8(136) & 0x80) != 0;
    // The bytes between the flag byte at 136 and this count are reserved and not looked at.
    sheet.numberOfTracks = body.u8(395);
    qint64 at = 396;
    for (int t = 0; t < sheet.numberOfTracks; ++t) {
        FlacMetadataCuesheetTrack track;
        track.trackOffsetInSamples = body.u64be(at);
        track.trackNumber = body.u8(at + 8);
        track.trackISRC = body.sub(at + 9, 12).toByteArray();
        const uint8_t flags = body.u8(at + 21);
        track.trackType = (flags & 0x80) != 0;
        track.preEmphasis = (flags & 0x40) != 0;
        // The last byte of the 36-byte track head; bytes 22 to 34 before it are reserved.
        track.numberOfTrackIndexPoints = body.u8(at + 35);
        at += 36;
        for (int i = 0; i < track.numberOfTrackIndexPoints; ++i) {
            track.indices.push_back({ body.u64be(at), body.u8(at + 8) });
            // 8 bytes of offset, 1 of number and 3 reserved.
            at += 12;
        }
        sheet.tracks.push_back(std::move(track));
    }
    return sheet;
}

FlacMetadataBlockPicture parsePicture(const QByteArray &bytes)
{
    const ByteView body(bytes);
    FlacMetadataBlockPicture picture;
    picture.pictureType = body.u32be(0);
    const qint64 mimeLength = body.u32be(4);
    picture.mimeType = body.latin1(8, mimeLength);
    const qint64 descriptionLength = body.u32be(8 + mimeLength);
    picture.description = body.latin1(12 + mimeLength, descriptionLength);
    // With the type "image/jpeg" (10 bytes) and no description this is 22, so the data length is
    // read at 38 and the picture starts at 42.
    const qint64 at = 12 + mimeLength + descriptionLength;
    picture.width = body.u32be(at);
    picture.height = body.u32be(at + 4);
    picture.bitsPerPixel = body.u32be(at + 8);
    picture.indexedColors = body.u32be(at + 12);
    picture.dataLength = body.u32be(at + 16);
    picture.dataOffset = at + 20;
    // Called only for its bounds check: it throws here when the picture runs past the body, so
    // data() need not fail later.
    body.sub(picture.dataOffset, picture.dataLength);
    // QByteArray shares its bytes, so this does not copy the picture.
    picture.body = bytes;
    return picture;
}

} // namespace

// Goes by blockType alone; the size comes from bytes, not from header.length.
std::optional<FlacMetadataBlock> parseFlacBlock(
    const FlacMetadataBlockHeader &header, const QByteArray &bytes)
{
    const ByteView body(bytes);
    switch (header.blockType) {
    case 0:
        return parseStreamInfo(body);
    case 1:
        return FlacMetadataBlockPadding {};
    case 2:
        return FlacMetadataBlockApplication { body.u32be(0), body.from(4).toByteArray() };
    case 3:
        return parseSeektable(body);
    case 4:
        return parseVorbisComment(body);
    case 5:
        return parseCuesheet(body);
    case 6:
        return parsePicture(bytes);
    default:
        return std::nullopt;
    }
}

std::unique_ptr<FlacMetadata> readFlacMetadata(BufferedReader &reader)
{
    // readUpTo lets a file shorter than 4 bytes give null, where read would throw.
    if (reader.readUpTo(4) != "fLaC") {
        return nullptr;
    }
    std::vector<FlacMetadataBlock> blocks;
    FlacMetadataBlockHeader header;
    // Ends only on the last-block flag; a file that never sets it runs into a read or skip past
    // its end, which throws.
    do {
        const QByteArray headBytes = reader.read(4);
        const ByteView head(headBytes);
        // A first byte of 0x84 means the last block, of type 4.
        header.isLastMetadataBlock = (head.u8(0) & 0x80) != 0;
        header.blockType = head.u8(0) & 0x7f;
        header.length = head.u24be(1);
        if (header.blockType >= 7) {
            reader.skip(header.length); // reserved: nothing to parse, so nothing to hold
            // In a do-while loop continue goes to the condition, so a reserved block that is
            // flagged as the last still ends the loop.
            continue;
        }
        if (auto block = parseFlacBlock(header, reader.read(header.length))) {
            blocks.push_back(std::move(*block));
        }
    } while (!header.isLastMetadataBlock);
    return std::make_unique<FlacMetadata>(std::move(blocks));
}
