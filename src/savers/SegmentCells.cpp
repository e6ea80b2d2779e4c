#include "savers/SegmentCells.h"

#include <algorithm>
#include <cmath>

namespace {

int cellOf(double v, int cells)
{
    // Far outside the area is as good as just outside it, and stays in an int.
    const double clamped = std::clamp(v, -1.0, static_cast<double>(cells) * SegmentCells::cell);
    return static_cast<int>(std::floor(clamped / SegmentCells::cell));
}

} // namespace

void SegmentCells::reset(QSize area)
{
    m_area = area.expandedTo(QSize(0, 0));
    m_columns = (m_area.width() + cell - 1) / cell;
    m_rows = (m_area.height() + cell - 1) / cell;
    m_cells.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows), 0);
}

void SegmentCells::markAll() { std::fill(m_cells.begin(), m_cells.end(), 1); }

void SegmentCells::add(QPointF p, QPointF q)
{
    // Along the longer axis a strip of cells at a time: within a strip the segment lies
    // between where it is at the strip's two edges (a little beyond them, for the pixels
    // its smoothing lights beside them), so the cells across between those two, its reach
    // added, are all it touches there.
    const bool steep = std::abs(q.y() - p.y()) > std::abs(q.x() - p.x());
    const double u1 = steep ? p.y() : p.x();
    const double v1 = steep ? p.x() : p.y();
    const double u2 = steep ? q.y() : q.x();
    const double v2 = steep ? q.x() : q.y();
    const double du = u2 - u1;
    const double slope = du != 0 ? (v2 - v1) / du : 0.0;
    const double low = std::min(u1, u2);
    const double high = std::max(u1, u2);
    const auto across = [&](double u) { return v1 + (std::clamp(u, low, high) - u1) * slope; };
    const int strips = steep ? m_rows : m_columns;
    const int first = std::max(0, cellOf(low - reach, strips));
    const int last = std::min(strips - 1, cellOf(high + reach, strips));
    for (int strip = first; strip <= last; ++strip) {
        const double a = across(strip * cell - reach);
        const double b = across((strip + 1) * cell + reach);
        const double from = std::min(a, b) - reach;
        const double to = std::max(a, b) + reach;
        if (steep) {
            markRow(strip, from, to);
        } else {
            markColumn(strip, from, to);
        }
    }
}

void SegmentCells::markColumn(int column, double from, double to)
{
    const int top = std::max(0, cellOf(from, m_rows));
    const int bottom = std::min(m_rows - 1, cellOf(to, m_rows));
    for (int row = top; row <= bottom; ++row) {
        m_cells[static_cast<size_t>(row * m_columns + column)] = 1;
    }
}

void SegmentCells::markRow(int row, double from, double to)
{
    const int left = std::max(0, cellOf(from, m_columns));
    const int right = std::min(m_columns - 1, cellOf(to, m_columns));
    if (left <= right) {
        std::fill_n(m_cells.begin() + row * m_columns + left, right - left + 1, 1);
    }
}

void SegmentCells::unite(const SegmentCells &other)
{
    if (other.m_cells.size() != m_cells.size()) {
        markAll();
        return;
    }
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i] = static_cast<char>(m_cells[i] | other.m_cells[i]);
    }
}

qsizetype SegmentCells::marked() const
{
    return static_cast<qsizetype>(std::count(m_cells.begin(), m_cells.end(), 1));
}

std::vector<QRect> SegmentCells::runs() const
{
    std::vector<QRect> runs;
    const QRect area(QPoint(0, 0), m_area);
    for (int row = 0; row < m_rows; ++row) {
        const char *line = m_cells.data() + static_cast<size_t>(row) * m_columns;
        for (int column = 0; column < m_columns;) {
            if (!line[column]) {
                ++column;
                continue;
            }
            const int from = column;
            while (column < m_columns && line[column]) {
                ++column;
            }
            runs.push_back(QRect(from * cell, row * cell, (column - from) * cell, cell) & area);
        }
    }
    return runs;
}
