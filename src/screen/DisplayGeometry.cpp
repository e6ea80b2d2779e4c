/*
 * Converts design coordinates to screen pixels and supplies the displays' easing curve.
 */
#include "screen/DisplayGeometry.h"

#include <cmath>

QRect designRectOnScreen(const QRectF &designRect, const SkinScale &scale)
{
    const auto edge = [](double value) { return int(std::lround(value)); };
    const int left = edge(designRect.left() * scale.across);
    const int top = edge(designRect.top() * scale.down);
    const int right = edge(designRect.right() * scale.across);
    const int bottom = edge(designRect.bottom() * scale.down);
    // At scale 1.5, a part from 1 to 2 becomes 2 to 3, and its neighbour starts at 3; rounding the
    // width 1.5 separately would give 2 and overlap it.
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QEasingCurve displayEaseInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return curve;
}
