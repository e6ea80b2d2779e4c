#pragma once

#include <QImage>

// A Gaussian blur on the software raster, close enough to the real thing for the eye: three
// box blurs in each direction. Pixels beyond the edges repeat the edge pixels. The image is
// converted to premultiplied ARGB (RGB32 stays RGB32) and blurred in place; a sigma below
// half a pixel leaves it as it is.
void blurImage(QImage &image, qreal sigma);

// How far the blur of sigma reaches: a pixel's blurred value depends on the pixels up to
// this far from it on each side (and only on them).
int blurReach(qreal sigma);

// Writes into target, within rect, what blurImage would make of the whole of source there,
// pixel for pixel, reading source only within rect and blurReach(sigma) around it. target
// has source's size and premultiplied ARGB format; outside rect it is left as it is.
void blurImageRect(const QImage &source, QImage &target, QRect rect, qreal sigma);

// The sigma of a shadow's blur radius, as the toolkits that speak of blur radii use it.
constexpr qreal blurRadiusToSigma(qreal blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
}
