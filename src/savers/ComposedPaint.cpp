#include "savers/ComposedPaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include "savers/PixelBlend.h"
#include "screen/PaintByRects.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#define JUKEBOX_COMPOSE_X86 1
#endif

void blendPremultipliedRow(QRgb *to, const QRgb *from, int count)
{
    int x = 0;
#if defined(JUKEBOX_COMPOSE_X86)
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(0x80);
    // The alpha of each pixel into every lane of its channels.
    const auto inverseAlphas = [&](__m128i pixels16) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xff), 0xff);
        return _mm_sub_epi16(all, alpha);
    };
    const auto kept = [&](__m128i dest16, __m128i inverse) {
        __m128i t = _mm_mullo_epi16(dest16, inverse);
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
        return _mm_srli_epi16(t, 8);
    };
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xff000000u));
    for (; x + 4 <= count; x += 4) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
        auto *at = reinterpret_cast<__m128i *>(to + x);
        // Four clear pixels leave theirs as they are, four opaque ones replace them: a
        // saver's kept picture is mostly the one, a cover the other.
        const __m128i alpha = _mm_and_si128(source, alphas);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) {
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphas)) == 0xffff) {
            _mm_storeu_si128(at, source);
            continue;
        }
        const __m128i lowSource = _mm_unpacklo_epi8(source, zero);
        const __m128i highSource = _mm_unpackhi_epi8(source, zero);
        const __m128i dest = _mm_loadu_si128(at);
        const __m128i low = kept(_mm_unpacklo_epi8(dest, zero), inverseAlphas(lowSource));
        const __m128i high = kept(_mm_unpackhi_epi8(dest, zero), inverseAlphas(highSource));
        _mm_storeu_si128(at, _mm_add_epi8(source, _mm_packus_epi16(low, high)));
    }
#endif
    for (; x < count; ++x) {
        if (from[x] >= 0xff000000u) {
            to[x] = from[x];
        } else if (from[x] != 0) {
            to[x] = sourceOver(to[x], from[x]);
        }
    }
}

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
        if (target && target->image->rect().contains(QRect(at, rect.size()))) {
            compose(rect, *target->image, at);
            continue;
        }
        if (scratch.width() < rect.width() || scratch.height() < rect.height()) {
            scratch = QImage(rect.size().expandedTo(scratch.size()), QImage::Format_RGB32);
        }
        compose(rect, scratch, QPoint(0, 0));
        if (!drawn) {
            painter.save();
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

void paintPictureInRects(
    QPainter &painter, const QRegion &region, QPoint at, const QImage &picture, qreal opacity)
{
    if (picture.isNull() || region.isEmpty()) {
        return;
    }
    const std::optional<ComposeTarget> target = composeTarget(painter);
    const bool opaque = picture.format() == QImage::Format_RGB32;
    const bool direct = target && region.rectCount() > 1 && opacity == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && picture.devicePixelRatio() == 1.0
        && (opaque || picture.format() == QImage::Format_ARGB32_Premultiplied)
        && target->image->format() != QImage::Format_ARGB32;
    if (!direct) {
        paintByRects(painter, region, [&] {
            painter.save();
            painter.setOpacity(opacity);
            painter.drawImage(at, picture);
            painter.restore();
        });
        return;
    }
    // Hundreds of small rectangles a frame: each through the painter costs more in its calls
    // than in its pixels.
    QImage &image = *target->image;
    const QRect bounds = image.rect();
    const QRect drawn(at, picture.size());
    for (const QRect &rect : region) {
        const QRect there = (rect & drawn).translated(target->at) & bounds;
        const QPoint from = there.topLeft() - target->at - at;
        for (int row = 0; row < there.height(); ++row) {
            auto *to = reinterpret_cast<QRgb *>(image.scanLine(there.top() + row)) + there.left();
            const auto *source
                = reinterpret_cast<const QRgb *>(picture.constScanLine(from.y() + row)) + from.x();
            if (opaque) {
                std::memcpy(to, source, sizeof(QRgb) * static_cast<size_t>(there.width()));
            } else {
                blendPremultipliedRow(to, source, there.width());
            }
        }
    }
}

void fillBlackInRects(QPainter &painter, const QRegion &region)
{
    const std::optional<ComposeTarget> target = composeTarget(painter);
    if (!target || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        paintByRects(painter, region, [&] { painter.fillRect(region.boundingRect(), Qt::black); });
        return;
    }
    QImage &image = *target->image;
    for (const QRect &rect : region) {
        const QRect there = rect.translated(target->at) & image.rect();
        if (!there.isEmpty()) {
            fillOpaqueBlack(image.scanLine(there.top()) + 4 * there.left(), image.bytesPerLine(),
                there.height(), there.width());
        }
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
