#include "savers/Hairlines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QRgba64>

#include "savers/PixelBlend.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define JUKEBOX_HAIRLINES_X86
#endif

namespace {

// The painter's fixed point: 26.6 for the ends, 16.16 for the stepping.
int toF26Dot6(double v) { return static_cast<int>(v * 64.0); }

int fixedDiv(int x, int y)
{
    if (std::abs(x) > 0x7fff) {
        return static_cast<int>(static_cast<qint64>(x) * (1 << 16) / y);
    }
    return x * (1 << 16) / y;
}

// Cut the segment where it leaves the clip by more than a pixel, so that the fixed point
// never overflows; the pixels outside the clip are dropped one by one when drawn. Returns
// false when nothing of it is left.
bool clipRoughly(double &x1, double &y1, double &x2, double &y2, const QRect &clip)
{
    const double xmin = clip.left() - 1;
    const double xmax = clip.right() + 2;
    const double ymin = clip.top() - 1;
    const double ymax = clip.bottom() + 2;
    if (x1 < xmin) {
        if (x2 <= xmin) {
            return false;
        }
        y1 += (y2 - y1) / (x2 - x1) * (xmin - x1);
        x1 = xmin;
    } else if (x1 > xmax) {
        if (x2 >= xmax) {
            return false;
        }
        y1 += (y2 - y1) / (x2 - x1) * (xmax - x1);
        x1 = xmax;
    }
    if (x2 < xmin) {
        y2 += (y2 - y1) / (x2 - x1) * (xmin - x2);
        x2 = xmin;
    } else if (x2 > xmax) {
        y2 += (y2 - y1) / (x2 - x1) * (xmax - x2);
        x2 = xmax;
    }
    if (y1 < ymin) {
        if (y2 <= ymin) {
            return false;
        }
        x1 += (x2 - x1) / (y2 - y1) * (ymin - y1);
        y1 = ymin;
    } else if (y1 > ymax) {
        if (y2 >= ymax) {
            return false;
        }
        x1 += (x2 - x1) / (y2 - y1) * (ymax - y1);
        y1 = ymax;
    }
    if (y2 < ymin) {
        x2 += (x2 - x1) / (y2 - y1) * (ymin - y2);
        y2 = ymin;
    } else if (y2 > ymax) {
        x2 += (x2 - x1) / (y2 - y1) * (ymax - y2);
        y2 = ymax;
    }
    return true;
}

} // namespace

Hairlines::Hairlines(QRect clip)
    : m_clip(clip)
{
}

void Hairlines::clear(QRect clip)
{
    m_clip = clip;
    m_strokes.clear();
}

void Hairlines::add(QPointF p1, QPointF p2, QRgb colour)
{
    Stroke s;
    s.colour = QRgba64::fromArgb32(colour).premultiplied().toArgb32();
    if (s.colour == 0 || m_clip.isEmpty()) {
        return; // leaves every pixel as it is
    }
    if (p1 == p2) {
        // A segment of no length is one pixel at full cover.
        const int x = qRound(p1.x());
        const int y = qRound(p1.y());
        if (!m_clip.contains(x, y)) {
            return;
        }
        s.steep = true;
        s.first = s.last = s.rowMin = s.rowMax = y;
        s.minor = x * (1 << 16);
        m_strokes.push_back(s);
        return;
    }
    double rx1 = p1.x();
    double ry1 = p1.y();
    double rx2 = p2.x();
    double ry2 = p2.y();
    if (!clipRoughly(rx1, ry1, rx2, ry2, m_clip)) {
        return;
    }
    int x1 = toF26Dot6(rx1);
    int y1 = toF26Dot6(ry1);
    int x2 = toF26Dot6(rx2);
    int y2 = toF26Dot6(ry2);
    int dx = x2 - x1;
    int dy = y2 - y1;
    s.steep = std::abs(dx) < std::abs(dy);
    if (!s.steep) {
        // Steps along x: the same as along y with the axes swapped.
        if (dx == 0) {
            return;
        }
        std::swap(x1, y1);
        std::swap(x2, y2);
        std::swap(dx, dy);
    }
    s.step = fixedDiv(dx, dy);
    if (y1 > y2) {
        std::swap(y1, y2);
        std::swap(x1, x2);
    }
    s.minor = (x1 - 32) * (1 << 10);
    s.minor -= (((y1 & 63) - 32) * s.step) >> 6;
    s.first = y1 >> 6;
    const int end = y2 >> 6;
    if (s.first == end) {
        s.last = end;
        s.weightFirst = s.weightLast = y2 - y1;
    } else {
        s.weightFirst = 64 - (y1 & 63);
        if ((y2 & 63) != 0) {
            s.last = end;
            s.weightLast = y2 & 63;
        } else {
            s.last = end - 1;
        }
    }
    if (s.weightFirst == 0 && s.first == s.last) {
        return;
    }
    if (s.steep) {
        s.rowMin = s.first;
        s.rowMax = s.last;
    } else {
        const int minorLast = s.minor + (s.last - s.first) * s.step;
        s.rowMin = std::min(s.minor, minorLast) >> 16;
        s.rowMax = (std::max(s.minor, minorLast) >> 16) + 1;
    }
    m_strokes.push_back(s);
}

