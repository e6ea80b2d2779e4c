#pragma once

#include <vector>

#include <QPointF>
#include <QRect>
#include <QSize>

// The square cells of a grid over an area that segments one pixel wide (and their
// smoothing) pass through: what a saver drawing such segments asks to have repainted when
// they move, the cells of the segments it drew and of those it draws now. The cells are
// as large as the tiles its host repaints by past a few parts, and lie on the same grid,
// so asking for a run of cells repaints no more than those.
class SegmentCells
{
public:
    static constexpr int cell = 32; // pixels
    // How far from a segment its pixels may lie: its smoothing lights two pixels across it,
    // the end ones as if the segment went on to their centres, half a pixel further; and a
    // pixel to spare, for the rounding of device coordinates.
    static constexpr double reach = 3.0;

    // No cell marked, over an area of this size.
    void reset(QSize area);
    QSize area() const { return m_area; }
    // Every cell.
    void markAll();
    // The cells that the segment from p to q (in the area's pixels) reaches.
    void add(QPointF p, QPointF q);
    // The cells marked here or in other (over an area of the same size).
    void unite(const SegmentCells &other);
    qsizetype marked() const;
    qsizetype cellCount() const { return static_cast<qsizetype>(m_cells.size()); }
    // The marked cells as runs along each row of cells, cut to the area, from the top and,
    // within a row, from the left.
    std::vector<QRect> runs() const;

private:
    void markColumn(int column, double from, double to);
    void markRow(int row, double from, double to);

    QSize m_area;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<char> m_cells; // a row of cells after another
};
