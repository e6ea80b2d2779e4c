/*
 * Fills the grid at random, steps it on a repeating timer and paints it as solid squares. Nothing
 * runs until afterFirstFrame; restartLifeSaver then fixes the grid's measures, seeds it and starts
 * the timer, and resize goes through the same restart when the area changes. Each step replaces
 * m_grid and asks for a repaint, and paint only reads it. An empty m_grid means there is nothing
 * to show yet, so the spinner is painted instead.
 */
#include "savers/LifeSaver.h"

#include <algorithm>
#include <cstring>

#include <QPainter>

#include "savers/ComposedPaint.h"

namespace {

const QColor liveColor(0x67, 0x3A, 0xB7);
constexpr int spinnerStepMs = 33;

} // namespace

void LifeSaver::afterFirstFrame()
{
    restartLifeSaver(size());
    if (m_grid.empty()) {
        // An area too small for a single cell: the spinner stays.
        m_spinnerTimer = timers().repeat(spinnerStepMs, [this] {
            m_spinner.advance(spinnerStepMs);
            requestRepaint();
        });
    }
}

void LifeSaver::resize(QSizeF size)
{
    Saver::resize(size);
    // m_lastSize is unset until the first restart, so a resize before the first frame starts
    // nothing.
    if (m_lastSize && *m_lastSize != size) {
        restartLifeSaver(size);
    }
}

void LifeSaver::setLifeGridSize(QSizeF size)
{
    // Only whole cells count: a width of 1003 gives 125 columns, and the last 3 pixels stay black.
    m_columns = static_cast<int>(size.width()) / cellSize;
    m_rows = static_cast<int>(size.height()) / cellSize;
}

void LifeSaver::restartLifeSaver(QSizeF size)
{
    m_lastSize = size;
    setLifeGridSize(size);
    // An id of 0 means no timer. The old one must stop first, or two would step the same grid.
    if (m_timer) {
        timers().stop(m_timer);
        m_timer = 0;
    }
    seedLifeGrid();
    startLifeTimer();
    // The seeded grid shows now, not at the first generation.
    requestRepaint();
}

void LifeSaver::startLifeTimer()
{
    m_timer = timers().repeat(generationMs, [this] { stepLifeGeneration(); });
}

void LifeSaver::seedLifeGrid()
{
    if (m_rows <= 0 || m_columns <= 0) {
        return;
    }
    m_grid.assign(static_cast<size_t>(m_rows) * m_columns, 0);
    for (unsigned char &cell : m_grid) {
        cell = random().nextDouble() < liveShare ? 1 : 0;
    }
}

void LifeSaver::setLiveCells(const QList<QPoint> &rowColumnCells)
{
    if (m_rows <= 0 || m_columns <= 0) {
        return;
    }
    m_grid.assign(static_cast<size_t>(m_rows) * m_columns, 0);
    for (const QPoint &cell : rowColumnCells) {
        // x is the row and y the column. Neither is checked, so both must lie inside the grid.
        m_grid[index(cell.x(), cell.y())] = 1;
    }
}

void LifeSaver::stepLifeGeneration()
{
    if (m_rows <= 0 || m_columns <= 0 || m_grid.empty()) {
        return;
    }
    // Built apart from m_grid, so that every cell counts its neighbours in the same generation.
    std::vector<unsigned char> next(m_grid.size(), 0);
    for (int r = 0; r < m_rows; ++r) {
        // Adding m_rows keeps the remainder from going negative: with 90 rows, the row above 0 is
        // 89.
        const int up = (r - 1 + m_rows) % m_rows;
        const int down = (r + 1) % m_rows;
        for (int c = 0; c < m_columns; ++c) {
            const int left = (c - 1 + m_columns) % m_columns;
            const int right = (c + 1) % m_columns;
            const int neighbours = m_grid[index(up, left)] + m_grid[index(up, c)]
                + m_grid[index(up, right)] + m_grid[index(r, left)] + m_grid[index(r, right)]
                + m_grid[index(down, left)] + m_grid[index(down, c)] + m_grid[index(down, right)];
            const bool live = m_grid[index(r, c)] != 0;
            next[index(r, c)] = (neighbours == 3 || (live && neighbours == 2)) ? 1 : 0;
        }
    }
    m_grid = std::move(next);
    requestRepaint();
}

void LifeSaver::paint(QPainter &painter, QSizeF size)
{
    if (m_grid.empty()) {
        painter.fillRect(QRectF(QPointF(0, 0), size), Qt::black);
        m_spinner.paint(painter, QPointF(size.width() / 2, size.height() / 2));
        return;
    }
    // Every live cell a sharp 8 x 8 square on black, written as runs of pixels: the rows of
    // a cell row are all alike, so each is laid once and copied.
    const QRgb live = liveColor.rgb();
    const QRgb dead = qRgb(0, 0, 0);
    paintComposedRects(painter, size, m_scratch, [&](const QRect &rect, QImage &image, QPoint at) {
        const auto rowOf = [&](int y) {
            return reinterpret_cast<QRgb *>(image.scanLine(at.y() + y - rect.top())) + at.x();
        };
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            QRgb *line = rowOf(y);
            const int r = y / cellSize;
            // The row above can be copied only if this rectangle has already written it and it
            // belongs to the same cell row.
            if (y != rect.top() && y % cellSize != 0) {
                std::memcpy(line, rowOf(y - 1), static_cast<size_t>(rect.width()) * sizeof(QRgb));
                continue;
            }
            for (int x = rect.left(); x <= rect.right();) {
                const int c = x / cellSize;
                // A rectangle may start inside a cell: from x = 5 the first run ends at 8 and is 3
                // pixels long.
                const int end = std::min(rect.right() + 1, (c + 1) * cellSize);
                // Pixels past the last whole cell have no entry in the grid, so the bounds are
                // tested before it is read.
                const bool alive = r < m_rows && c < m_columns && m_grid[index(r, c)] != 0;
                std::fill(
                    line + (x - rect.left()), line + (end - rect.left()), alive ? live : dead);
                x = end;
            }
        }
    });
}
