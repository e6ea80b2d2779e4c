#include "savers/WarpSaver.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "core/Log.h"
#include "settings/SaverSettings.h"

void WarpSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    if (debugLevel > 3) {
        logMessage(QStringLiteral("SCREENSAVE:\tWarp Screen saver."));
        logMessage(QStringLiteral("SCREENSAVE:\tWill draw ") + QString::number(warpPoints)
                   + QStringLiteral(" points, radiating outward from centre."));
    }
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
        const qreal angle = std::atan2(point.position.y() - centre.y(), point.position.x() - centre.x());
        QPointF next = point.position + QPointF(std::cos(angle), std::sin(angle)) * point.speed;
        if (next.x() < 0 || next.x() > size().width() || next.y() < 0 || next.y() > size().height()) {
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

void WarpSaver::paint(QPainter &painter, QSizeF)
{
    // Faster points over slower ones.
    std::stable_sort(points.begin(), points.end(),
                     [](const WarpPoint &a, const WarpPoint &b) { return a.speed < b.speed; });
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const WarpPoint &point : std::as_const(points)) {
        painter.setBrush(point.color);
        painter.drawEllipse(point.position, point.radius, point.radius);
    }
    painter.restore();
}
