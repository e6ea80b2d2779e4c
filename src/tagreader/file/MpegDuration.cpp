#include "tagreader/file/MpegDuration.h"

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

std::optional<qint64> readMpegDuration(BufferedReader &reader)
{
    const double fileLength = double(reader.length());
    int previous = reader.readByte();
    int lastBitRate = 0;
    int measured = 0;
    qint64 sum = 0;
    while (previous >= 0) {
        const int b1 = reader.readByte();
        if (b1 < 0) {
            break;
        }
        if (previous != 0xFF || (b1 & 0xE0) != 0xE0) {
            previous = b1;
            continue;
        }
        const int b2 = reader.readByte();
        if (b2 < 0 || reader.readByte() < 0) {
            break;
        }
        if (const std::optional<MpegFrameInfo> frame = mpegFrameInfo(b1, b2)) {
            if (measured > 0 && frame->bitRate != lastBitRate) {
                return std::nullopt; // variable bit rate: one frame says nothing of the rest
            }
            const double frameSeconds = double(frame->samplesPerFrame) / frame->sampleRate;
            sum += qint64(fileLength / frame->frameLength * frameSeconds * 1000);
            ++measured;
            lastBitRate = frame->bitRate;
            if (measured >= 2) {
                return sum / measured;
            }
        }
        previous = reader.readByte();
    }
    return std::nullopt;
}
