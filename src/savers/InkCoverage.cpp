#include "savers/InkCoverage.h"

#include <cstdint>

namespace {

// x / 255, rounded, for x up to 255 x 255; in 16 bits throughout, so that eight or sixteen
// pixels go through at once.
inline std::uint16_t div255(std::uint16_t x)
{
    const auto biased = static_cast<std::uint16_t>(x + 128);
    return static_cast<std::uint16_t>((biased + (biased >> 8)) >> 8);
}

} // namespace

void layInk(unsigned char *to, const unsigned char *from, int count, int strength)
{
    const auto s = static_cast<std::uint16_t>(strength);
    for (int start = 0; start < count; start += inkChunk) {
        unsigned char *chunkTo = to + start;
        const unsigned char *chunkFrom = from + start;
        // A loop of a fixed count: one pass of vector instructions, no scalar remainder.
        for (int x = 0; x < inkChunk; ++x) {
            const std::uint16_t a = div255(static_cast<std::uint16_t>(chunkFrom[x] * s));
            const std::uint16_t b = chunkTo[x];
            chunkTo[x]
                = static_cast<unsigned char>(b + a - div255(static_cast<std::uint16_t>(b * a)));
        }
    }
}

void colourInk(QRgb *to, const unsigned char *from, int count, QRgb colour)
{
    const auto red = static_cast<std::uint16_t>(qRed(colour));
    const auto green = static_cast<std::uint16_t>(qGreen(colour));
    const auto blue = static_cast<std::uint16_t>(qBlue(colour));
    for (int x = 0; x < count; ++x) {
        const std::uint16_t c = from[x];
        to[x] = 0xff000000u | (std::uint32_t(div255(static_cast<std::uint16_t>(red * c))) << 16)
            | (std::uint32_t(div255(static_cast<std::uint16_t>(green * c))) << 8)
            | std::uint32_t(div255(static_cast<std::uint16_t>(blue * c)));
    }
}
