/*
 * Supplies the arithmetic the animations share and keeps no state of its own. A curve turns
 * elapsed time into progress, phaseProgress cuts one part out of a longer run, and the two mixed
 * overloads turn a progress value into a colour or a box.
 */
#include "screen/Easing.h"

#include <algorithm>
#include <cmath>

#include <QPointF>
#include <QVariantAnimation>

QEasingCurve cubicCurve(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve easeInOutCurve() { return cubicCurve(0.42, 0.0, 0.58, 1.0); }

QEasingCurve easeInCurve() { return cubicCurve(0.42, 0.0, 1.0, 1.0); }

QEasingCurve easeOutCurve() { return cubicCurve(0.0, 0.0, 0.58, 1.0); }

double phaseProgress(double t, double begin, double end)
{
    // An empty or reversed phase has no length to divide by, so it becomes a step: t equal to
    // begin already gives 1.
    if (end <= begin) {
        return t < begin ? 0.0 : 1.0;
    }
    return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

QColor mixed(const QColor &from, const QColor &to, double t)
{
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    QColor color;
    color.setRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
        float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
    return color;
}

QRect mixed(const QRect &from, const QRect &to, double t)
{
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    // The corners are inclusive in right() and bottom() as well as in this constructor, so at t =
    // 1 the result is exactly the target box.
    return QRect(QPoint(mix(from.left(), to.left()), mix(from.top(), to.top())),
        QPoint(mix(from.right(), to.right()), mix(from.bottom(), to.bottom())));
}

void setUpProgress(QVariantAnimation &animation, int ms, const QEasingCurve &curve)
{
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(ms);
    animation.setEasingCurve(curve);
}
