#pragma once

#include <QPointF>

class QPainter;

// The circular busy indicator a saver shows while it has nothing to draw yet: an arc that
// turns once every periodMs milliseconds.
class BusyIndicator
{
public:
    static constexpr int periodMs = 1333;
    static constexpr qreal diameter = 36.0;

    void advance(int ms) { m_elapsedMs = (m_elapsedMs + ms) % periodMs; }
    void paint(QPainter &painter, QPointF centre) const;

private:
    int m_elapsedMs = 0;
};
