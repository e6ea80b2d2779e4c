/*
 * Adds, updates or removes a widget's opacity effect: below 1 the existing effect is reused or a
 * new one made, and from 1 upwards it is removed.
 */
#include "screen/GroupOpacity.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

void setGroupOpacity(QWidget *widget, double opacity)
{
    if (!widget) {
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (opacity >= 1.0) {
        if (effect) {
            widget->setGraphicsEffect(nullptr); // deletes it
        }
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
