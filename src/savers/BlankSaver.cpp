/*
 * Fills the whole area with opaque black and asks for one more repaint after the first frame.
 */
#include "savers/BlankSaver.h"

#include <QPainter>

#include "core/Log.h"

void BlankSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    logAtLevel(QStringLiteral("Blank Screensaver"), 4);
}

void BlankSaver::afterFirstFrame() { requestRepaint(); }

void BlankSaver::paint(QPainter &painter, QSizeF)
{
    painter.fillRect(QRectF(QPointF(0, 0), size()), Qt::black);
}
