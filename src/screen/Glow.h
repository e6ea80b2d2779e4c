#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;

// Soft glows under text, drawn once into cached pictures (never per frame).

// Draws text at the baseline origin with a shadow of the colour, offset and blur radius
// beneath it.
void drawGlowText(QPainter &painter, QPointF baseline, const QFont &font, const QString &text,
    const QColor &textColor, const QColor &glowColor, QPointF glowOffset, double blurRadius);
