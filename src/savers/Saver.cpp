#include "savers/Saver.h"

#include <QImage>
#include <QPainter>

#include "savers/ComposedPaint.h"
#include "screen/PaintByRects.h"

void paintSaverPicture(QPainter &painter, QPointF at, const QImage &picture)
{
    if (!painter.hasClipping()) {
        painter.drawImage(at, picture);
        return;
    }
    const QPoint corner = at.toPoint();
    if (QPointF(corner) != at) {
        paintByRects(painter, painter.clipRegion(), [&] { painter.drawImage(at, picture); });
        return;
    }
    paintPictureInRects(painter, painter.clipRegion(), corner, picture, painter.opacity());
}

PaintReach::PaintReach(const QPainter &painter)
    : m_everywhere(!painter.hasClipping())
{
    if (!m_everywhere) {
        m_clip = painter.clipRegion();
    }
}

bool PaintReach::reaches(const QRectF &part) const
{
    return m_everywhere || m_clip.intersects(part.toAlignedRect());
}
