/*
 * Collects a frame's segments into one list, with runs that mark stretches of equal colour, and
 * replays them into a painter or a Hairlines. A frame goes clear, then setColour and add in
 * drawing order, then draw or addTo; clear also resets the turn.
 */
#include "savers/LineStrokes.h"

#include <QPainter>
#include <QPen>

#include "savers/Hairlines.h"

namespace {

// More lines in one drawLines call make the painter slower, not faster.
constexpr int maxLinesPerCall = 64;

} // namespace

void LineStrokes::clear()
{
    m_lines.clear();
    m_runs.clear();
    m_turn.reset();
    m_colour = 0;
    m_runOpen = false;
}

void LineStrokes::setColour(QRgb colour)
{
    if (colour != m_colour) {
        m_colour = colour;
        // The next run opens in add, so a colour set without segments leaves no empty run.
        m_runOpen = false;
    }
}

void LineStrokes::add(const QLineF &line)
{
    if (!m_runOpen || m_runs.back().count == maxLinesPerCall) {
        m_runs.push_back({ m_colour, m_lines.size(), 0 });
        m_runOpen = true;
    }
    m_lines.push_back(line);
    ++m_runs.back().count;
}

void LineStrokes::draw(QPainter &painter) const
{
    painter.save();
    painter.setTransform(m_turn, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen;
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    for (const Run &run : m_runs) {
        pen.setColor(QColor::fromRgba(run.colour));
        painter.setPen(pen);
        painter.drawLines(m_lines.data() + run.first, run.count);
    }
    painter.restore();
}

void LineStrokes::addTo(Hairlines &hairlines, qreal deviceRatio) const
{
    // The left factor applies first: a point is turned in saver coordinates, then scaled.
    const QTransform toDevice = m_turn * QTransform::fromScale(deviceRatio, deviceRatio);
    for (const Run &run : m_runs) {
        const QLineF *line = m_lines.data() + run.first;
        for (int i = 0; i < run.count; ++i, ++line) {
            hairlines.add(toDevice.map(line->p1()), toDevice.map(line->p2()), run.colour);
        }
    }
}
