#include "savers/WarpSaver.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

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

// Blends an opaque, antialiased dot into a premultiplied image: each pixel is covered by
// how far its centre lies inside the edge, up to one pixel.
void blendDot(QImage &layer, QPointF centre, qreal radius, QRgb color)
{
    const int left = std::max(0, static_cast<int>(std::floor(centre.x() - radius - 1)));
    const int top = std::max(0, static_cast<int>(std::floor(centre.y() - radius - 1)));
    const int right
        = std::min(layer.width() - 1, static_cast<int>(std::ceil(centre.x() + radius + 1)));
    const int bottom
        = std::min(layer.height() - 1, static_cast<int>(std::ceil(centre.y() + radius + 1)));
    const int red = qRed(color);
    const int green = qGreen(color);
    const int blue = qBlue(color);
    const QRgb opaque = qRgba(red, green, blue, 255);
    // Inside the inner circle a pixel is covered whole, outside the outer one not at all;
    // only the ring between needs a square root.
    const qreal inner = std::max(0.0, radius - 0.5);
    const qreal innerSquared = inner * inner;
    const qreal outerSquared = (radius + 0.5) * (radius + 0.5);
    for (int y = top; y <= bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(layer.scanLine(y));
        const qreal dy = y + 0.5 - centre.y();
        for (int x = left; x <= right; ++x) {
            const qreal dx = x + 0.5 - centre.x();
            const qreal squared = dx * dx + dy * dy;
            if (squared >= outerSquared) {
                continue;
            }
            if (squared <= innerSquared) {
                line[x] = opaque;
                continue;
            }
            const qreal cover = radius + 0.5 - std::sqrt(squared);
            const int a = std::clamp(static_cast<int>(cover * 255 + 0.5), 0, 255);
            const int keep = 255 - a;
            const QRgb d = line[x];
            line[x] = qRgba((red * a + qRed(d) * keep + 127) / 255,
                (green * a + qGreen(d) * keep + 127) / 255,
                (blue * a + qBlue(d) * keep + 127) / 255, a + (qAlpha(d) * keep + 127) / 255);
        }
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
    m_layer.fill(Qt::transparent);
    for (const WarpPoint &point : std::as_const(points)) {
        blendDot(m_layer, point.position, point.radius, point.color.rgb());
    }
    painter.drawImage(QPointF(0, 0), m_layer);
}
