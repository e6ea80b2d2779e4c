#include "core/ImageBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define JUKEBOX_BLUR_X86 1
#endif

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

// Writes one row of lanes and moves their sums on by one row. The division by the box
// width is a multiplication of which only the high 16 bits are kept: on 16-bit lanes that
// is one vector instruction, which the compiler does not find by itself. A lane's quotient
// is at most 255, so the saturating packs only narrow it.
void boxRowTail(std::uint8_t *__restrict out, std::uint16_t *__restrict sum,
    const std::uint8_t *__restrict entering, const std::uint8_t *__restrict leaving,
    std::uint16_t scale, int from, int lanes)
{
    int i = from;
#if defined(JUKEBOX_BLUR_X86)
    const __m128i factor = _mm_set1_epi16(static_cast<short>(scale));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= lanes; i += 16) {
        auto *sums = reinterpret_cast<__m128i *>(sum + i);
        __m128i low = _mm_loadu_si128(sums);
        __m128i high = _mm_loadu_si128(sums + 1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
            _mm_packus_epi16(_mm_mulhi_epu16(low, factor), _mm_mulhi_epu16(high, factor)));
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i *>(entering + i));
        const __m128i gone = _mm_loadu_si128(reinterpret_cast<const __m128i *>(leaving + i));
        low = _mm_sub_epi16(
            _mm_add_epi16(low, _mm_unpacklo_epi8(in, zero)), _mm_unpacklo_epi8(gone, zero));
        high = _mm_sub_epi16(
            _mm_add_epi16(high, _mm_unpackhi_epi8(in, zero)), _mm_unpackhi_epi8(gone, zero));
        _mm_storeu_si128(sums, low);
        _mm_storeu_si128(sums + 1, high);
    }
#endif
    for (; i < lanes; ++i) {
        out[i] = static_cast<std::uint8_t>((std::uint32_t(sum[i]) * scale) >> 16);
        sum[i] = static_cast<std::uint16_t>(sum[i] + entering[i] - leaving[i]);
    }
}

#if defined(JUKEBOX_BLUR_X86)
// The same on twice as many lanes at once, for processors that have the wider registers.
__attribute__((target("avx2"))) void boxRowWide(std::uint8_t *__restrict out,
    std::uint16_t *__restrict sum, const std::uint8_t *__restrict entering,
    const std::uint8_t *__restrict leaving, std::uint16_t scale, int lanes)
{
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(scale));
    int i = 0;
    for (; i + 32 <= lanes; i += 32) {
        auto *sums = reinterpret_cast<__m256i *>(sum + i);
        __m256i low = _mm256_loadu_si256(sums);
        __m256i high = _mm256_loadu_si256(sums + 1);
        // The pack works within each half of the register: the order of its quarters is
        // put right afterwards.
        const __m256i packed = _mm256_packus_epi16(
            _mm256_mulhi_epu16(low, factor), _mm256_mulhi_epu16(high, factor));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i *>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
        const __m128i *in = reinterpret_cast<const __m128i *>(entering + i);
        const __m128i *gone = reinterpret_cast<const __m128i *>(leaving + i);
        low = _mm256_sub_epi16(_mm256_add_epi16(low, _mm256_cvtepu8_epi16(_mm_loadu_si128(in))),
            _mm256_cvtepu8_epi16(_mm_loadu_si128(gone)));
        high = _mm256_sub_epi16(
            _mm256_add_epi16(high, _mm256_cvtepu8_epi16(_mm_loadu_si128(in + 1))),
            _mm256_cvtepu8_epi16(_mm_loadu_si128(gone + 1)));
        _mm256_storeu_si256(sums, low);
        _mm256_storeu_si256(sums + 1, high);
    }
    boxRowTail(out, sum, entering, leaving, scale, i, lanes);
}

bool hasWideLanes()
{
    static const bool wide = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
}
#endif

void boxRow(std::uint8_t *__restrict out, std::uint16_t *__restrict sum,
    const std::uint8_t *__restrict entering, const std::uint8_t *__restrict leaving,
    std::uint16_t scale, int lanes)
{
#if defined(JUKEBOX_BLUR_X86)
    if (hasWideLanes()) {
        boxRowWide(out, sum, entering, leaving, scale, lanes);
        return;
    }
#endif
    boxRowTail(out, sum, entering, leaving, scale, 0, lanes);
}

// Rows of bytes: lanes of them a row, stride bytes from one row to the next.
struct Rows
{
    std::uint8_t *bits;
    size_t stride;
    const std::uint8_t *row(int y) const { return bits + stride * static_cast<size_t>(y); }
    std::uint8_t *row(int y) { return bits + stride * static_cast<size_t>(y); }
};

// Memory of the passes, kept from one pass to the next.
struct Scratch
{
    std::vector<std::uint8_t> ring;
    std::vector<std::uint16_t> sums;
};

