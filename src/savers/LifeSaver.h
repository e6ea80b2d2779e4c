#pragma once

#include <optional>
#include <vector>

#include <QImage>

#include "savers/BusyIndicator.h"
#include "savers/Saver.h"

// The game of life on a grid of 8 x 8 pixel cells that wraps at every edge: a random start
// with three live cells in ten and a generation every 500 ms, live cells in deep purple.
class LifeSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int cellSize = 8;
    static constexpr int generationMs = 500;
    static constexpr qreal liveShare = 0.3;

    using Saver::Saver;

    void afterFirstFrame() override;
    void resize(QSizeF size) override;
    void paint(QPainter &painter, QSizeF size) override;
    // The cells on black, every pixel.
    bool paintsOpaquely() const override { return true; }

    void seedLifeGrid();
    void stepLifeGeneration();

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    bool isEmpty() const { return m_grid.empty(); }
    bool cell(int row, int column) const { return m_grid[index(row, column)] != 0; }
    // Replaces the grid with the given live cells (row, column); for tests.
    void setLiveCells(const QList<QPoint> &rowColumnCells);

private:
    size_t index(int row, int column) const
    {
        return static_cast<size_t>(row) * m_columns + column;
    }
    void setLifeGridSize(QSizeF size);
    void restartLifeSaver(QSizeF size);
    void startLifeTimer();

    std::optional<QSizeF> m_lastSize;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<unsigned char> m_grid;
    // The grid as one pixel a cell, drawn scaled by the cell size.
    // For a paint that cannot write into its painter's pixels (a scaled preview).
    QImage m_scratch;
    SaverTimers::TimerId m_timer = 0;
    SaverTimers::TimerId m_spinnerTimer = 0;
    BusyIndicator m_spinner;
};
