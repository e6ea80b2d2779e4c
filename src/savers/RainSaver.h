#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>

#include "savers/Saver.h"

// Eighty columns of glyphs falling down the area. Each column has its own 32 ms step
// timer; the columns start one after another at random delays. A new drop starts in an
// idle column on one step in two, its head falls by the column's speed and leaves a trail
// that brightens with the distance from the head.
class RainSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int columnCount = 80;
    static constexpr int stepMs = 32;
    static constexpr int trailStep = 10;
    static constexpr int maxStartFactor = 200; // column c starts after c x (0..199) ms
    static constexpr QChar emptyCell = u' ';
    static const QString glyphs;
    // The font the glyphs are drawn in at a cell size: the program's own monospaced face and
    // its fallbacks, which between them hold every glyph of the rain.
    static QFont glyphFont(int pixelSize);

    using Saver::Saver;

    void setUp(QSizeF size) override;
    void resize(QSizeF size) override;
    void paint(QPainter &painter, QSizeF size) override;
    // Each rectangle it repaints goes on the screen whole, black and glyphs together.
    bool paintsOpaquely() const override { return true; }

    // Builds the grid for an area of width x height whole pixels, unless the cell size (or,
    // failing that, the row count) is the one the grid already has. An area narrower than
    // one pixel a column has no grid: nothing is drawn and no column runs.
    void resizeRainGrid(int width, int height);
    void stepRainColumn(int column);

    int cellSize() const { return m_cellSize; }
    int rowCount() const { return m_rowCount; }
    // The grid, column by column: glyph, brightness, head row and speed. Tests set it up.
    QList<QList<QChar>> glyphColumns;
    QList<QList<int>> brightnessColumns;
    QList<int> headRows;
    QList<int> columnSpeeds;
    int runningColumnCount() const { return static_cast<int>(m_columnTimers.size()); }

private:
    void startRainColumn(int column);
    void cancelRainColumnTimers();
    // A glyph's picture holds its ink only, and where that lies from the cell's padded
    // corner: the transparent rest of the padded cell would be blended for nothing.
    struct GlyphPicture
    {
        QImage image;
        QPoint offset;
    };
    static GlyphPicture inkOf(const QImage &image);
    // Draws the glyph cells whose ink reaches into rect (in the area's coordinates).
    void paintCells(QPainter &painter, const QRect &rect, QSizeF size);
    const GlyphPicture &glyphImage(QChar glyph);

    bool m_hasGrid = false;
    int m_cellSize = 0;
    int m_rowCount = 0;
    QList<SaverTimers::TimerId> m_columnTimers;
    QList<SaverTimers::TimerId> m_pendingStarts;
    // Each glyph rendered once at the current cell size, in the rain's green.
    QHash<QChar, GlyphPicture> m_glyphImages;
    int m_glyphImageSize = 0;
    int m_glyphPadding = 0;
    // How far the ink of any glyph reaches, from the left of the padded cell: a stepped
    // column repaints that and no more.
    int m_inkLeft = 0;
    int m_inkRight = 0;
    // Where a rectangle of a paint is put together before it goes on the screen.
    QImage m_scratch;
};
