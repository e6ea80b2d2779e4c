#include "savers/WarpSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include "core/Log.h"
#include "savers/ComposedPaint.h"
#include "settings/SaverSettings.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define JUKEBOX_WARP_X86 1
#endif

void WarpSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    logAtLevel(4, [&] {
        return QStringList {
            QStringLiteral("SCREENSAVE:\tWarp Screen saver."),
            QStringLiteral("SCREENSAVE:\tWill draw ") + QString::number(warpPoints)
                + QStringLiteral(" points, radiating outward from centre."),
        };
    });
}

void WarpSaver::afterFirstFrame()
{
    timers().repeat(frameIntervalMs, [this] { moveWarpPoints(); });
    // Point j appears j x 20 ms after the start: the first at once, then one a tick of a
    // single repeating timer.
    if (warpPoints <= 0) {
        return;
    }
    spawnWarpPoint();
    if (m_spawned < warpPoints) {
        m_spawnTimer = timers().repeat(spawnIntervalMs, [this] {
            spawnWarpPoint();
            if (m_spawned >= warpPoints) {
                timers().stop(m_spawnTimer);
            }
        });
    }
}

QPointF WarpSaver::startPosition()
{
    const qreal angle = random().nextDouble() * 2 * M_PI;
    const qreal distance = random().nextDouble() * startSpread;
    return QPointF(size().width() / 2 + std::cos(angle) * distance,
        size().height() / 2 + std::sin(angle) * distance);
}

void WarpSaver::spawnWarpPoint()
{
    ++m_spawned;
    WarpPoint point;
    point.position = startPosition();
    point.radius = random().nextDouble() * warpPointSize + 1;
    if (warpUseColor) {
        const int red = random().nextInt(256);
        const int green = random().nextInt(256);
        const int blue = random().nextInt(256);
        point.color = QColor(red, green, blue);
    } else {
        const int v = random().nextInt(256);
        point.color = QColor(v, v, v);
    }
    point.speed = warpSpeed * random().nextDouble() * 1.2;
    if (!isShown()) {
        return;
    }
    points.append(point);
    requestRepaint();
}

void WarpSaver::moveWarpPoints()
{
    const QPointF centre(size().width() / 2, size().height() / 2);
    bool moved = false;
    for (WarpPoint &point : points) {
        // The unit vector away from the centre; a point on the centre moves right, as
        // the angle atan2(0, 0) = 0 would have it.
        const QPointF away = point.position - centre;
        const qreal length = std::hypot(away.x(), away.y());
        const QPointF unit = length > 0 ? away / length : QPointF(1, 0);
        QPointF next = point.position + unit * point.speed;
        if (next.x() < 0 || next.x() > size().width() || next.y() < 0
            || next.y() > size().height()) {
            next = startPosition();
        }
        if (next.x() != point.position.x() || next.y() != point.position.y()) {
            point.position = next;
            moved = true;
        }
    }
    if (moved) {
        requestRepaint();
    }
}

