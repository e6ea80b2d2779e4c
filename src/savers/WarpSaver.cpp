#include "savers/WarpSaver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

#include "core/Log.h"
#include "settings/SaverSettings.h"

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

// Blends an opaque, antialiased dot into rows firstRow to lastRow of a premultiplied image:
// each pixel is covered by how far its centre lies inside the edge, up to one pixel.
void blendDot(uchar *bits, qsizetype bytesPerLine, int width, int firstRow, int lastRow,
    QPointF centre, qreal radius, QRgb color)
{
    const int left = std::max(0, static_cast<int>(std::floor(centre.x() - radius - 1)));
    const int top = std::max(firstRow, dotTop(centre, radius));
    const int right = std::min(width - 1, static_cast<int>(std::ceil(centre.x() + radius + 1)));
    const int bottom = std::min(lastRow, dotBottom(centre, radius));
    const int red = qRed(color);
    const int green = qGreen(color);
    const int blue = qBlue(color);
    const QRgb opaque = qRgba(red, green, blue, 255);
    // Inside the inner circle a pixel is covered whole, outside the outer one not at all;
    // only the ring between needs a square root.
    const qreal inner = std::max(0.0, radius - 0.5);
    const qreal innerSquared = inner * inner;
    const qreal outerSquared = (radius + 0.5) * (radius + 0.5);
    // The cover of a run of pixels of one row, worked out before any is blended: the
    // square roots of neighbouring pixels then overlap instead of waiting on one another.
    // A cover of 0 leaves a pixel as it is and one of 255 makes it opaque, as the blend
    // below would.
    auto blendRun = [&](QRgb *line, int from, int to, qreal dy) {
        constexpr int most = 32;
        for (int start = from; start <= to; start += most) {
            const int count = std::min(most, to - start + 1);
            int cover[most];
            for (int i = 0; i < count; ++i) {
                const qreal dx = start + i + 0.5 - centre.x();
                const qreal squared = dx * dx + dy * dy;
                const qreal edge = radius + 0.5 - std::sqrt(squared);
                const int a = std::clamp(static_cast<int>(edge * 255 + 0.5), 0, 255);
                cover[i] = squared >= outerSquared ? 0 : squared <= innerSquared ? 255 : a;
            }
            for (int i = 0; i < count; ++i) {
                const int a = cover[i];
                QRgb &pixel = line[start + i];
                if (a == 255) {
                    pixel = opaque;
                } else if (a > 0) {
                    const int keep = 255 - a;
                    const QRgb d = pixel;
                    pixel = qRgba((red * a + qRed(d) * keep + 127) / 255,
                        (green * a + qGreen(d) * keep + 127) / 255,
                        (blue * a + qBlue(d) * keep + 127) / 255,
                        a + (qAlpha(d) * keep + 127) / 255);
                }
            }
        }
    };
    for (int y = top; y <= bottom; ++y) {
        const qreal dy = y + 0.5 - centre.y();
        const qreal outerRest = outerSquared - dy * dy;
        if (outerRest <= 0) {
            continue; // the whole row lies outside
        }
        auto *line = reinterpret_cast<QRgb *>(bits + bytesPerLine * y);
        // Each pixel is still tested as it always was; the spans below only leave out the
        // pixels a pixel or more beyond the outer edge, and fill those a pixel or more
        // within the inner one without a test.
        // Single precision is plenty for spans with a pixel to spare.
        const qreal reach = std::sqrt(static_cast<float>(outerRest)) + 1;
        const int from = std::max(left, static_cast<int>(std::floor(centre.x() - 0.5 - reach)));
        const int to = std::min(right, static_cast<int>(std::ceil(centre.x() - 0.5 + reach)));
        const qreal innerRest = innerSquared - dy * dy;
        const qreal solid = innerRest > 0 ? std::sqrt(static_cast<float>(innerRest)) - 1 : -1;
        int solidFrom = to + 1;
        int solidTo = to;
        if (solid > 0) {
            solidFrom = std::max(from, static_cast<int>(std::ceil(centre.x() - 0.5 - solid)));
            solidTo = std::min(to, static_cast<int>(std::floor(centre.x() - 0.5 + solid)));
            if (solidFrom > solidTo) {
                solidFrom = to + 1;
                solidTo = to;
            }
        }
        blendRun(line, from, solidFrom - 1, dy);
        std::fill(line + solidFrom, line + solidTo + 1, opaque);
        blendRun(line, solidTo + 1, to, dy);
    }
}

} // namespace

