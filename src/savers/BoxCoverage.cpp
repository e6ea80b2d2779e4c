#include "savers/BoxCoverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "savers/PixelBlend.h"

namespace {

inline int toCoverage(qreal c) { return std::clamp(static_cast<int>(c * 255 + 0.5), 0, 255); }

// How much of the pixel [p, p + 1] the span [low, high] covers.
inline qreal spanCoverage(int p, qreal low, qreal high)
{
    return std::max<qreal>(0, std::min<qreal>(high, p + 1) - std::max<qreal>(low, p));
}

// The area under the upper half of the circle of radius r about 0, from 0 to x (|x| <= r).
qreal halfCircleIntegral(qreal x, qreal r)
{
    const qreal t = std::clamp<qreal>(x / r, -1, 1);
    const qreal xc = t * r;
    return (xc * std::sqrt(std::max<qreal>(0, r * r - xc * xc)) + r * r * std::asin(t)) / 2;
}

// The area of the part of a disc of radius r about 0 whose coordinates are less than x and y,
// from the integrals up to x and up to s = sqrt(r^2 - y^2), where the line y crosses the
// circle: hx and hs.
inline qreal quadrantArea(qreal x, qreal y, qreal r, qreal hx, qreal s, qreal hs)
{
    if (x <= -r || y <= -r) {
        return 0;
    }
    const qreal lowest = -std::numbers::pi * r * r / 4; // the integral up to -r
    if (y >= r) {
        return 2 * (hx - lowest);
    }
    // Between -s and s the line y cuts the disc, which has y + h(x) of each column short of it;
    // beyond, the whole column 2 h(x) when the line lies past the centre, nothing when short.
    qreal area = 0;
    if (x > -s) {
        area += x < s ? y * (x + s) + hx + hs : 2 * y * s + 2 * hs;
    }
    if (y > 0) {
        area += 2 * ((x < -s ? hx : -hs) - lowest);
        if (x > s) {
            area += 2 * (hx - hs);
        }
    }
    return area;
}

} // namespace

inline void BoxCoverage::raise(int x, int y, qreal c)
{
    Q_ASSERT(m_area.contains(x, y));
    quint8 &pixel
        = m_coverage[static_cast<size_t>(y - m_area.top()) * static_cast<size_t>(m_area.width())
            + static_cast<size_t>(x - m_area.left())];
    pixel = static_cast<quint8>(std::max<int>(pixel, toCoverage(c)));
}

void BoxCoverage::addDiscCells(
    QPointF centre, qreal radius, const QRectF &within, const QRectF *box)
{
    const int left = std::max(static_cast<int>(std::floor(within.left())), m_area.left());
    const int right = std::min(static_cast<int>(std::ceil(within.right())) - 1, m_area.right());
    const int top = std::max(static_cast<int>(std::floor(within.top())), m_area.top());
    const int bottom = std::min(static_cast<int>(std::ceil(within.bottom())) - 1, m_area.bottom());
    if (left > right || top > bottom || radius <= 0) {
        return;
    }
    // The pixels' edges, cut to `within`, about the centre; the disc's area left of and above
    // each crossing of them follows from an integral per column and one per row.
    const int columns = right - left + 1;
    const int rows = bottom - top + 1;
    m_xs.resize(static_cast<size_t>(columns) + 1);
    m_hx.resize(m_xs.size());
    for (int i = 0; i <= columns; ++i) {
        const qreal x = std::clamp<qreal>(left + i, within.left(), within.right()) - centre.x();
        m_xs[static_cast<size_t>(i)] = x;
        m_hx[static_cast<size_t>(i)] = halfCircleIntegral(std::clamp(x, -radius, radius), radius);
    }
    m_corners.resize(m_xs.size() * (static_cast<size_t>(rows) + 1));
    for (int j = 0; j <= rows; ++j) {
        const qreal y = std::clamp<qreal>(top + j, within.top(), within.bottom()) - centre.y();
        const qreal s = std::abs(y) < radius ? std::sqrt(radius * radius - y * y) : 0;
        const qreal hs = halfCircleIntegral(s, radius);
        qreal *corners = m_corners.data() + static_cast<size_t>(j) * m_xs.size();
        for (size_t i = 0; i < m_xs.size(); ++i) {
            corners[i] = quadrantArea(m_xs[i], y, radius, m_hx[i], s, hs);
        }
    }
    const size_t stride = m_xs.size();
    for (int j = 0; j < rows; ++j) {
        const qreal *above = m_corners.data() + static_cast<size_t>(j) * stride;
        const qreal *below = above + stride;
        const int y = top + j;
        const qreal fy = box ? spanCoverage(y, box->top(), box->bottom()) : 0;
        for (int i = 0; i < columns; ++i) {
            const qreal disc = below[i + 1] - below[i] - above[i + 1] + above[i];
            const int x = left + i;
            const qreal share = box ? spanCoverage(x, box->left(), box->right()) * fy : 0;
            raise(x, y, share + std::max<qreal>(0, disc));
        }
    }
}

