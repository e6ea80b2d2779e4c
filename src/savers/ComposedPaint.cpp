/*
 * Hands a saver's compose function the painter's own image where its pixels can be addressed
 * directly, and a scratch picture otherwise. The target is looked up once per paint, but the
 * choice is made for each rectangle, so one paint may use both ways.
 */
#include "savers/ComposedPaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

std::optional<ComposeTarget> composeTarget(const QPainter &painter)
{
    QPaintDevice *device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) {
        return std::nullopt;
    }
    auto *image = static_cast<QImage *>(device);
    const QTransform transform = painter.deviceTransform();
    const bool pixels = image->format() == QImage::Format_RGB32
        || image->format() == QImage::Format_ARGB32_Premultiplied
        || image->format() == QImage::Format_ARGB32;
    // Scaling, rotation or a fractional offset such as 10.5 leaves no one-to-one match between
    // area and image pixels.
    if (!pixels || transform.type() > QTransform::TxTranslate
        || transform.dx() != std::floor(transform.dx())
        || transform.dy() != std::floor(transform.dy())) {
        return std::nullopt;
    }
    return ComposeTarget { image,
        QPoint(static_cast<int>(transform.dx()), static_cast<int>(transform.dy())) };
}

void paintComposedRects(QPainter &painter, QSizeF size, QImage &scratch, const ComposeRect &compose)
{
    const QRect area = QRectF(QPointF(0, 0), size).toAlignedRect();
    const QRegion region = painter.hasClipping() ? painter.clipRegion() & area : QRegion(area);
    const std::optional<ComposeTarget> target = composeTarget(painter);
    // The rectangles of a region do not overlap, and each is written whole.
    bool drawn = false;
    for (const QRect &rect : region) {
        const QPoint at = target ? rect.topLeft() + target->at : QPoint();
        // Direct writes bypass the painter's clipping, so a rectangle partly outside the image
        // takes the scratch route.
        if (target && target->image->rect().contains(QRect(at, rect.size()))) {
            compose(rect, *target->image, at);
            continue;
        }
        // Grows in either direction but never shrinks: a 100 x 20 scratch and a 40 x 50 rectangle
        // give 100 x 50, which later rectangles reuse.
        if (scratch.width() < rect.width() || scratch.height() < rect.height()) {
            scratch = QImage(rect.size().expandedTo(scratch.size()), QImage::Format_RGB32);
        }
        compose(rect, scratch, QPoint(0, 0));
        if (!drawn) {
            painter.save();
            // Source mode at full opacity replaces what lies beneath, as a direct write does. The
            // state is saved once, at the first scratch rectangle.
            painter.setOpacity(1.0);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            drawn = true;
        }
        painter.drawImage(QRectF(rect), scratch, QRectF(QPointF(0, 0), QSizeF(rect.size())));
    }
    if (drawn) {
        painter.restore();
    }
}

void fillOpaqueBlack(uchar *first, qsizetype bytesPerLine, int rows, int width)
{
    if (rows <= 0 || width <= 0) {
        return;
    }
    std::fill_n(reinterpret_cast<QRgb *>(first), width, qRgb(0, 0, 0));
    for (int row = 1; row < rows; ++row) {
        std::memcpy(first + bytesPerLine * row, first, static_cast<size_t>(width) * sizeof(QRgb));
    }
}

void fillOpaqueBlack(QImage &image, const QRect &rect)
{
    // Four bytes a pixel: a left edge of 10 starts 40 bytes into the row. The rectangle must lie
    // within the image, as nothing here clips it.
    fillOpaqueBlack(image.scanLine(rect.top()) + 4 * rect.left(), image.bytesPerLine(),
        rect.height(), rect.width());
}
