#pragma once

#include <optional>

#include <QtGlobal>

class QPainter;

// The pixel ratio of painter's device when a picture drawn beforehand in the device's own
// pixels, and drawn with painter at a whole point, lands pixel for pixel where painting
// it directly would: the painter only shifts by whole device pixels, at full opacity,
// blending over. Otherwise nothing: then the caller paints directly.
std::optional<qreal> pixelForPixelRatio(const QPainter &painter);
