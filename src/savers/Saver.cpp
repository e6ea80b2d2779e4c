/*
 * Keeps drawing to the area being repainted: pictures go out once per clip rectangle, and shapes
 * can be tested against a clip copied when PaintReach is built.
 */
#include "savers/Saver.h"

#include <QImage>
#include <QPainter>

#include "screen/PaintByRects.h"

void paintSaverPicture(QPainter &painter, QPointF at, const QImage &picture)
{
    if (!painter.hasClipping()) {
        painter.drawImage(at, picture);
        return;
    }
    paintByRects(painter, painter.clipRegion(), [&] { painter.drawImage(at, picture); });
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
    // Rounds outward: a part from 10.4 to 10.6 counts as the whole of pixel 10.
    return m_everywhere || m_clip.intersects(part.toAlignedRect());
}
