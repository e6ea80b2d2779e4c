#include "screen/FocusBorderPainters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QConicalGradient>
#include <QPainter>

#include "colors/NamedColors.h"

const std::array<QColor, 21> rainbowSweepColors = {
    QColor(0x88, 0x0E, 0x4F),
    QColor(0xD8, 0x1B, 0x60),
    QColor(0xE9, 0x1E, 0x63),
    QColor(0xF4, 0x43, 0x36),
    QColor(0xFF, 0x57, 0x22),
    QColor(0xFF, 0x98, 0x00),
    QColor(0xFF, 0xCC, 0x80),
    QColor(0xFF, 0xC1, 0x07),
    QColor(0xFF, 0xEB, 0x3B),
    QColor(0xCD, 0xDC, 0x39),
    QColor(0x8B, 0xC3, 0x4A),
    QColor(0x4C, 0xAF, 0x50),
    QColor(0x00, 0x96, 0x88),
    QColor(0x00, 0xBC, 0xD4),
    QColor(0x03, 0xA9, 0xF4),
    QColor(0x21, 0x96, 0xF3),
    QColor(0x19, 0x76, 0xD2),
    QColor(0x3F, 0x51, 0xB5),
    QColor(0x67, 0x3A, 0xB7),
    QColor(0x4A, 0x14, 0x8C),
    QColor(0x9C, 0x27, 0xB0),
};

namespace {

QPen strokePen(const QBrush &brush, double thickness)
{
    QPen pen(brush, thickness);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void strokeRect(QPainter &painter, const QPen &pen, const QSizeF &size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(QPointF(0, 0), size));
    painter.restore();
}

void strokeRoundedRect(QPainter &painter, const QPen &pen, const QSizeF &size, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.restore();
}

// Entry i of the rainbow, wrapping; none when the list is empty.
std::optional<QColor> rainbowEntry(long long i)
{
    const std::vector<NamedColor> &rainbow = rainbowColors();
    if (rainbow.empty()) {
        return std::nullopt;
    }
    const long long n = static_cast<long long>(rainbow.size());
    const NamedColor &entry = rainbow[size_t(((i % n) + n) % n)];
    const quint32 value = quint32(entry.value);
    return QColor::fromRgba(value);
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

template <typename T> const T *sameKind(const BorderPainter &old)
{
    return dynamic_cast<const T *>(&old);
}

} // namespace

void paintMarchingAntsBorder(
    QPainter &painter, const QPen &pen, const QSizeF &size, double phase, double dashLength)
{
    const double w = size.width();
    const double h = size.height();
    const double d = dashLength;
    const double period = d + 4.0;
    double offset = std::fmod(phase * period, period);
    if (offset < 0) {
        offset += period;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    for (double x = offset; x < w; x += period) {
        painter.drawLine(QPointF(x, 0), QPointF(x + d, 0));
    }
    for (double y = offset; y < h - 4.0; y += period) {
        painter.drawLine(QPointF(w, y), QPointF(w, y + d));
    }
    for (double x = w - offset; x > 4.0; x -= period) {
        painter.drawLine(QPointF(x - d, h), QPointF(x, h));
    }
    for (double y = h - offset; y > d; y -= period) {
        painter.drawLine(QPointF(0, y), QPointF(0, y - d));
    }
    painter.restore();
}

void RainbowBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The toolkit's conical gradient runs counter-clockwise on screen; the sweep runs
    // clockwise from three o'clock, so the stops are reversed and the turn negated.
    const QRectF rect(QPointF(0, 0), size);
    QConicalGradient sweep(rect.center(), -(m_phase / 100.0) * 360.0);
    const int count = int(rainbowSweepColors.size());
    for (int i = 0; i < count; ++i) {
        sweep.setColorAt(1.0 - double(i) / (count - 1), rainbowSweepColors[size_t(i)]);
    }
    strokeRect(painter, strokePen(QBrush(sweep), m_thickness), size);
}

bool RainbowBorderPainter::shouldRepaint(const BorderPainter &old) const
{
    const auto *previous = sameKind<RainbowBorderPainter>(old);
    return !previous || previous->m_phase != m_phase || previous->m_thickness != m_thickness;
}

void RainbowThrobBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const std::vector<NamedColor> &rainbow = rainbowColors();
    if (rainbow.empty()) {
        return;
    }
    const long long n = static_cast<long long>(rainbow.size());
    const auto a = static_cast<long long>(std::floor(m_phase / 100.0 * double(n)));
    const std::optional<QColor> colour = rainbowEntry(a - 1);
    strokeRect(painter, strokePen(*colour, m_thickness), size);
}

bool RainbowThrobBorderPainter::shouldRepaint(const BorderPainter &old) const
{
    const auto *previous = sameKind<RainbowThrobBorderPainter>(old);
    return !previous || previous->m_phase != m_phase || previous->m_thickness != m_thickness;
}

void MarchingAntsBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    paintMarchingAntsBorder(painter, strokePen(m_colour, m_thickness), size, m_phase, m_dashLength);
}

