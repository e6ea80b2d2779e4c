#pragma once

#include <QEasingCurve>
#include <QRect>
#include <QRectF>

#include "skins/SkinGlobals.h"

// A rectangle of the skin's design canvas in screen pixels at the skin scale, rounded by
// its edges, so that parts which touch on the canvas touch on the screen.
QRect designRectOnScreen(const QRectF &designRect, const SkinScale &scale);

// The ease-in-out curve of the displays' moves and colour fades: the cubic from (0, 0) to
// (1, 1) through (0.42, 0) and (0.58, 1).
QEasingCurve displayEaseInOut();
