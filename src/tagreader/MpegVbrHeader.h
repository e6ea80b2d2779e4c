#pragma once

#include <optional>

#include "tagreader/ByteView.h"

// The number of audio frames that an encoder's Xing or Info header, or a VBRI header,
// records in the first MPEG audio frame of a stream. Variable-rate streams can only be
// timed from it, and for constant-rate ones it keeps a leading tag or trailing junk from
// counting as audio. Absent when the frame holds no such header or the header no count.
// frame: the bytes from the frame's 4-byte header on; mpeg1: MPEG version 1 (the side
// information is longer there); mono: channel mode 3.
std::optional<qint64> vbrHeaderFrameCount(ByteView frame, bool mpeg1, bool mono);

// How far into a frame vbrHeaderFrameCount may look: the end of the VBRI frame count.
inline constexpr qint64 vbrHeaderReach = 54;