namespace {

// The rows of an image a dot may reach: a pixel beyond its edge on either side.
int dotTop(QPointF centre, qreal radius)
{
    return static_cast<int>(std::floor(centre.y() - radius - 1));
}

int dotBottom(QPointF centre, qreal radius)
{
    return static_cast<int>(std::ceil(centre.y() + radius + 1));
}

// The cover of a pixel whose centre lies dx across and, squared, dy down from the centre
// of a dot: how far it lies inside the edge, up to one pixel, in 255ths. Clamped, it is 0
// for any pixel beyond the outer edge and 255 for any a pixel or more within it.
int pixelCover(qreal dx, qreal dySquared, qreal edge)
{
    const qreal inside = edge - std::sqrt(dx * dx + dySquared);
    return std::clamp(static_cast<int>(inside * 255 + 0.5), 0, 255);
}

// An opaque colour over a premultiplied pixel with a cover from 0 (the pixel stays as it
// is) to 255 (the colour alone).
QRgb coverPixel(QRgb pixel, QRgb color, int a)
{
    const int keep = 255 - a;
    return qRgba((qRed(color) * a + qRed(pixel) * keep + 127) / 255,
        (qGreen(color) * a + qGreen(pixel) * keep + 127) / 255,
        (qBlue(color) * a + qBlue(pixel) * keep + 127) / 255,
        a + (qAlpha(pixel) * keep + 127) / 255);
}

// Blends an opaque, antialiased dot into the pixels of `clip` (in the area's coordinates) of
// an image that holds the area's point p at p + at: each pixel is covered by how far its
// centre lies inside the edge, up to one pixel.
void blendDot(QImage &image, QPoint at, const QRect &clip, QPointF centre, qreal radius, QRgb color)
{
    const int left = std::max(clip.left(), static_cast<int>(std::floor(centre.x() - radius - 1)));
    const int top = std::max(clip.top(), dotTop(centre, radius));
    const int right = std::min(clip.right(), static_cast<int>(std::ceil(centre.x() + radius + 1)));
    const int bottom = std::min(clip.bottom(), dotBottom(centre, radius));
    const qreal edge = radius + 0.5;
    const qreal outerSquared = edge * edge;
    // Every pixel of a row of the dot's box takes the same steps, whether it lies beyond
    // the edge, on it or within: none waits on a guess of which it is, and four go at once.
#if defined(JUKEBOX_WARP_X86)
    const __m128d edges = _mm_set1_pd(edge);
    const __m128d centreX = _mm_set1_pd(centre.x());
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d levels = _mm_set1_pd(255);
    const __m128d two = _mm_set1_pd(2);
    const __m128i zero = _mm_setzero_si128();
    const __m128i most = _mm_set1_epi16(255);
    const __m128i rounding = _mm_set1_epi16(127);
    // x / 255 for x up to 255 x 255 + 127 is the high half of x times 0x8081, shifted by 7.
    const __m128i by255 = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i source
        = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color | 0xff000000u)), zero);
    // The covers of two pixels, as pixelCover works them out.
    auto coverOfTwo = [&](__m128d x, __m128d dySquared) {
        const __m128d dx = _mm_sub_pd(x, centreX);
        const __m128d inside
            = _mm_sub_pd(edges, _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dySquared)));
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(inside, levels), half));
    };
    // Two pixels, a channel a lane, as coverPixel blends them; each cover fills four lanes.
    auto blendTwo = [&](__m128i pixels, __m128i covers) {
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(source, covers),
                                              _mm_mullo_epi16(pixels, _mm_sub_epi16(most, covers))),
            rounding);
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, by255), 7);
    };
#endif
    for (int y = top; y <= bottom; ++y) {
        const qreal dy = y + 0.5 - centre.y();
        const qreal dySquared = dy * dy;
        if (outerSquared - dySquared <= 0) {
            continue; // the whole row lies outside
        }
        // Indexed by the area's x.
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y + at.y())) + at.x();
#if defined(JUKEBOX_WARP_X86)
        const __m128d rowSquared = _mm_set1_pd(dySquared);
        __m128d x = _mm_setr_pd(left + 0.5, left + 1.5);
        // Four at a time within the clip, the rest one at a time: a pixel beyond it belongs
        // to another rectangle, or to what is not repainted.
        int start = left;
        for (; start + 3 <= right; start += 4) {
            const __m128i first = coverOfTwo(x, rowSquared);
            x = _mm_add_pd(x, two);
            const __m128i second = coverOfTwo(x, rowSquared);
            x = _mm_add_pd(x, two);
            __m128i covers = _mm_packs_epi32(_mm_unpacklo_epi64(first, second), zero);
            covers = _mm_min_epi16(_mm_max_epi16(covers, zero), most);
            covers = _mm_unpacklo_epi16(covers, covers);
            auto *four = reinterpret_cast<__m128i *>(line + start);
            const __m128i pixels = _mm_loadu_si128(four);
            _mm_storeu_si128(four,
                _mm_packus_epi16(
                    blendTwo(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(covers, covers)),
                    blendTwo(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(covers, covers))));
        }
        for (; start <= right; ++start) {
            line[start] = coverPixel(
                line[start], color, pixelCover(start + 0.5 - centre.x(), dySquared, edge));
        }
