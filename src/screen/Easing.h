#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QRect>

class QVariantAnimation;

// The cubic curves the screen animates with, each from (0, 0) to (1, 1) through two
// control points, as the CSS timing functions of the same names.
QEasingCurve cubicCurve(double x1, double y1, double x2, double y2);
QEasingCurve easeInOutCurve(); // (0.42, 0) (0.58, 1)
QEasingCurve easeInCurve(); // (0.42, 0) (1, 1)
QEasingCurve easeOutCurve(); // (0, 0) (0.58, 1)

// Where t (0 to 1 over the whole run) lies within the phase [begin, end] of the run:
// 0 before it, 1 after it.
double phaseProgress(double t, double begin, double end);

// The point t (0 to 1) of the way from one value to the other, for the animations that
// move a box or change a colour: channels (alpha too) and edges change linearly.
QColor mixed(const QColor &from, const QColor &to, double t);
QRect mixed(const QRect &from, const QRect &to, double t);

// Makes the animation run its value from 0 to 1 over ms milliseconds along the curve; the
// caller maps that progress onto what moves.
void setUpProgress(QVariantAnimation &animation, int ms, const QEasingCurve &curve);