// The rows being drawn and the clip's columns.
struct Hairlines::Band
{
    quint32 *base; // row top
    qsizetype stride; // pixels from one row to the next
    int top;
    int lo; // the rows of the clip in the band: lo .. hi - 1
    int hi;
    int left; // the columns of the clip: left .. right
    int right;

    quint32 *row(int y) const { return base + stride * (y - top); }
};

namespace {

// The two pixels of one step, the first at coverage 255 - a and the second at a, both
// weighted by how much of the step's pixel the segment spans (of 64).
struct Pair
{
    quint32 first;
    quint32 second;
};

inline Pair coverage(int m, int weight)
{
    const quint32 a = (static_cast<quint32>(m) >> 8) & 0xff;
    quint32 c0 = 255 - a;
    quint32 c1 = a;
    if (weight != 64) {
        c0 = (c0 * static_cast<quint32>(weight)) >> 6;
        c1 = (c1 * static_cast<quint32>(weight)) >> 6;
    }
    return { c0, c1 };
}

// One step of a steep segment: row y, columns m >> 16 and the one after.
inline void steepStep(quint32 *row, int left, int right, quint32 colour, int m, int weight)
{
    const int x = m >> 16;
    const Pair c = coverage(m, weight);
    if (x >= left && x <= right && c.first != 0) {
        blendCovered(row[x], colour, c.first);
    }
    if (x + 1 >= left && x + 1 <= right && c.second != 0) {
        blendCovered(row[x + 1], colour, c.second);
    }
}

#if defined(JUKEBOX_HAIRLINES_X86)
bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    return have;
}

// Each lane's coverage from its 16.16 position (the fraction, byte 1), in both 16-bit
// halves, turned to 255 minus it where flip holds 0x00ff00ff.
__attribute__((target("avx2"))) inline __m256i coverOf(__m256i at, __m256i flip)
{
    const __m256i pick = _mm256_setr_epi8(1, -128, 1, -128, 5, -128, 5, -128, 9, -128, 9, -128, 13,
        -128, 13, -128, 1, -128, 1, -128, 5, -128, 5, -128, 9, -128, 9, -128, 13, -128, 13, -128);
    return _mm256_xor_si256(_mm256_shuffle_epi8(at, pick), flip);
}

// Each channel times a / 255 as byteMul rounds, for a blue-red (low) and a green-alpha
// (high) half: the low half comes back in the low bytes, the high half in the high ones.
__attribute__((target("avx2"))) inline __m256i mulLow(__m256i x, __m256i a)
{
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_srli_epi16(
        _mm256_add_epi16(t, _mm256_add_epi16(_mm256_srli_epi16(t, 8), _mm256_set1_epi16(0x80))), 8);
}
__attribute__((target("avx2"))) inline __m256i mulHigh(__m256i x, __m256i a)
{
    const __m256i t = _mm256_mullo_epi16(x, a);
    return _mm256_andnot_si256(_mm256_set1_epi32(0x00ff00ff),
        _mm256_add_epi16(t, _mm256_add_epi16(_mm256_srli_epi16(t, 8), _mm256_set1_epi16(0x80))));
}

