#include "savers/LifeSaver.h"

#include <QPainter>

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
    if (m_lastSize && *m_lastSize != size) {
        restartLifeSaver(size);
    }
}

void LifeSaver::setLifeGridSize(QSizeF size)
{
    m_columns = static_cast<int>(size.width()) / cellSize;
    m_rows = static_cast<int>(size.height()) / cellSize;
}

void LifeSaver::restartLifeSaver(QSizeF size)
{
    m_lastSize = size;
    setLifeGridSize(size);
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
    updateImage();
}

void LifeSaver::setLiveCells(const QList<QPoint> &rowColumnCells)
{
    if (m_rows <= 0 || m_columns <= 0) {
        return;
    }
    m_grid.assign(static_cast<size_t>(m_rows) * m_columns, 0);
    for (const QPoint &cell : rowColumnCells) {
        m_grid[index(cell.x(), cell.y())] = 1;
    }
    updateImage();
}

void LifeSaver::stepLifeGeneration()
{
    if (m_rows <= 0 || m_columns <= 0 || m_grid.empty()) {
        return;
    }
    std::vector<unsigned char> next(m_grid.size(), 0);
    for (int r = 0; r < m_rows; ++r) {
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
    updateImage();
    requestRepaint();
}

void LifeSaver::updateImage()
{
    m_image = QImage(m_columns, m_rows, QImage::Format_ARGB32_Premultiplied);
    const QRgb live = liveColor.rgba();
    for (int r = 0; r < m_rows; ++r) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(r));
        for (int c = 0; c < m_columns; ++c) {
            line[c] = m_grid[index(r, c)] ? live : 0;
        }
    }
}

void LifeSaver::paint(QPainter &painter, QSizeF size)
{
    if (m_grid.empty()) {
        m_spinner.paint(painter, QPointF(size.width() / 2, size.height() / 2));
        return;
    }
    // One pixel a cell, scaled without smoothing: every live cell a sharp 8 x 8 square.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(0, 0, m_columns * cellSize, m_rows * cellSize), m_image);
    painter.restore();
}
