#include <gtest/gtest.h>

#include "TagFileTestSupport.h"
#include "tagreader/file/BufferedReader.h"
#include "tagreader/file/MpegDuration.h"

namespace {

// Version bits 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5; layer bits 1 = Layer III.
QByteArray header(
    int version, int layer, int bitRateIndex, int sampleRateIndex, bool padded = false)
{
    QByteArray bytes = mpegHeader(version, layer, bitRateIndex, sampleRateIndex);
    bytes[2] = char(bytes[2] | (padded ? 0x02 : 0));
    return bytes;
}

std::optional<qint64> durationOf(QByteArray bytes, qint64 fileLength = 0)
{
    if (fileLength > bytes.size()) {
        bytes.append(QByteArray(fileLength - bytes.size(), '\0'));
    }
    MemorySource source(bytes, QStringLiteral("a.mp3"));
    BufferedReader reader(source);
    return readMpegDuration(reader);
}

TEST(TagFileMpeg, FrameFacts)
{
    struct Case
    {
        int version, layer, bitRateIndex, sampleRateIndex;
        int bitRate, sampleRate, samples, frameLength;
    } cases[] = {
        { 3, 1, 9, 0, 128, 44100, 1152, 417 }, // MPEG-1 Layer III
        { 2, 1, 8, 0, 64, 22050, 576, 208 }, // MPEG-2 Layer III: 72 bytes per kbit/s over Hz
        { 2, 1, 12, 0, 128, 22050, 576, 417 },
        { 0, 1, 8, 2, 64, 8000, 576, 576 }, // MPEG-2.5 uses the MPEG-2 rows
        { 2, 2, 8, 1, 64, 24000, 1152, 384 }, // MPEG-2 Layer II keeps 144
        { 3, 3, 1, 1, 32, 48000, 384, 32 }, // Layer I: 4-byte slots
        { 0, 3, 14, 0, 256, 11025, 384, 1112 },
    };
    for (const Case &c : cases) {
        const QByteArray h = header(c.version, c.layer, c.bitRateIndex, c.sampleRateIndex);
        const auto info = mpegFrameInfo(uint8_t(h[1]), uint8_t(h[2]));
        ASSERT_TRUE(info) << c.version << c.layer;
        EXPECT_EQ(info->bitRate, c.bitRate);
        EXPECT_EQ(info->sampleRate, c.sampleRate);
        EXPECT_EQ(info->samplesPerFrame, c.samples);
        EXPECT_EQ(info->frameLength, c.frameLength) << c.version << " " << c.layer;
    }
    for (const QByteArray &h : { header(1, 1, 9, 0), header(3, 0, 9, 0), header(3, 1, 0, 0),
             header(3, 1, 15, 0), header(3, 1, 9, 3) }) {
        EXPECT_FALSE(mpegFrameInfo(uint8_t(h[1]), uint8_t(h[2]))) << h.toHex().toStdString();
    }
}

// A frame: its header and zero bytes up to its length.
QByteArray frame(const QByteArray &header, int length)
{
    return header + QByteArray(length - header.size(), '\0');
}

} // namespace

TEST(TagFileMpeg, ConstantBitRateEstimate)
{
    const qint64 length = 4171000;
    const QByteArray h = header(3, 1, 9, 0); // 417-byte frames
    EXPECT_EQ(durationOf(concat({ frame(h, 417), h }), length), 261287);
    EXPECT_EQ(durationOf(concat({ frame(header(3, 1, 9, 0, true), 418), h }), length), 260974);
    // A 0xFF before a byte below 0xE0, and a valid header without a second one a frame
    // length behind it, are no frame start; the scan goes on from the byte after each.
    const QByteArray junk = concat({ "\xFF\x10\xFF", frame(h.mid(1), 100), h });
    const qint64 start = junk.size() - 4;
    EXPECT_EQ(durationOf(concat({ junk, frame(h.mid(4), 413), h }), length),
        qint64((length - start) / 417.0 * 1152 / 44100 * 1000));
    // 382 frames of MPEG-2 Layer III at 22050 Hz, 208 bytes and 26.12 ms each.
    const qint64 frames = 10 * 22050 / 576;
    EXPECT_EQ(
        durationOf(concat({ frame(header(2, 1, 8, 0), 208), header(2, 1, 8, 0) }), frames * 208),
        9978);
}

TEST(TagFileMpeg, FrameCountOfAnEncoderHeaderDecides)
{
    QByteArray mono22k = header(2, 1, 8, 0);
    mono22k[3] = char(0xC0);
    const struct
    {
        const char *name;
        QByteArray first;
        qint64 ms;
    } cases[] = {
        // 1000 frames of 1152 samples at 44100 Hz, whatever the file length says.
        { "Xing, MPEG-1 stereo", mpegCountingFrame(header(3, 1, 9, 0), "Xing", 1000, 417), 26122 },
        { "Info, MPEG-1 stereo", mpegCountingFrame(header(3, 1, 9, 0), "Info", 1000, 417), 26122 },
        // 576 samples at 22050 Hz; the side information of a mono MPEG-2 frame is 9 bytes.
        { "Info, MPEG-2 mono", mpegCountingFrame(mono22k, "Info", 500, 208), 13061 },
        { "VBRI", mpegCountingFrame(header(3, 1, 9, 0), "VBRI", 1000, 417), 26122 },
    };
    for (const auto &c : cases) {
        // The frames behind it differ in bit rate, as in a variable-rate file.
        EXPECT_EQ(
            durationOf(
                concat({ c.first, frame(header(3, 1, 11, 0), 522), header(3, 1, 5, 0) }), 200000),
            c.ms)
            << c.name;
    }
}

TEST(TagFileMpeg, NoEstimate)
{
    EXPECT_EQ(durationOf(concat({ frame(header(3, 1, 9, 0), 417), header(3, 1, 11, 0) }), 100000),
        std::nullopt); // variable bit rate without a frame count
    EXPECT_EQ(durationOf(header(3, 1, 9, 0), 100000), std::nullopt); // one frame, then the end
    EXPECT_EQ(durationOf(header(3, 1, 9, 0).left(3)), std::nullopt);
    EXPECT_EQ(durationOf(QByteArray()), std::nullopt);
    EXPECT_EQ(durationOf(QByteArray(5000, '\xFF')), std::nullopt); // sync bits, bad rates
}

TEST(TagFileMpeg, Id3ModelTimesTheFramesBehindTheTag)
{
    // A cover picture that holds frame headers of its own: neither it nor the rest of the
    // tag counts as audio.
    const QByteArray picture
        = concat({ frame(header(3, 1, 1, 0), 104), header(3, 1, 1, 0), QByteArray(200000, 'p') });
    const QByteArray tag = id3Tag(3, id3Frame("APIC", "\0image/png\0\3\0" + picture));
    const QByteArray h = header(3, 1, 9, 0);
    QByteArray file = concat({ tag, frame(h, 417), h });
    file.append(QByteArray(tag.size() + 4171000 - file.size(), '\0'));
    const auto model = readTagBytes(file, QStringLiteral("a.mp3"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->duration(), 261287);
}
