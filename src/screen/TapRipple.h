#pragma once

#include <QElapsedTimer>
#include <QPainterPath>
#include <QPointF>
#include <QTimer>

class QPainter;
class QWidget;

// The splash of a tap: a white circle that grows from where the pointer went down until
// it covers its area, over a lighter wash of the whole area from the first frame on, both
// fading as the circle grows. Its owner paints it within its own shape; the
// ripple repaints the owner on a 16 ms timer while it runs.
class TapRipple
{
public:
    static constexpr int durationMs = 400;

    explicit TapRipple(QWidget *owner);

    void start(QPointF centre);
    bool active() const { return m_timer.isActive(); }
    // Draws the ripple clipped to the area; alpha is its strength at the start.
    void paint(QPainter &painter, const QPainterPath &area, int alpha) const;

private:
    QWidget *m_owner;
    QPointF m_centre;
    QElapsedTimer m_clock;
    QTimer m_timer;
};
