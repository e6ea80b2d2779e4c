#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QSizeF>

class QPainter;

// The picture a painter draws into, when a saver may write its pixels there itself: 32-bit
// pixels (the window's backing store, a frame of a test), reached at whole pixels. `at` is
// where the area's (0, 0) lies in it.
struct ComposeTarget
{
    QImage *image = nullptr;
    QPoint at;
};
std::optional<ComposeTarget> composeTarget(const QPainter &painter);

// Writes every pixel of `rect` (in the area's coordinates) opaque into `image`, with the
// rectangle's top-left corner at `at`; pixels outside it stay as they are.
using ComposeRect = std::function<void(const QRect &rect, QImage &image, QPoint at)>;

// Paints a saver that covers every pixel it reaches, a rectangle of what is repainted (the
// painter's clip within the area) at a time. Each is written straight into the painter's
// picture where composeTarget finds one, so nothing is blended and no black lies beneath;
// elsewhere (a scaled preview) into `scratch`, which is then drawn.
void paintComposedRects(
    QPainter &painter, QSizeF size, QImage &scratch, const ComposeRect &compose);

// Draws `picture` (source over, at `opacity`) with its top-left corner at `at`, in each
// rectangle of `region` (both in the painter's coordinates) alone. Through a clip of many
// rectangles (a saver's repaint tiles), the raster engine would intersect every rectangle
// set as a clip with all the others: where composeTarget finds the painter's pixels, a
// picture at full opacity is blended (or, opaque, copied) straight into them instead.
void paintPictureInRects(
    QPainter &painter, const QRegion &region, QPoint at, const QImage &picture, qreal opacity);

// Lays `count` premultiplied pixels over as many 32-bit pixels, source over, to the same
// values as the raster engine.
void blendPremultipliedRow(QRgb *to, const QRgb *from, int count);

// Makes each rectangle of `region` (in the painter's coordinates) opaque black, for the same
// reason: straight into the painter's pixels where composeTarget finds them.
void fillBlackInRects(QPainter &painter, const QRegion &region);

// Makes `rows` rows of `width` pixels, from `first` on, `bytesPerLine` apart, opaque black:
// the first one pixel by pixel, the others copied from it, which the C library does with the
// widest stores the processor has.
void fillOpaqueBlack(uchar *first, qsizetype bytesPerLine, int rows, int width);
