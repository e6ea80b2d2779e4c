#include "screen/TapRipple.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QWidget>

TapRipple::TapRipple(QWidget *owner)
    : m_owner(owner)
{
    m_timer.setInterval(16);
    QObject::connect(&m_timer, &QTimer::timeout, owner, [this] {
        if (m_clock.elapsed() >= durationMs) {
            m_timer.stop();
        }
        m_owner->update();
    });
}

void TapRipple::start(QPointF centre)
{
    m_centre = centre;
    m_clock.restart();
    m_timer.start();
    m_owner->update();
}

void TapRipple::paint(QPainter &painter, const QPainterPath &area, int alpha) const
{
    if (!active() || !m_clock.isValid()) {
        return;
    }
    const double t = std::min(1.0, double(m_clock.elapsed()) / durationMs);
    const QRectF bounds = area.boundingRect();
    const double reach = std::hypot(bounds.width(), bounds.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(area);
    painter.setPen(Qt::NoPen);
    // The whole area lights up at once, so that the press shows on the first frame (the
    // circle is still a dot then), and fades with the circle.
    painter.fillPath(area, QColor(255, 255, 255, int(alpha / 2 * (1.0 - t))));
    painter.setBrush(QColor(255, 255, 255, int(alpha * (1.0 - t))));
    painter.drawEllipse(m_centre, reach * t, reach * t);
    painter.restore();
}