void WarpSaver::paint(QPainter &painter, QSizeF size)
{
    // Faster points over slower ones.
    std::stable_sort(points.begin(), points.end(),
        [](const WarpPoint &a, const WarpPoint &b) { return a.speed < b.speed; });
    // Thousands of small dots: blended straight into one layer, which is far cheaper than
    // as many antialiased fills through the painter.
    const QSize layerSize = size.toSize();
    if (m_layer.size() != layerSize) {
        m_layer = QImage(layerSize, QImage::Format_ARGB32_Premultiplied);
    }
    if (m_layer.isNull()) {
        return;
    }
    // A band of rows at a time, cleared and then blended with every dot that reaches it,
    // in the same order: the band stays in the cache, where dots all over the whole
    // picture would each fetch their rows from memory.
    const int height = layerSize.height();
    const int bands = (height + bandRows - 1) / bandRows;
    m_bandStarts.assign(static_cast<size_t>(bands) + 1, 0);
    auto bandsOf = [&](const WarpPoint &point) {
        const int top = std::clamp(dotTop(point.position, point.radius), 0, height - 1);
        const int bottom = std::clamp(dotBottom(point.position, point.radius), 0, height - 1);
        return std::pair(top / bandRows, bottom / bandRows);
    };
    for (const WarpPoint &point : std::as_const(points)) {
        const auto [first, last] = bandsOf(point);
        for (int band = first; band <= last; ++band) {
            ++m_bandStarts[static_cast<size_t>(band) + 1];
        }
    }
    for (int band = 0; band < bands; ++band) {
        m_bandStarts[static_cast<size_t>(band) + 1] += m_bandStarts[static_cast<size_t>(band)];
    }
    m_bandDots.resize(static_cast<size_t>(m_bandStarts.back()));
    std::vector<int> next(m_bandStarts.begin(), m_bandStarts.end() - 1);
    for (int i = 0; i < points.size(); ++i) {
        const auto [first, last] = bandsOf(points[i]);
        for (int band = first; band <= last; ++band) {
            m_bandDots[static_cast<size_t>(next[static_cast<size_t>(band)]++)] = i;
        }
    }
    uchar *bits = m_layer.bits();
    const qsizetype bytesPerLine = m_layer.bytesPerLine();
    const QList<WarpPoint> &dots = points;
    // A band touches its own rows only, so bands can be drawn side by side; the workers
    // only write the layer's rows and return.
    auto drawBand = [&, width = layerSize.width()](int band) {
        const int firstRow = band * bandRows;
        const int lastRow = std::min(height, firstRow + bandRows) - 1;
        for (int y = firstRow; y <= lastRow; ++y) {
            std::memset(bits + bytesPerLine * y, 0, static_cast<size_t>(width) * 4);
        }
        const int end = m_bandStarts[static_cast<size_t>(band) + 1];
        for (int k = m_bandStarts[static_cast<size_t>(band)]; k < end; ++k) {
            const WarpPoint &point = dots[m_bandDots[static_cast<size_t>(k)]];
            blendDot(bits, bytesPerLine, width, firstRow, lastRow, point.position, point.radius,
                point.color.rgb());
        }
    };
    // A few hundred dots take less than handing them out would.
    if (m_bandDots.size() < dotsWorthWorkers) {
        for (int band = 0; band < bands; ++band) {
            drawBand(band);
        }
    } else {
        m_bandOrder.resize(static_cast<size_t>(bands));
        std::iota(m_bandOrder.begin(), m_bandOrder.end(), 0);
        QtConcurrent::blockingMap(m_bandOrder, drawBand);
    }
    painter.drawImage(QPointF(0, 0), m_layer);
}
