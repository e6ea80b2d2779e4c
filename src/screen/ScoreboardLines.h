#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

class QPainter;

// The lines of the dot-matrix displays (Now Playing, Song Queue): one row per line from
// the top, each a row high, in upper case in the "scoreboard" font at 0.9 of the row
// height. A line wider than the box runs leftwards through it at the scroll speed: it
// waits 5 s, moves one pass (the text and four blanks, after which the text starts over),
// pauses 5 s, and so on. A row keeps its place in that cycle while its text stays the
// same, however often the lines are published again.
//
// Each row's text is drawn once into a picture, so a moving row costs one picture copy
// a frame. Times are milliseconds of the caller's clock.
class ScoreboardLines
{
public:
    static constexpr int startPauseMs = 5000;
    static constexpr int roundPauseMs = 5000;
    static constexpr int blanksBetweenPasses = 4;
    // The widest row picture, in device pixels: a text too long for it runs as far as
    // it fits (with the box within the screen, rows are never taller than the screen).
    static constexpr int maxPictureWidth = 16384;

    void setLines(const QStringList &lines, qint64 nowMs);
    void setFontColor(const QColor &color);
    void setScrollSpeed(double pixelsPerSecond);
    // The box the rows fill, in device-independent pixels, and the pixel ratio to draw at.
    void setBoxSize(QSize size, qreal devicePixelRatio = 1.0);

    void paint(QPainter &painter, qint64 nowMs);

    int rowCount() const { return int(m_rows.size()); }
    QRect rowRect(int row) const;
    bool rowScrolls(int row) const;
    // How far the row's text has moved left in its current pass, in pixels.
    double scrollOffset(int row, qint64 nowMs) const;
    // Whether a scrolling row is moving at that time (not in a pause).
    bool anyRowMoving(qint64 nowMs) const;
    // The rows that move at that time, to repaint on each frame.
    QList<QRect> movingRowRects(qint64 nowMs) const;
    // When the next pause ends, for sleeping through pauses; -1 when no row scrolls.
    qint64 nextMoveStartMs(qint64 nowMs) const;
    // The pixel size of the rows' font.
    int fontPixelSize() const { return m_fontPixelSize; }
    // The size, in device pixels, of the picture a row's text is drawn into.
    QSize pictureSize(int row) const
    {
        return row >= 0 && row < m_rows.size() ? m_rows.at(row).picture.size() : QSize();
    }

private:
    struct Row
    {
        QString text; // as published
        qint64 startMs = 0;
        QImage picture; // the text, and for a scrolling row the four blanks after it
        double textWidth = 0;
        double passWidth = 0; // text and blanks: the distance of one pass
        bool scrolls = false;
    };
    void render(Row &row) const;
    void renderAll();
    double passMs(const Row &row) const;

    QList<Row> m_rows;
    QColor m_color = QColor(0x32, 0xCD, 0x32);
    double m_speed = 120.0;
    QSize m_box;
    qreal m_ratio = 1.0;
    int m_fontPixelSize = 1;
    double m_rowHeight = 0;
};
