/*
 * Draws a three-quarter ring whose starting angle follows the elapsed time.
 */
#include "savers/BusyIndicator.h"

#include <QPainter>
#include <QPen>

void BusyIndicator::paint(QPainter &painter, QPointF centre) const
{
    constexpr qreal strokeWidth = 4.0;
    // The pen straddles the arc, so its radius is (36 - 4) / 2 = 16 and the stroke's outer edge
    // reaches 18, half the diameter.
    const qreal inset = (diameter - strokeWidth) / 2;
    const QRectF box(centre.x() - inset, centre.y() - inset, 2 * inset, 2 * inset);
    // Qt counts angles in sixteenths of a degree, anticlockwise; the arc turns clockwise.
    const int start = 90 * 16 - m_elapsedMs * 360 * 16 / periodMs;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x21, 0x96, 0xF3), strokeWidth, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(box, start, -270 * 16);
    painter.restore();
}
