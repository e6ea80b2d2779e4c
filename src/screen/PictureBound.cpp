/*
 * Starts from 1920 x 1080, used without a widget or screen; the window can only enlarge the bound,
 * the cap only shrink it.
 */
#include "screen/PictureBound.h"

#include <QScreen>
#include <QWidget>

QSize largestPictureSize(const QWidget *widget)
{
    QSize bound(1920, 1080);
    if (widget) {
        if (const QScreen *screen = widget->screen()) {
            bound = screen->geometry().size();
        }
        bound = bound.expandedTo(widget->window()->size());
    }
    return bound.boundedTo(QSize(maxPictureSide, maxPictureSide));
}
