#pragma once

#include <functional>
#include <optional>

#include <QImage>
#include <QPoint>
#include <QRect>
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

// Makes `rows` rows of `width` pixels, from `first` on, `bytesPerLine` apart, opaque black:
// the first one pixel by pixel, the others copied from it, which the C library does with the
// widest stores the processor has.
void fillOpaqueBlack(uchar *first, qsizetype bytesPerLine, int rows, int width);
// The same for `rect` of a 32-bit picture, in the picture's own pixels.
void fillOpaqueBlack(QImage &image, const QRect &rect);
