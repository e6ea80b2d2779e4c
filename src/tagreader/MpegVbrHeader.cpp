#include "tagreader/MpegVbrHeader.h"

namespace {

constexpr qint64 vbriOffset = 36; // always behind 32 bytes of side information
constexpr qint64 vbriFramesField = 14;
constexpr uint32_t xingFramesFlag = 1;

} // namespace

std::optional<qint64> vbrHeaderFrameCount(ByteView frame, bool mpeg1, bool mono)
{
    // The Xing header follows the side information, whose length depends on the
    // version and the channel mode.
    const qint64 xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (frame.matches(xing, "Xing") || frame.matches(xing, "Info")) {
        if (!frame.has(xing + 4, 8) || !(frame.u32be(xing + 4) & xingFramesFlag)) {
            return std::nullopt;
        }
        const qint64 frames = frame.u32be(xing + 8);
        return frames > 0 ? std::optional<qint64>(frames) : std::nullopt;
    }
    if (frame.matches(vbriOffset, "VBRI") && frame.has(vbriOffset + vbriFramesField, 4)) {
        const qint64 frames = frame.u32be(vbriOffset + vbriFramesField);
        return frames > 0 ? std::optional<qint64>(frames) : std::nullopt;
    }
    return std::nullopt;
}
