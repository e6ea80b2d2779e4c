#include "tagreader/file/MpegDuration.h"

#include "tagreader/MpegVbrHeader.h"

namespace {

// Rows: MPEG-1 Layers I, II, III; MPEG-2 (and 2.5) Layer I; MPEG-2 Layers II and III.
const int bitRates[5][15] = {
    { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
};

} // namespace

std::optional<MpegFrameInfo> mpegFrameInfo(int versionLayerByte, int rateByte)
{
    const int versionBits = (versionLayerByte >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layerBits = (versionLayerByte >> 1) & 3; // 1: III, 2: II, 3: I
    const int bitRateIndex = (rateByte >> 4) & 15;
    const int sampleRateIndex = (rateByte >> 2) & 3;
    const int padding = (rateByte >> 1) & 1;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15
        || sampleRateIndex == 3) {
        return std::nullopt;
    }
    static const int sampleRates[4][3]
        = { { 11025, 12000, 8000 }, {}, { 22050, 24000, 16000 }, { 44100, 48000, 32000 } };
    const bool mpeg1 = versionBits == 3;
    const int layer = 4 - layerBits;
    const int row = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    MpegFrameInfo info;
    info.mpeg1 = mpeg1;
    info.bitRate = bitRates[row][bitRateIndex];
    info.sampleRate = sampleRates[versionBits][sampleRateIndex];
    info.samplesPerFrame = layer == 1 ? 384 : (layer == 3 && !mpeg1 ? 576 : 1152);
    if (layer == 1) {
        info.frameLength = int((info.bitRate * 12000.0 / info.sampleRate + padding)) * 4;
    } else {
        // Bytes per frame are samples / 8 x bit rate / sample rate: 144 for 1152 samples,
        // 72 for the 576 of the lower-rate Layer III.
        const double factor = info.samplesPerFrame / 8 * 1000.0;
        info.frameLength = int(info.bitRate * factor / info.sampleRate + padding);
    }
    return info;
}

namespace {

// The frame whose header starts at the reader's position, when its header is valid; head
// then receives the header and the frame bytes a VBR header may occupy.
std::optional<MpegFrameInfo> frameAt(BufferedReader &reader, QByteArray *head = nullptr)
{
    if (reader.readByte() != 0xFF) {
        return std::nullopt; // most positions of a scan end here, without an allocation
    }
    const QByteArray bytes = QByteArray(1, '\xFF') + reader.readUpTo(3);
    if (bytes.size() < 4 || (uint8_t(bytes[1]) & 0xE0) != 0xE0) {
        return std::nullopt;
    }
    const std::optional<MpegFrameInfo> info = mpegFrameInfo(uint8_t(bytes[1]), uint8_t(bytes[2]));
    if (info && head) {
        *head = bytes + reader.readUpTo(vbrHeaderReach);
    }
    return info;
}

qint64 estimateMs(double audioBytes, const MpegFrameInfo &frame)
{
    const double frameSeconds = double(frame.samplesPerFrame) / frame.sampleRate;
    return qint64(audioBytes / frame.frameLength * frameSeconds * 1000);
}

} // namespace

std::optional<qint64> readMpegDuration(BufferedReader &reader)
{
    const qint64 length = reader.length();
    for (qint64 start = reader.position(); start + 4 <= length; ++start) {
        reader.seek(start);
        QByteArray head;
        const std::optional<MpegFrameInfo> first = frameAt(reader, &head);
        if (!first) {
            continue;
        }
        const bool mono = (uint8_t(head[3]) >> 6) == 3;
        if (const auto frames = vbrHeaderFrameCount(ByteView(head), first->mpeg1, mono)) {
            return *frames * first->samplesPerFrame * 1000 / first->sampleRate;
        }
        // A second header one frame length on tells a frame from sync bits in other data.
        const qint64 next = start + first->frameLength;
        if (next + 4 > length) {
            continue;
        }
        reader.seek(next);
        const std::optional<MpegFrameInfo> second = frameAt(reader);
        if (!second) {
            continue;
        }
        if (second->bitRate != first->bitRate) {
            return std::nullopt; // variable bit rate: one frame says nothing of the rest
        }
        const double audioBytes = double(length - start);
        return (estimateMs(audioBytes, *first) + estimateMs(audioBytes, *second)) / 2;
    }
    return std::nullopt;
}