// blendCovered on eight pixels, each at its own coverage (from coverOf).
__attribute__((target("avx2"))) inline __m256i blend8(
    __m256i pixels, __m256i colourRb, __m256i colourAg, __m256i cover)
{
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i pickAlpha
        = _mm256_setr_epi8(3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15,
            -128, 3, -128, 3, -128, 7, -128, 7, -128, 11, -128, 11, -128, 15, -128, 15, -128);
    const __m256i cRb = mulLow(colourRb, cover);
    const __m256i cAg = mulHigh(colourAg, cover);
    const __m256i rest = _mm256_sub_epi16(mask, _mm256_shuffle_epi8(cAg, pickAlpha));
    const __m256i kRb = mulLow(_mm256_and_si256(pixels, mask), rest);
    const __m256i kAg = mulHigh(_mm256_srli_epi16(pixels, 8), rest);
    return _mm256_add_epi32(_mm256_or_si256(cRb, cAg), _mm256_or_si256(kRb, kAg));
}

// Steps of full weight of a steep segment, four rows at a time: the first of them is row,
// the segment at m there.
__attribute__((target("avx2"))) void steepSteps8(
    quint32 *row, qsizetype stride, int count, int m, int step, quint32 colour, int left, int right)
{
    const __m256i colourRb = _mm256_set1_epi32(static_cast<int>(colour & 0xff00ff));
    const __m256i colourAg = _mm256_set1_epi32(static_cast<int>((colour >> 8) & 0xff00ff));
    const __m256i offsets
        = _mm256_setr_epi32(0, 0, step, step, 2 * step, 2 * step, 3 * step, 3 * step);
    // The first pixel of each pair takes 255 - a.
    const __m256i flip = _mm256_setr_epi32(0xff00ff, 0, 0xff00ff, 0, 0xff00ff, 0, 0xff00ff, 0);
    for (; count >= 4; count -= 4, m += 4 * step, row += 4 * stride) {
        const int x0 = m >> 16;
        const int x3 = (m + 3 * step) >> 16;
        if (std::min(x0, x3) < left || std::max(x0, x3) + 1 > right) {
            for (int k = 0; k < 4; ++k) {
                steepStep(row + k * stride, left, right, colour, m + k * step, 64);
            }
            continue;
        }
        auto *p0 = reinterpret_cast<double *>(row + x0);
        auto *p1 = reinterpret_cast<double *>(row + stride + ((m + step) >> 16));
        auto *p2 = reinterpret_cast<double *>(row + 2 * stride + ((m + 2 * step) >> 16));
        auto *p3 = reinterpret_cast<double *>(row + 3 * stride + x3);
        const __m128d lo = _mm_loadh_pd(_mm_load_sd(p0), p1);
        const __m128d hi = _mm_loadh_pd(_mm_load_sd(p2), p3);
        const __m256i pixels
            = _mm256_castpd_si256(_mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1));
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(m), offsets);
        const __m256d out
            = _mm256_castsi256_pd(blend8(pixels, colourRb, colourAg, coverOf(at, flip)));
        const __m128d outLo = _mm256_castpd256_pd128(out);
        const __m128d outHi = _mm256_extractf128_pd(out, 1);
        _mm_store_sd(p0, outLo);
        _mm_storeh_pd(p1, outLo);
        _mm_store_sd(p2, outHi);
        _mm_storeh_pd(p3, outHi);
    }
    for (int k = 0; k < count; ++k) {
        steepStep(row + k * stride, left, right, colour, m + k * step, 64);
    }
}
#endif

} // namespace

