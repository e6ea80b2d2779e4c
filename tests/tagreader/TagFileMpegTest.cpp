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

} // namespace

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

TEST(TagFileMpeg, ConstantBitRateEstimate)
{
    const qint64 length = 4171000;
    EXPECT_EQ(durationOf(concat({ header(3, 1, 9, 0), header(3, 1, 9, 0) }), length), 261287);
    EXPECT_EQ(durationOf(concat({ header(3, 1, 9, 0, true), header(3, 1, 9, 0) }), length), 260974);
    // A 0xFF before a byte below 0xE0 is no frame start; the scan goes on from that byte.
    EXPECT_EQ(durationOf(concat({ "\xFF\x10\xFF", header(3, 1, 9, 0).mid(1), "\x01\x02",
                             header(3, 1, 9, 3), header(3, 1, 9, 0) }),
                  length),
        261287);
    // 382 frames of MPEG-2 Layer III at 22050 Hz, 208 bytes and 26.12 ms each.
    const qint64 frames = 10 * 22050 / 576;
    EXPECT_EQ(durationOf(concat({ header(2, 1, 8, 0), header(2, 1, 8, 0) }), frames * 208), 9978);
}

TEST(TagFileMpeg, NoEstimate)
{
    EXPECT_EQ(
        durationOf(concat({ header(3, 1, 9, 0), header(3, 1, 11, 0) }), 100000), std::nullopt);
    EXPECT_EQ(durationOf(header(3, 1, 9, 0), 100000), std::nullopt); // one frame, then the end
    EXPECT_EQ(durationOf(header(3, 1, 9, 0).left(3)), std::nullopt);
    EXPECT_EQ(durationOf(QByteArray()), std::nullopt);
    EXPECT_EQ(durationOf(QByteArray(5000, '\xFF')), std::nullopt); // sync bits, bad rates
}

TEST(TagFileMpeg, Id3ModelCarriesTheEstimateOfTheFramesBehindTheTag)
{
    const QByteArray tag = id3Tag(2, QByteArray(), 10);
    QByteArray file = concat({ tag, header(3, 1, 9, 0), header(3, 1, 9, 0) });
    file.append(QByteArray(4171000 - file.size(), '\0'));
    const auto model = readTagBytes(file, QStringLiteral("a.mp3"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->duration(), 261287);
}
