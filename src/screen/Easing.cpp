#include "screen/Easing.h"

#include <algorithm>

#include <QPointF>

QEasingCurve cubicCurve(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve easeInOutCurve()
{
    return cubicCurve(0.42, 0.0, 0.58, 1.0);
}

QEasingCurve easeInCurve()
{
    return cubicCurve(0.42, 0.0, 1.0, 1.0);
}

QEasingCurve easeOutCurve()
{
    return cubicCurve(0.0, 0.0, 0.58, 1.0);
}

double phaseProgress(double t, double begin, double end)
{
    if (end <= begin) {
        return t < begin ? 0.0 : 1.0;
    }
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}
