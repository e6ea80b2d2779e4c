/*
 * Blurs an image in place by averaging: three box passes along each row, then three along each
 * column, which together come close to a Gaussian. The box sizes are worked out once from sigma
 * and shared by both directions. A running sum makes the cost of a pass independent of the radius.
 */
#include "savers/SaverBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int passCount = 3;

// The widths of the three boxes whose repeated use comes closest to a Gaussian of sigma.
std::array<int, passCount> boxRadii(qreal sigma)
{
    // A box of width w has variance (w x w - 1) / 12, so this is the width at which three equal
    // boxes add up to sigma squared. Widths must be odd to centre on a pixel, hence a mix of the
    // odd widths on either side. For sigma 2 the ideal is 4.12, lower 3, upper 5 and m 1.5,
    // rounded to 2: radii 1, 1, 2.
    const qreal ideal = std::sqrt(12.0 * sigma * sigma / passCount + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const qreal m = (12.0 * sigma * sigma - passCount * lower * lower - 4.0 * passCount * lower
                     - 3.0 * passCount)
        / (-4.0 * lower - 4.0);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::array<int, passCount> radii {};
    for (int i = 0; i < passCount; ++i) {
        radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
    }
    return radii;
}

// One box pass along a line of count pixels of four bytes each, stride bytes apart, through
// a scratch copy of the line.
void boxLine(std::uint8_t *line, int count, int stride, int radius, std::vector<std::uint8_t> &copy)
{
    if (radius <= 0 || count <= 1) {
        return;
    }
    // The line is overwritten as the window moves, while the window still needs the old values
    // behind it.
    copy.resize(static_cast<size_t>(count) * 4);
    for (int i = 0; i < count; ++i) {
        std::copy_n(line + static_cast<size_t>(i) * stride, 4, copy.data() + static_cast<size_t>(i) * 4);
    }
    const int width = 2 * radius + 1;
    // Multiplying by a 24-bit fixed-point reciprocal replaces a division per byte. It is rounded
    // down, so a full sum cannot exceed 255.
    const std::uint32_t scale = (1u << 24) / static_cast<std::uint32_t>(width);
    auto at = [&](int i, int channel) -> std::uint32_t {
        return copy[static_cast<size_t>(std::clamp(i, 0, count - 1)) * 4 + channel];
    };
    // The first window is centred on pixel 0; positions past either end repeat the end pixel.
    std::uint32_t sums[4] = {};
    for (int channel = 0; channel < 4; ++channel) {
        for (int i = -radius; i <= radius; ++i) {
            sums[channel] += at(i, channel);
        }
    }
    for (int i = 0; i < count; ++i) {
        std::uint8_t *out = line + static_cast<size_t>(i) * stride;
        for (int channel = 0; channel < 4; ++channel) {
            out[channel] = static_cast<std::uint8_t>(
                (std::uint64_t(sums[channel]) * scale + (1u << 23)) >> 24);
            // A negative difference wraps, but unsigned arithmetic still brings the sum out right.
            sums[channel] += at(i + radius + 1, channel) - at(i - radius, channel);
        }
    }
}

}  // namespace

void blurImage(QImage &image, qreal sigma)
{
    if (image.isNull() || sigma < 0.5) {
        return;
    }
    // The passes need four bytes a pixel, and premultiplied colour keeps transparent pixels from
    // tinting their neighbours. The caller's image stays in the new format.
    if (image.format() != QImage::Format_RGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    const int width = image.width();
    const int height = image.height();
    const auto radii = boxRadii(sigma);
    std::vector<std::uint8_t> copy;
    // Rows first, then columns; each box pass reads only what the previous one wrote.
    for (int y = 0; y < height; ++y) {
        std::uint8_t *row = image.scanLine(y);
        for (const int radius : radii) {
            boxLine(row, width, 4, radius, copy);
        }
    }
    // Taken after the conversion, which can change the row length.
    const int stride = static_cast<int>(image.bytesPerLine());
    std::uint8_t *bits = image.bits();
    for (int x = 0; x < width; ++x) {
        for (const int radius : radii) {
            boxLine(bits + static_cast<size_t>(x) * 4, height, stride, radius, copy);
        }
    }
}
