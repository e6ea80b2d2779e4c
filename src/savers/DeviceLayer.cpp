/*
 * Reads the painter's transform, opacity and blend mode without changing them, and hands back its
 * device's ratio only if all pass.
 */
#include "savers/DeviceLayer.h"

#include <cmath>

#include <QPaintDevice>
#include <QPainter>

std::optional<qreal> pixelForPixelRatio(const QPainter &painter)
{
    const QTransform world = painter.worldTransform();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // At ratio 1.5 a shift of 2 points is 3 pixels and passes; 1 point is 1.5 and fails.
    auto whole = [ratio](qreal v) { return std::abs(v * ratio - std::round(v * ratio)) < 1e-9; };
    // Transform types are ordered, so this also refuses scaling and rotation.
    if (world.type() > QTransform::TxTranslate || !whole(world.dx()) || !whole(world.dy())
        || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return std::nullopt;
    }
    return ratio;
}
