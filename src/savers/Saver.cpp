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
