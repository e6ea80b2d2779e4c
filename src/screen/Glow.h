#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;

// Soft shadows and glows, drawn once into cached pictures (never per frame).

// Blurs an ARGB32 premultiplied image in place, close to a Gaussian blur of the given
// sigma (three box blurs each way).
void blurSoftly(QImage &image, double sigma);
// The sigma of a shadow's blur radius, as the toolkits that speak of blur radii use.
double blurSigma(double blurRadius);

// Draws text at the baseline origin with a shadow of the colour, offset and blur radius
// beneath it.
void drawGlowText(QPainter &painter, QPointF baseline, const QFont &font, const QString &text,
                  const QColor &textColor, const QColor &glowColor, QPointF glowOffset, double blurRadius);
