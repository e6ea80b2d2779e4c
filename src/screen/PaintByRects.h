#pragma once

#include <QPainter>
#include <QRegion>

// Runs a painting once for each rectangle of the region to repaint, clipped to that rectangle.
// With a region of several rectangles as its clip (a page turn repaints the cards and what
// lies beneath each of them), Qt's raster engine blends and fills through spans and hands any
// blend of a hundred lines or more to its thread pool; waking the pool costs several times the
// blend itself on a busy machine. Clipped to one rectangle at a time the engine takes its plain
// blit, and every pixel comes out as before. For paintings that set no clip of their own.
template <typename Paint> void paintByRects(QPainter &painter, const QRegion &region, Paint &&paint)
{
    if (region.rectCount() <= 1) {
        paint();
        return;
    }
    painter.save();
    for (const QRect &rect : region) {
        painter.setClipRect(rect);
        paint();
    }
    painter.restore();
}