#else
        for (int x = left; x <= right; ++x) {
            line[x] = coverPixel(line[x], color, pixelCover(x + 0.5 - centre.x(), dySquared, edge));
        }
#endif
    }
}

} // namespace

void WarpSaver::paint(QPainter &painter, QSizeF size)
{
    // Faster points over slower ones. A point keeps its speed, so after a paint the list
    // stays in order but for the points added since.
    const auto slower = [](const WarpPoint &a, const WarpPoint &b) { return a.speed < b.speed; };
    if (!std::is_sorted(points.cbegin(), points.cend(), slower)) {
        std::stable_sort(points.begin(), points.end(), slower);
    }
    // Thousands of small dots: blended straight into the pixels on black, which is far
    // cheaper than as many antialiased fills through the painter.
    const int height = static_cast<int>(std::ceil(size.height()));
    if (height <= 0) {
        return;
    }
    const int bands = (height + bandRows - 1) / bandRows;
    // What the workers need of each point, side by side in drawing order.
    m_dots.resize(static_cast<size_t>(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        const WarpPoint &point = points[i];
        m_dots[static_cast<size_t>(i)] = { point.position, point.radius, point.color.rgb() };
    }
    // The dots that reach each band of rows, in drawing order: a band stays in the cache,
    // where dots all over the whole picture would each fetch their rows from memory.
    m_bandStarts.assign(static_cast<size_t>(bands) + 1, 0);
    auto bandsOf = [&](const Dot &dot) {
        const int top = std::clamp(dotTop(dot.centre, dot.radius), 0, height - 1);
        const int bottom = std::clamp(dotBottom(dot.centre, dot.radius), 0, height - 1);
        return std::pair(top / bandRows, bottom / bandRows);
    };
    for (const Dot &dot : m_dots) {
        const auto [first, last] = bandsOf(dot);
        for (int band = first; band <= last; ++band) {
            ++m_bandStarts[static_cast<size_t>(band) + 1];
        }
    }
    for (int band = 0; band < bands; ++band) {
        m_bandStarts[static_cast<size_t>(band) + 1] += m_bandStarts[static_cast<size_t>(band)];
    }
    m_bandDots.resize(static_cast<size_t>(m_bandStarts.back()));
    std::vector<int> next(m_bandStarts.begin(), m_bandStarts.end() - 1);
    for (size_t i = 0; i < m_dots.size(); ++i) {
        const auto [first, last] = bandsOf(m_dots[i]);
        for (int band = first; band <= last; ++band) {
            m_bandDots[static_cast<size_t>(next[static_cast<size_t>(band)]++)]
                = static_cast<int>(i);
        }
    }
    paintComposedRects(painter, size, m_scratch, [&](const QRect &rect, QImage &image, QPoint at) {
        const QPoint shift = at - rect.topLeft();
        // A band touches its own rows only, so bands can be drawn side by side; the workers
        // only write the picture's rows and return.
        auto drawBand = [&](int band) {
            const QRect rows = rect & QRect(rect.left(), band * bandRows, rect.width(), bandRows);
            if (rows.isEmpty()) {
                return;
            }
            fillOpaqueBlack(image, rows.translated(shift));
            const int end = m_bandStarts[static_cast<size_t>(band) + 1];
            for (int k = m_bandStarts[static_cast<size_t>(band)]; k < end; ++k) {
                const Dot &dot = m_dots[static_cast<size_t>(m_bandDots[static_cast<size_t>(k)])];
                blendDot(image, shift, rows, dot.centre, dot.radius, dot.color);
            }
        };
        const int firstBand = std::max(0, rect.top() / bandRows);
        const int lastBand = std::min(bands - 1, rect.bottom() / bandRows);
        if (lastBand < firstBand) {
            return;
        }
        // A few hundred dots take less than handing them out would.
        if (m_bandDots.size() < dotsWorthWorkers) {
            for (int band = firstBand; band <= lastBand; ++band) {
                drawBand(band);
            }
        } else {
            m_bandOrder.resize(static_cast<size_t>(lastBand - firstBand + 1));
            std::iota(m_bandOrder.begin(), m_bandOrder.end(), firstBand);
            QtConcurrent::blockingMap(m_bandOrder, drawBand);
        }
    });
}
