#include "core/ImageBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <QTransform>

namespace {

constexpr int passCount = 3;
// Sums of up to 255 boxes of 8-bit values fit 16 bits, which lets the compiler work on
// many lanes at once.
constexpr int maxRadius = 127;

// The radii of the three boxes whose repeated use comes closest to a Gaussian of sigma.
std::array<int, passCount> boxRadii(qreal sigma)
{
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

// Writes count lanes of one row and moves their sums on by one row.
template <int Count>
void boxLanes(std::uint8_t *__restrict out, std::uint16_t *__restrict sum,
    const std::uint8_t *__restrict entering, const std::uint8_t *__restrict leaving,
    std::uint16_t scale, int count = Count)
{
    for (int k = 0; k < (Count > 1 ? Count : count); ++k) {
        out[k] = static_cast<std::uint8_t>((std::uint32_t(sum[k]) * scale) >> 16);
        sum[k] = static_cast<std::uint16_t>(sum[k] + entering[k] - leaving[k]);
    }
}

// One box pass down every column at once: a running sum a byte lane, row after row, read
// from a copy of the image. The sums start with half a box added, so the division below
// rounds to the nearest value instead of down.
void boxColumns(
    QImage &image, int radius, std::vector<std::uint8_t> &copy, std::vector<std::uint16_t> &sums)
{
    const int height = image.height();
    const int lanes = image.width() * 4;
    const auto stride = static_cast<size_t>(image.bytesPerLine());
    copy.resize(stride * height);
    std::memcpy(copy.data(), image.constBits(), copy.size());
    auto source = [&](int y) { return copy.data() + stride * std::clamp(y, 0, height - 1); };
    const int width = 2 * radius + 1;
    sums.assign(lanes, static_cast<std::uint16_t>(width / 2));
    for (int y = -radius; y <= radius; ++y) {
        const std::uint8_t *line = source(y);
        for (int i = 0; i < lanes; ++i) {
            sums[i] = static_cast<std::uint16_t>(sums[i] + line[i]);
        }
    }
    const auto scale = static_cast<std::uint16_t>(65536u / static_cast<std::uint32_t>(width));
    for (int y = 0; y < height; ++y) {
        std::uint8_t *__restrict out = image.scanLine(y);
        const std::uint8_t *__restrict entering = source(y + radius + 1);
        const std::uint8_t *__restrict leaving = source(y - radius);
        std::uint16_t *__restrict sum = sums.data();
        // Blocks of a fixed lane count: loops of a known length become vector code.
        constexpr int block = 32;
        int i = 0;
        for (; i + block <= lanes; i += block) {
            boxLanes<block>(out + i, sum + i, entering + i, leaving + i, scale);
        }
        boxLanes<1>(out + i, sum + i, entering + i, leaving + i, scale, lanes - i);
    }
}

} // namespace

void blurImage(QImage &image, qreal sigma)
{
    if (image.isNull() || sigma < 0.5) {
        return;
    }
    if (image.format() != QImage::Format_RGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    const auto radii = boxRadii(sigma);
    std::vector<std::uint8_t> copy;
    std::vector<std::uint16_t> sums;
    auto blurColumns = [&](QImage &target) {
        for (const int radius : radii) {
            if (radius > 0) {
                boxColumns(target, std::min(radius, maxRadius), copy, sums);
            }
        }
    };
    blurColumns(image);
    // The rows as columns of the image turned a quarter: the column pass runs down whole
    // rows at a time, which the compiler turns into vector code; a pass along each row
    // does not.
    QImage turned = image.transformed(QTransform().rotate(90));
    blurColumns(turned);
    image = turned.transformed(QTransform().rotate(-90));
}
