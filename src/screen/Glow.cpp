/*
 * Paints text twice: first a blurred copy in the glow colour by way of an off-screen image, then
 * the sharp text on top at the baseline.
 */
#include "screen/Glow.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "core/ImageBlur.h"

void drawGlowText(QPainter &painter, QPointF baseline, const QFont &font, const QString &text,
    const QColor &textColor, const QColor &glowColor, QPointF glowOffset, double blurRadius)
{
    const QFontMetricsF metrics(font);
    const double sigma = blurRadiusToSigma(blurRadius);
    // Three sigmas and two pixels on each side keep the blur from being cut off: sigma 4 gives 12
    // + 2 = 14.
    const int margin = int(std::ceil(sigma * 3.0)) + 2;
    const QRectF textBox = metrics.boundingRect(text);
    QImage glow(QSize(int(std::ceil(textBox.width())) + 2 * margin,
                    int(std::ceil(textBox.height())) + 2 * margin),
        QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(glowColor);
        // Shifts the box, which is measured from the baseline, to start at (margin, margin).
        p.drawText(QPointF(margin - textBox.left(), margin - textBox.top()), text);
    }
    blurImage(glow, sigma);
    painter.drawImage(
        baseline + glowOffset + QPointF(textBox.left() - margin, textBox.top() - margin), glow);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(baseline, text);
}
