#pragma once

#include <optional>

#include "tagreader/file/BufferedReader.h"

// Playing time in whole milliseconds of a constant-bit-rate MPEG audio stream, estimated
// from the file length and the first two frame headers found from the reader's position.
// Absent when the two differ in bit rate or the file ends before two are found.
std::optional<qint64> readMpegDuration(BufferedReader &reader);

// The facts of one frame header (the byte after the sync byte and the one after that),
// absent for a reserved version or layer, a free or bad bit rate, or a bad sample rate.
struct MpegFrameInfo
{
    int bitRate = 0; // kbit/s
    int sampleRate = 0;
    int samplesPerFrame = 0;
    int frameLength = 0; // bytes
};
std::optional<MpegFrameInfo> mpegFrameInfo(int versionLayerByte, int rateByte);