void Hairlines::draw(
    uchar *bits, qsizetype bytesPerLine, int top, int rows, Instructions instructions) const
{
    // Rows of the band that lie in the clip.
    const Band band { reinterpret_cast<quint32 *>(bits), bytesPerLine / 4, top,
        std::max(top, m_clip.top()), std::min(top + rows, m_clip.bottom() + 1), m_clip.left(),
        m_clip.right() };
    if (band.lo >= band.hi) {
        return;
    }
#if defined(JUKEBOX_HAIRLINES_X86)
    const bool wide = instructions == Instructions::Widest && haveAvx2();
#else
    Q_UNUSED(instructions);
    const bool wide = false;
#endif
    for (const Stroke &s : m_strokes) {
        if (s.rowMax < band.lo || s.rowMin >= band.hi) {
            continue;
        }
        if (s.steep) {
            drawSteep(s, band, wide);
        } else {
            drawFlat(s, band, wide);
        }
    }
}

void Hairlines::drawSteep(const Stroke &s, const Band &band, bool wide)
{
    const int from = std::max(s.first, band.lo);
    const int to = std::min(s.last, band.hi - 1);
    if (from > to) {
        return;
    }
    auto step = [&](int y) {
        const int weight = y == s.first ? s.weightFirst : (y == s.last ? s.weightLast : 64);
        steepStep(
            band.row(y), band.left, band.right, s.colour, s.minor + (y - s.first) * s.step, weight);
    };
    // The end rows carry their weights; the rows between are all alike.
    const int inFrom = std::max(from, s.first + 1);
    const int inTo = std::min(to, s.last - 1);
    if (inFrom > inTo) {
        for (int y = from; y <= to; ++y) {
            step(y);
        }
        return;
    }
    for (int y = from; y < inFrom; ++y) {
        step(y);
    }
    const int m = s.minor + (inFrom - s.first) * s.step;
#if defined(JUKEBOX_HAIRLINES_X86)
    if (wide) {
        steepSteps8(band.row(inFrom), band.stride, inTo - inFrom + 1, m, s.step, s.colour,
            band.left, band.right);
    } else
#endif
    {
        Q_UNUSED(wide);
        quint32 *row = band.row(inFrom);
        int at = m;
        for (int y = inFrom; y <= inTo; ++y, at += s.step, row += band.stride) {
            steepStep(row, band.left, band.right, s.colour, at, 64);
        }
    }
    for (int y = inTo + 1; y <= to; ++y) {
        step(y);
    }
}

