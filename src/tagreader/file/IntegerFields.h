#pragma once

#include <cstdint>

#include "tagreader/ByteView.h"

// Unsigned big-endian integer of count bytes from start. Bytes whose shift would reach 64
// bits add nothing, so only the last eight bytes of a longer run count.
inline uint64_t bytesToIntBigEndian(ByteView bytes, qint64 start, qint64 count)
{
    const ByteView run = bytes.sub(start, count);
    uint64_t value = 0;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 shift = (count - 1 - i) * 8;
        if (shift < 64) {
            value |= uint64_t(run.data()[i]) << shift;
        }
    }
    return value;
}

// bitCount bits (at most 63) starting bitOffset bits into bytes, most significant bit first.
inline uint64_t readBitField(ByteView bytes, qint64 bitOffset, int bitCount)
{
    if (bitOffset < 0 || bitCount < 0 || bitCount > 63) {
        throw TagReadError("range error: bit field " + std::to_string(bitCount) + " bits at bit "
            + std::to_string(bitOffset));
    }
    const qint64 first = bitOffset / 8;
    const qint64 last = (bitOffset + bitCount + 7) / 8;
    const ByteView run = bytes.sub(first, last - first);
    uint64_t value = 0;
    for (qint64 bit = bitOffset; bit < bitOffset + bitCount; ++bit) {
        const uint8_t byte = run.data()[bit / 8 - first];
        value = (value << 1) | ((byte >> (7 - bit % 8)) & 1);
    }
    return value;
}
