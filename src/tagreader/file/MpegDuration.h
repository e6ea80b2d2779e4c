#pragma once

#include <optional>

#include "tagreader/file/BufferedReader.h"

// Playing time in whole milliseconds of the MPEG audio stream that starts at the reader's
// position (behind the ID3v2 tag). The first frame found there, with a second one a frame
// length behind it, decides: the frame count of its Xing, Info or VBRI header where it has
// one, else a constant-bit-rate estimate from the bytes from that frame to the end of the
// file, averaged over the two frames. Absent when the two differ in bit rate and no header
// counts the frames (variable bit rate), or the file ends before two frames are found.
std::optional<qint64> readMpegDuration(BufferedReader &reader);

// The facts of one frame header (the byte after the sync byte and the one after that),
// absent for a reserved version or layer, a free or bad bit rate, or a bad sample rate.
struct MpegFrameInfo
{
    int bitRate = 0; // kbit/s
    int sampleRate = 0;
    int samplesPerFrame = 0;
    int frameLength = 0; // bytes
    bool mpeg1 = false;
};
std::optional<MpegFrameInfo> mpegFrameInfo(int versionLayerByte, int rateByte);
