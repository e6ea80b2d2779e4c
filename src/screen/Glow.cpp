#include "screen/Glow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>

namespace {

// One running-sum box blur of radius r along lines of the four channels.
void boxBlurLine(const quint32 *in, quint32 *out, int count, int stride, int r)
{
    if (r <= 0) {
        for (int i = 0; i < count; ++i) {
            out[i * stride] = in[i * stride];
        }
        return;
    }
    const int window = 2 * r + 1;
    int sum[4] = { 0, 0, 0, 0 };
    auto add = [&](quint32 p, int sign) {
        sum[0] += sign * int(p & 0xFF);
        sum[1] += sign * int((p >> 8) & 0xFF);
        sum[2] += sign * int((p >> 16) & 0xFF);
        sum[3] += sign * int((p >> 24) & 0xFF);
    };
    auto at = [&](int i) { return (i < 0 || i >= count) ? 0u : in[i * stride]; };
    for (int i = -r; i <= r; ++i) {
        add(at(i), 1);
    }
    for (int i = 0; i < count; ++i) {
        out[i * stride] = quint32(sum[0] / window) | (quint32(sum[1] / window) << 8)
            | (quint32(sum[2] / window) << 16) | (quint32(sum[3] / window) << 24);
        add(at(i + r + 1), 1);
        add(at(i - r), -1);
    }
}

}  // namespace

double blurSigma(double blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
}

void blurSoftly(QImage &image, double sigma)
{
    if (sigma <= 0.0 || image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Box widths whose three passes match the Gaussian's variance.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int radius = std::max(0, int(std::lround((ideal - 1.0) / 2.0)));
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto *bits = reinterpret_cast<quint32 *>(image.bits());
    std::vector<quint32> line(size_t(std::max(w, h)));
    std::vector<quint32> temp(size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            quint32 *row = bits + y * stride;
            std::copy(row, row + w, line.begin());
            boxBlurLine(line.data(), row, w, 1, radius);
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                temp[size_t(y)] = bits[y * stride + x];
            }
            boxBlurLine(temp.data(), line.data(), h, 1, radius);
            for (int y = 0; y < h; ++y) {
                bits[y * stride + x] = line[size_t(y)];
            }
        }
    }
}

void drawGlowText(QPainter &painter, QPointF baseline, const QFont &font, const QString &text,
                  const QColor &textColor, const QColor &glowColor, QPointF glowOffset, double blurRadius)
{
    const QFontMetricsF metrics(font);
    const double sigma = blurSigma(blurRadius);
    const int margin = int(std::ceil(sigma * 3.0)) + 2;
    const QRectF textBox = metrics.boundingRect(text);
    QImage glow(QSize(int(std::ceil(textBox.width())) + 2 * margin, int(std::ceil(textBox.height())) + 2 * margin),
                QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        QPainter p(&glow);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(glowColor);
        p.drawText(QPointF(margin - textBox.left(), margin - textBox.top()), text);
    }
    blurSoftly(glow, sigma);
    painter.drawImage(baseline + glowOffset + QPointF(textBox.left() - margin, textBox.top() - margin), glow);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(baseline, text);
}
