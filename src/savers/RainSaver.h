#pragma once

#include <QFont>
#include <QImage>
#include <QList>

#include <vector>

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
    // Every column steps once in its step time: shown then, all of them in one repaint.
    int framesPerRepaint() const override { return stepMs / frameIntervalMs; }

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
    // A glyph's picture is the coverage of its ink, one byte a pixel, and where that lies
    // from the cell's padded corner. Every glyph is the same green, so a part of the rain is
    // put together as coverage alone and coloured once at the end.
    struct GlyphPicture
    {
        QImage coverage; // Format_Alpha8: the ink's bounding box, then inkChunk of nothing
        QPoint offset;
        QSize size; // of the ink
    };
    static GlyphPicture inkOf(const QImage &image);
    const GlyphPicture &glyphImage(QChar glyph);
    // Puts the glyph cells whose ink reaches into rect (in the area's coordinates) together
    // on black, into the opaque 32-bit picture target from the point at.
    void composeCells(const QRect &rect, QSizeF size, QImage &target, QPoint at);

    bool m_hasGrid = false;
    int m_cellSize = 0;
    int m_rowCount = 0;
    QList<SaverTimers::TimerId> m_columnTimers;
    QList<SaverTimers::TimerId> m_pendingStarts;
    // Each glyph rendered once at the current cell size.
    std::vector<GlyphPicture> m_pictures;
    std::vector<int> m_pictureIndex; // by UTF-16 code unit: where in m_pictures, or -1
    int m_glyphImageSize = 0;
    int m_glyphPadding = 0;
    // How far the ink of any glyph reaches, from the padded cell's corner: a stepped column
    // repaints that and no more.
    QRect m_inkReach;
    // Where a rectangle of a paint is put together before it goes on the screen: the
    // coverage of its glyphs, then its pixels.
    std::vector<uchar> m_coverage;
    QImage m_scratch;
};
