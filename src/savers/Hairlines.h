#pragma once

#include <vector>

#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QtGlobal>

// Antialiased strokes one device pixel wide, drawn straight into the rows of a
// premultiplied ARGB32 picture. They step, cover and blend as the raster painter draws an
// antialiased flat-capped pen of width 1 under a transform that keeps lengths (two pixels
// across each step of the longer axis, their shares from where the line crosses, the end
// pixels weighted by how much of them the segment spans, source over), so a picture drawn
// here matches one drawn by QPainter. What it saves is the painter's per-pixel spans and
// calls: thousands of long strokes a frame cost a fraction of the time.
//
// The strokes are prepared once (mapped, clipped, turned into fixed point) and can then be
// drawn into any band of rows, the bands side by side on several threads: a band only
// reads the prepared list.
class Hairlines
{
public:
    // clip: the device pixels the strokes may touch.
    explicit Hairlines(QRect clip = {});
    // No strokes, a new clip; the list keeps its memory.
    void clear(QRect clip);

    // A segment between two points in device pixels, in the colour given (not
    // premultiplied); drawn after the segments added before it.
    void add(QPointF p1, QPointF p2, QRgb colour);
    qsizetype count() const { return static_cast<qsizetype>(m_strokes.size()); }

    // The rows that one draw works on.
    struct Band;

    // Which instructions draw: the widest the processor has, or only those of every
    // processor (the same pixels either way).
    enum class Instructions { Widest, Portable };

    // Draws every segment, in order, over rows top .. top + rows - 1 of the device: bits
    // is the first byte of row top, bytesPerLine the step from one row to the next, and
    // the picture covers at least the columns of the clip.
    void draw(uchar *bits, qsizetype bytesPerLine, int top, int rows,
        Instructions instructions = Instructions::Widest) const;

private:
    // One segment in the painter's fixed point: it steps along its longer axis from the
    // pixel first to the pixel last, where the other axis is at minor + k * step (16.16,
    // half a pixel back so that the integer part is the first of the two pixels lit).
    struct Stroke
    {
        quint32 colour = 0; // premultiplied
        bool steep = false; // steps along y
        int first = 0;
        int last = 0;
        int weightFirst = 64; // of 64: how much of the first and the last pixel it spans
        int weightLast = 64;
        int minor = 0;
        int step = 0;
        int rowMin = 0; // the rows it can touch
        int rowMax = 0;
    };

    static void drawSteep(const Stroke &s, const Band &band, bool wide);
    static void drawFlat(const Stroke &s, const Band &band, bool wide);

    QRect m_clip;
    std::vector<Stroke> m_strokes;
};
