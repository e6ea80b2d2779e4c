#pragma once

#include <vector>

#include <QLineF>
#include <QRgb>
#include <QTransform>

class Hairlines;
class QPainter;

// What one frame of the lines saver draws: segments in the saver's coordinates, in
// drawing order, each with its colour, and the turn of the whole picture about the centre.
// Either a painter draws them (antialiased, one pixel wide, flat ends) or they go to the
// hairline rasteriser, which lays the same pixels down. Cleared for every frame; the lists
// keep their memory from one frame to the next.
class LineStrokes
{
public:
    void clear();
    void setTurn(const QTransform &turn) { m_turn = turn; }
    const QTransform &turn() const { return m_turn; }
    // The colour of the segments added from now on.
    void setColour(QRgb colour);
    void add(const QLineF &line);
    qint64 count() const { return static_cast<qint64>(m_lines.size()); }

    // Through painter, turned: the painter's clip and its own transform apply.
    void draw(QPainter &painter) const;
    // Into hairlines, turned and then scaled by deviceRatio to device pixels.
    void addTo(Hairlines &hairlines, qreal deviceRatio) const;

private:
    // Consecutive segments of one colour, drawn by the painter in one call.
    struct Run
    {
        QRgb colour;
        size_t first;
        int count;
    };
    std::vector<QLineF> m_lines;
    std::vector<Run> m_runs;
    QTransform m_turn;
    QRgb m_colour = 0;
    bool m_runOpen = false;
};