// One box pass down every column of rows at once, in place: a running sum a byte lane, row
// after row. Rows beyond the edges repeat the edge rows. The sums start with half a box
// added, so the division below rounds to the nearest value instead of down. A row leaves
// the box radius rows after it was overwritten, so the last radius + 1 rows are kept as
// they were in a ring.
void boxColumns(Rows rows, int lanes, int height, int radius, Scratch &buffers)
{
    auto clamped = [&](int y) { return rows.row(std::clamp(y, 0, height - 1)); };
    const int width = 2 * radius + 1;
    std::vector<std::uint16_t> &sums = buffers.sums;
    sums.assign(lanes, static_cast<std::uint16_t>(width / 2));
    for (int y = -radius; y <= radius; ++y) {
        const std::uint8_t *line = clamped(y);
        for (int i = 0; i < lanes; ++i) {
            sums[i] = static_cast<std::uint16_t>(sums[i] + line[i]);
        }
    }
    const int kept = radius + 1;
    buffers.ring.resize(static_cast<size_t>(kept) * static_cast<size_t>(lanes));
    auto ringRow
        = [&](int y) { return buffers.ring.data() + static_cast<size_t>(y % kept) * lanes; };
    const auto scale = static_cast<std::uint16_t>(65536u / static_cast<std::uint32_t>(width));
    for (int y = 0; y < height; ++y) {
        std::uint8_t *line = rows.row(y);
        std::memcpy(ringRow(y), line, static_cast<size_t>(lanes));
        // The entering row lies below this one and is still as it was; after the last row
        // the sums are not needed.
        const std::uint8_t *entering = y + 1 < height ? clamped(y + radius + 1) : ringRow(y);
        const std::uint8_t *leaving
            = y + 1 < height ? ringRow(std::max(0, y - radius)) : ringRow(y);
        boxRow(line, sums.data(), entering, leaving, scale, lanes);
    }
}

// Pixels of source (width x height) written to target as its columns: target has height
// pixels a row and width rows. Tiles keep both sides of the copy in the cache.
void transpose(const Rows &source, Rows target, int width, int height)
{
    constexpr int tile = 16;
    for (int y0 = 0; y0 < height; y0 += tile) {
        const int y1 = std::min(height, y0 + tile);
        for (int x0 = 0; x0 < width; x0 += tile) {
            const int x1 = std::min(width, x0 + tile);
            for (int y = y0; y < y1; ++y) {
                const auto *in = reinterpret_cast<const std::uint32_t *>(source.row(y));
                for (int x = x0; x < x1; ++x) {
                    reinterpret_cast<std::uint32_t *>(target.row(x))[y] = in[x];
                }
            }
        }
    }
}

// The passes of one direction, down the columns of rows.
void columnPasses(
    Rows rows, int lanes, int height, const std::array<int, passCount> &radii, Scratch &buffers)
{
    for (const int radius : radii) {
        if (radius > 0) {
            boxColumns(rows, lanes, height, std::min(radius, maxRadius), buffers);
        }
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
    if (std::all_of(radii.begin(), radii.end(), [](int radius) { return radius <= 0; })) {
        return;
    }
    const int width = image.width();
    const int height = image.height();
    Rows picture { image.bits(), static_cast<size_t>(image.bytesPerLine()) };
    // Down the columns first, then along the rows as the columns of the picture turned on
    // its side: a pass down columns runs along whole rows of bytes at a time, which turns
    // into vector code; a pass along each row does not.
    Scratch scratch;
    columnPasses(picture, width * 4, height, radii, scratch);
    // A strip of rows at a time, so that the turned copy is small and stays in the cache.
    constexpr int strip = 16;
    std::vector<std::uint8_t> turnedBytes(static_cast<size_t>(width) * strip * 4);
    for (int top = 0; top < height; top += strip) {
        const int count = std::min(strip, height - top);
        const Rows part { picture.row(top), picture.stride };
        const Rows turned { turnedBytes.data(), static_cast<size_t>(count) * 4 };
        transpose(part, turned, width, count);
        columnPasses(turned, count * 4, width, radii, scratch);
        transpose(turned, part, count, width);
    }
}

int blurReach(qreal sigma)
{
    if (sigma < 0.5) {
        return 0;
    }
    int reach = 0;
    for (const int radius : boxRadii(sigma)) {
        reach += std::clamp(radius, 0, maxRadius);
    }
    return reach;
}

void blurImageRect(const QImage &source, QImage &target, QRect rect, qreal sigma)
{
    rect &= source.rect();
    if (rect.isEmpty()) {
        return;
    }
    // The box passes see nothing beyond the reach, so a piece of the picture with that
    // much room around the rectangle blurs the rectangle as the whole picture does. Where
    // the piece ends at the picture's edges it repeats the same edge pixels.
    const int reach = blurReach(sigma);
    const QRect piece = rect.adjusted(-reach, -reach, reach, reach) & source.rect();
    QImage part = source.copy(piece);
    blurImage(part, sigma);
    const QRect within = rect.translated(-piece.topLeft());
    const auto bytes = static_cast<size_t>(rect.width()) * 4;
    for (int y = 0; y < rect.height(); ++y) {
        std::memcpy(target.scanLine(rect.top() + y) + static_cast<qsizetype>(rect.left()) * 4,
            part.constScanLine(within.top() + y) + static_cast<qsizetype>(within.left()) * 4,
            bytes);
    }
}