namespace {

// One step of a flat segment: column x, rows m >> 16 and the one after.
inline void flatStep(const Hairlines::Band &band, quint32 colour, int x, int m, int weight)
{
    const int y = m >> 16;
    const Pair c = coverage(m, weight);
    if (y >= band.lo && y < band.hi && c.first != 0) {
        blendCovered(band.row(y)[x], colour, c.first);
    }
    if (y + 1 >= band.lo && y + 1 < band.hi && c.second != 0) {
        blendCovered(band.row(y + 1)[x], colour, c.second);
    }
}

#if defined(JUKEBOX_HAIRLINES_X86)
// Steps of full weight of a flat segment, four columns at a time from column x, the
// segment at m there. The columns lie in the clip; the rows are tested.
__attribute__((target("avx2"))) void flatSteps8(
    const Hairlines::Band &band, int x, int count, int m, int step, quint32 colour)
{
    const __m256i colourRb = _mm256_set1_epi32(static_cast<int>(colour & 0xff00ff));
    const __m256i colourAg = _mm256_set1_epi32(static_cast<int>((colour >> 8) & 0xff00ff));
    // The four upper pixels, then the four lower ones.
    const __m256i offsets
        = _mm256_setr_epi32(0, step, 2 * step, 3 * step, 0, step, 2 * step, 3 * step);
    const __m256i flip = _mm256_setr_epi32(0xff00ff, 0xff00ff, 0xff00ff, 0xff00ff, 0, 0, 0, 0);
    const __m256i stride = _mm256_set1_epi32(static_cast<int>(band.stride));
    // Each lane's column from x, the lower pixels a row further on.
    const __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, static_cast<int>(band.stride),
        static_cast<int>(band.stride) + 1, static_cast<int>(band.stride) + 2,
        static_cast<int>(band.stride) + 3);
    for (; count >= 4; count -= 4, m += 4 * step, x += 4) {
        const int y0 = m >> 16;
        const int y3 = (m + 3 * step) >> 16;
        if (std::min(y0, y3) < band.lo || std::max(y0, y3) + 1 >= band.hi) {
            for (int k = 0; k < 4; ++k) {
                flatStep(band, colour, x + k, m + k * step, 64);
            }
            continue;
        }
        const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(m), offsets);
        const __m256i cover = coverOf(at, flip);
        if (y0 == y3) {
            // All four in the same two rows: each row's four pixels side by side.
            auto *upper = reinterpret_cast<__m128i *>(band.row(y0) + x);
            auto *lower = reinterpret_cast<__m128i *>(band.row(y0 + 1) + x);
            const __m256i pixels = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(upper)), _mm_loadu_si128(lower), 1);
            const __m256i out = blend8(pixels, colourRb, colourAg, cover);
            _mm_storeu_si128(upper, _mm256_castsi256_si128(out));
            _mm_storeu_si128(lower, _mm256_extracti128_si256(out, 1));
            continue;
        }
        // Rows apart: each pixel fetched and put back on its own, from offsets counted
        // from the band's first row.
        const __m256i rows
            = _mm256_sub_epi32(_mm256_srai_epi32(at, 16), _mm256_set1_epi32(band.top));
        const __m256i where = _mm256_add_epi32(
            _mm256_mullo_epi32(rows, stride), _mm256_add_epi32(_mm256_set1_epi32(x), columns));
        alignas(32) qint32 offset[8];
        alignas(32) quint32 out[8];
        _mm256_store_si256(reinterpret_cast<__m256i *>(offset), where);
        const quint32 *b = band.base;
        const __m256i pixels = _mm256_setr_epi32(b[offset[0]], b[offset[1]], b[offset[2]],
            b[offset[3]], b[offset[4]], b[offset[5]], b[offset[6]], b[offset[7]]);
        _mm256_store_si256(
            reinterpret_cast<__m256i *>(out), blend8(pixels, colourRb, colourAg, cover));
        for (int k = 0; k < 8; ++k) {
            band.base[offset[k]] = out[k];
        }
    }
    for (int k = 0; k < count; ++k) {
        flatStep(band, colour, x + k, m + k * step, 64);
    }
}
#endif

} // namespace

void Hairlines::drawFlat(const Stroke &s, const Band &band, bool wide)
{
    const int lo = band.lo;
    const int hi = band.hi;
    // The columns whose two pixels can fall in rows lo .. hi - 1, a column to spare on
    // each side: each pixel is still tested on its own.
    int from = std::max(s.first, band.left);
    int to = std::min(s.last, band.right);
    if (s.step != 0) {
        const double k1 = (static_cast<double>(lo - 1) * 65536.0 - s.minor) / s.step;
        const double k2 = (static_cast<double>(hi) * 65536.0 - s.minor) / s.step;
        const double kFrom = std::floor(std::min(k1, k2)) - 1;
        const double kTo = std::ceil(std::max(k1, k2)) + 1;
        from = static_cast<int>(std::max<double>(from, s.first + kFrom));
        to = static_cast<int>(std::min<double>(to, s.first + kTo));
    }
    if (from > to) {
        return;
    }
    auto step = [&](int x) {
        const int weight = x == s.first ? s.weightFirst : (x == s.last ? s.weightLast : 64);
        flatStep(band, s.colour, x, s.minor + (x - s.first) * s.step, weight);
    };
    const int inFrom = std::max(from, s.first + 1);
    const int inTo = std::min(to, s.last - 1);
    if (inFrom > inTo) {
        for (int x = from; x <= to; ++x) {
            step(x);
        }
        return;
    }
    for (int x = from; x < inFrom; ++x) {
        step(x);
    }
    const int m = s.minor + (inFrom - s.first) * s.step;
#if defined(JUKEBOX_HAIRLINES_X86)
    if (wide) {
        flatSteps8(band, inFrom, inTo - inFrom + 1, m, s.step, s.colour);
    } else
#endif
    {
        Q_UNUSED(wide);
        int at = m;
        for (int x = inFrom; x <= inTo; ++x, at += s.step) {
            flatStep(band, s.colour, x, at, 64);
        }
    }
    for (int x = inTo + 1; x <= to; ++x) {
        step(x);
    }
}
