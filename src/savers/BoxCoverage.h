#pragma once

#include <vector>

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QRgb>
#include <QtGlobal>

// One antialiased shape made of axis-aligned boxes at fractional positions (some with round
// ends) and discs, blended into 32-bit pixels (RGB32 or premultiplied ARGB32) as the raster
// painter fills an outline: a pixel's coverage by a box is its horizontal coverage times its
// vertical one, by a disc the area of the pixel inside it, then source over once.
//
// The parts of one shape combine by the larger coverage in each pixel, so that where two of
// them meet or overlap an edge pixel is blended once and no seam or darker edge shows. A box
// and its round end are one part: their coverages add, as they do not overlap.
//
// The mask spans one rectangle of pixels (a part of what is repainted), and a pixel's
// coverage depends only on the parts, never on that rectangle: a picture drawn a rectangle
// at a time has the pixels of the picture drawn whole.
class BoxCoverage
{
public:
    // The sides of a box that end in a half disc, of half the box's breadth across that side,
    // centred on it and lying outside the box.
    enum RoundEnd : int {
        NoRoundEnd = 0,
        RoundLeft = 1,
        RoundRight = 2,
        RoundTop = 4,
        RoundBottom = 8,
    };

    // No coverage over the device pixels of `area`; the mask keeps its memory.
    void reset(QRect area);
    QRect area() const { return m_area; }

    void addBox(const QRectF &box, int roundEnds = NoRoundEnd);
    void addDisc(QPointF centre, qreal radius);
    // Two boxes of the shape that overlap, already added: the pixels their common part reaches
    // take the area of their union, which the larger coverage alone leaves short where the
    // edges of both cross a pixel (the inside corner of a turn).
    void addOverlap(const QRectF &a, const QRectF &b);

    // Source over of `colour` (premultiplied) by the coverage, in every pixel of the area:
    // bits is the device pixel (0, 0), bytesPerLine the step from one row to the next.
    void blend(uchar *bits, qsizetype bytesPerLine, QRgb colour) const;

private:
    // Keeps the larger of the pixel's coverage and `c` (0 to 1), in a pixel of the area.
    void raise(int x, int y, qreal c);
    // Raises the pixels `within` reaches by the area of the disc in each pixel's part within,
    // plus the box's share of the pixel, when one is given.
    void addDiscCells(QPointF centre, qreal radius, const QRectF &within, const QRectF *box);

    QRect m_area;
    std::vector<quint8> m_coverage;
    // Scratch for the discs: the pixels' edges across, their integrals, the areas at corners.
    std::vector<qreal> m_xs;
    std::vector<qreal> m_hx;
    std::vector<qreal> m_corners;
};