void BoxCoverage::reset(QRect area)
{
    m_area = area.isValid() ? area : QRect();
    m_coverage.assign(
        static_cast<size_t>(m_area.width()) * static_cast<size_t>(m_area.height()), 0);
}

void BoxCoverage::addBox(const QRectF &box, int roundEnds)
{
    const qreal x0 = box.left();
    const qreal x1 = box.right();
    const qreal y0 = box.top();
    const qreal y1 = box.bottom();
    if (x1 <= x0 || y1 <= y0 || m_area.isEmpty()) {
        return;
    }
    const int left = std::max(static_cast<int>(std::floor(x0)), m_area.left());
    const int right = std::min(static_cast<int>(std::ceil(x1)) - 1, m_area.right());
    const int top = std::max(static_cast<int>(std::floor(y0)), m_area.top());
    const int bottom = std::min(static_cast<int>(std::ceil(y1)) - 1, m_area.bottom());
    if (left <= right && top <= bottom) {
        const qreal fxLeft = spanCoverage(left, x0, x1);
        const qreal fxRight = spanCoverage(right, x0, x1);
        for (int y = top; y <= bottom; ++y) {
            const qreal fy = spanCoverage(y, y0, y1);
            quint8 *row = m_coverage.data()
                + static_cast<size_t>(y - m_area.top()) * static_cast<size_t>(m_area.width());
            raise(left, y, fxLeft * fy);
            raise(right, y, fxRight * fy);
            // Between its edge columns the box covers each pixel across: its row's share.
            const auto inner = static_cast<quint8>(toCoverage(fy));
            for (int x = left + 1 - m_area.left(); x < right - m_area.left(); ++x) {
                row[x] = std::max(row[x], inner);
            }
        }
    }

    // A round end: every pixel it reaches takes the box's share and the half disc's.
    const auto addEnd = [&](QPointF centre, qreal radius, QRectF half) {
        addDiscCells(centre, radius, half, &box);
    };
    const qreal across = (y1 - y0) / 2;
    const qreal along = (x1 - x0) / 2;
    const qreal midY = (y0 + y1) / 2;
    const qreal midX = (x0 + x1) / 2;
    if (roundEnds & RoundLeft) {
        addEnd(QPointF(x0, midY), across, QRectF(x0 - across, y0, across, y1 - y0));
    }
    if (roundEnds & RoundRight) {
        addEnd(QPointF(x1, midY), across, QRectF(x1, y0, across, y1 - y0));
    }
    if (roundEnds & RoundTop) {
        addEnd(QPointF(midX, y0), along, QRectF(x0, y0 - along, x1 - x0, along));
    }
    if (roundEnds & RoundBottom) {
        addEnd(QPointF(midX, y1), along, QRectF(x0, y1, x1 - x0, along));
    }
}

void BoxCoverage::addOverlap(const QRectF &a, const QRectF &b)
{
    // Where one holds the other, or the two have the same edges across one axis and overlap
    // by more than a pixel along it (a straight run, a pipe turning back), no pixel holds an
    // edge of each, and the larger coverage is already the union's.
    const QRectF common = a & b;
    const bool sameRows = a.top() == b.top() && a.bottom() == b.bottom() && common.width() > 1;
    const bool sameColumns = a.left() == b.left() && a.right() == b.right() && common.height() > 1;
    if (common.isEmpty() || sameRows || sameColumns || common == a || common == b) {
        return;
    }
    const QRect pixels = common.toAlignedRect() & m_area;
    const auto share = [](const QRectF &box, int x, int y) {
        return spanCoverage(x, box.left(), box.right()) * spanCoverage(y, box.top(), box.bottom());
    };
    const auto add
        = [&](int x, int y) { raise(x, y, share(a, x, y) + share(b, x, y) - share(common, x, y)); };
    // Inside the ring of pixels its edges cross, the common part covers every pixel whole.
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
        add(x, pixels.top());
        if (pixels.bottom() != pixels.top()) {
            add(x, pixels.bottom());
        }
    }
    for (int y = pixels.top() + 1; y < pixels.bottom(); ++y) {
        add(pixels.left(), y);
        if (pixels.right() != pixels.left()) {
            add(pixels.right(), y);
        }
    }
}

void BoxCoverage::addDisc(QPointF centre, qreal radius)
{
    const QPointF corner(radius, radius);
    addDiscCells(centre, radius, QRectF(centre - corner, centre + corner), nullptr);
}

void BoxCoverage::blend(uchar *bits, qsizetype bytesPerLine, QRgb colour) const
{
    const bool opaque = qAlpha(colour) == 255;
    const quint8 *coverage = m_coverage.data();
    for (int y = m_area.top(); y <= m_area.bottom(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(bits + bytesPerLine * y) + m_area.left();
        for (int x = 0; x < m_area.width(); ++x, ++coverage) {
            const quint32 c = *coverage;
            if (c == 0) {
                continue;
            }
            if (c == 255 && opaque) {
                row[x] = colour;
                continue;
            }
            blendCovered(row[x], colour, c);
        }
    }
}
