/*
 * Reads an ID3v2 tag from its header to its last frame, then the duration of the audio behind it.
 * The frame readers work on the tag bytes in memory, while the duration scan starts at the
 * reader's position, so the whole tag must have been read first.
 */
#include "tagreader/file/Id3Reader.h"

#include "tagreader/file/MpegDuration.h"

namespace {

constexpr int frameHeaderLength = 10;
constexpr int extendedHeaderFlag = 0x40;

std::vector<std::unique_ptr<ID3Tag>> readFrames(
    const QByteArray &tag, qint64 position, bool synchsafeSizes)
{
    const ByteView view(tag);
    std::vector<std::unique_ptr<ID3Tag>> frames;
    // Fewer bytes than a frame header left over are not a frame.
    while (view.size() - position >= frameHeaderLength) {
        if (view.u32be(position) == 0) {
            break; // padding
        }
        const QString id = view.latin1(position, 4);
        // The bytes 00 00 02 01 mean 2 x 128 + 1 = 257 as a synchsafe size, with seven bits per
        // byte, but 513 as a plain one.
        const qint64 size
            = synchsafeSizes ? view.synchsafe32(position + 4) : view.u32be(position + 4);
        const qint64 dataOffset = position + frameHeaderLength;
        // Throws when the frame overruns the tag, so position stays within the view.
        frames.push_back(parseId3Frame(tag, id, dataOffset, size));
        position = dataOffset + size;
    }
    return frames;
}

} // namespace

std::vector<std::unique_ptr<ID3Tag>> readId3v24Frames(int flags, const QByteArray &tag)
{
    // The v2.4 extended header's size counts the whole extended header.
    const qint64 start = (flags & extendedHeaderFlag) ? ByteView(tag).synchsafe32(0) : 0;
    return readFrames(tag, start, true);
}

std::vector<std::unique_ptr<ID3Tag>> readId3v23Frames(int flags, const QByteArray &tag)
{
    // The v2.3 extended header's size does not count its own four bytes.
    const qint64 start = (flags & extendedHeaderFlag) ? qint64(ByteView(tag).u32be(0)) + 4 : 0;
    return readFrames(tag, start, false);
}

void skipId3v22Frames(const QByteArray &tag)
{
    const ByteView view(tag);
    qint64 position = 0;
    while (view.size() - position >= 6) {
        // A version 2.2 frame header is three id bytes and three size bytes. Even a size of zero
        // moves on by 6, so the loop ends.
        position += qint64(view.u24be(position + 3)) + 6;
    }
}

std::unique_ptr<ID3Metadata> readId3Metadata(BufferedReader &reader)
{
    // A file too short for a header gives null rather than an error. The bytes read here stay
    // consumed when null is returned.
    const QByteArray head = reader.readUpTo(10);
    if (head.size() < 10 || !head.startsWith("ID3")) {
        return nullptr;
    }
    const ByteView header(head);
    const int major = header.u8(3);
    const int revision = header.u8(4);
    const int flags = header.u8(5);
    if (major == 0xFF || revision == 0xFF || major < 2 || major > 4) {
        return nullptr;
    }
    // The size in the header leaves out the ten header bytes just read.
    const QByteArray tag = reader.read(header.synchsafe32(6));
    std::vector<std::unique_ptr<ID3Tag>> frames;
    if (major == 4) {
        frames = readId3v24Frames(flags, tag);
    } else if (major == 3) {
        frames = readId3v23Frames(flags, tag);
    } else {
        skipId3v22Frames(tag);
    }
    return std::make_unique<ID3Metadata>(std::move(frames), readMpegDuration(reader));
}