bool MarchingAntsBorderPainter::shouldRepaint(const BorderPainter &old) const
{
    const auto *previous = sameKind<MarchingAntsBorderPainter>(old);
    return !previous || previous->m_phase != m_phase || previous->m_dashLength != m_dashLength
        || previous->m_thickness != m_thickness || previous->m_colour != m_colour;
}

void RainbowAntsBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const std::vector<NamedColor> &rainbow = rainbowColors();
    if (rainbow.empty()) {
        return;
    }
    const double n = double(rainbow.size());
    const std::optional<QColor> colour
        = rainbowEntry(static_cast<long long>(std::floor(m_phase / 10.0 * n)));
    paintMarchingAntsBorder(painter, strokePen(*colour, m_thickness), size, m_phase, m_dashLength);
}

bool RainbowAntsBorderPainter::shouldRepaint(const BorderPainter &old) const
{
    const auto *previous = sameKind<RainbowAntsBorderPainter>(old);
    return !previous || previous->m_phase != m_phase || previous->m_thickness != m_thickness;
}

QColor ThrobBorderPainter::strokeColour() const
{
    const double t = std::clamp(m_value, 0.0, 1.0);
    const QColor to(0, 0, 0, 0);
    return QColor(qRound(lerp(m_colour.red(), to.red(), t)),
        qRound(lerp(m_colour.green(), to.green(), t)), qRound(lerp(m_colour.blue(), to.blue(), t)),
        qRound(lerp(m_colour.alpha(), to.alpha(), t)));
}

void ThrobBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const QColor colour = strokeColour();
    if (colour.alpha() == 0) {
        return;
    }
    strokeRoundedRect(
        painter, strokePen(colour, m_thickness), size, m_square ? 2.0 : m_cornerRadius);
}

bool ThrobBorderPainter::shouldRepaint(const BorderPainter &old) const
{
    const auto *previous = sameKind<ThrobBorderPainter>(old);
    return !previous || previous->m_value != m_value || previous->m_colour != m_colour
        || previous->m_secondColour != m_secondColour || previous->m_square != m_square
        || previous->m_thickness != m_thickness;
}

void SolidBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    if (m_colour.alpha() == 0) {
        return;
    }
    strokeRoundedRect(painter, strokePen(m_colour, m_thickness), size, 1.0);
}

bool SolidBorderPainter::shouldRepaint(const BorderPainter &old) const
{
    const auto *previous = sameKind<SolidBorderPainter>(old);
    return !previous || previous->m_colour != m_colour || previous->m_thickness != m_thickness;
}

std::unique_ptr<BorderPainter> borderPainterForStyle(
    BorderStyleType style, double value, const QColor &colour, double thickness)
{
    const double phase = value * 100.0;
    switch (style) {
    case BorderStyleType::marchingants:
        return std::make_unique<MarchingAntsBorderPainter>(thickness, phase, colour, 4.0, 4.0);
    case BorderStyleType::rainbow:
        return std::make_unique<RainbowBorderPainter>(phase, thickness);
    case BorderStyleType::rainbowants:
        return std::make_unique<RainbowAntsBorderPainter>(thickness, phase, 4.0, 4.0);
    case BorderStyleType::rainbowthrob:
        return std::make_unique<RainbowThrobBorderPainter>(phase, thickness);
    case BorderStyleType::solid:
        return std::make_unique<SolidBorderPainter>(colour, thickness);
    case BorderStyleType::throb:
        return std::make_unique<ThrobBorderPainter>(
            value, colour, QColor(Qt::transparent), thickness, false, 16.0);
    case BorderStyleType::throbsquare:
        return std::make_unique<ThrobBorderPainter>(
            value, colour, QColor(Qt::transparent), thickness, true, 16.0);
    case BorderStyleType::none:
        break;
    }
    return std::make_unique<SolidBorderPainter>(QColor(Qt::transparent), thickness);
}

int borderPicturesPerPeriod(BorderStyleType style, const QSizeF &size)
{
    const int rainbowSteps = int(rainbowColors().size());
    // The ants run 100 times their pattern (dash and gap, 8 pixels) round in a period.
    constexpr int antPixels = 100 * 8;
    switch (style) {
    case BorderStyleType::rainbow: {
        // The sweep turns once: its far corners travel the circle through them.
        const double corner = std::hypot(size.width(), size.height()) / 2.0;
        return std::max(1, int(std::ceil(2.0 * std::numbers::pi * corner)));
    }
    case BorderStyleType::rainbowthrob:
        return std::max(1, rainbowSteps);
    case BorderStyleType::marchingants:
        return antPixels;
    case BorderStyleType::rainbowants:
        return std::max(antPixels, 10 * rainbowSteps);
    case BorderStyleType::throb:
    case BorderStyleType::throbsquare:
        return 255; // the alpha levels of one fade
    case BorderStyleType::solid:
    case BorderStyleType::none:
        break;
    }
    return 0;
}
