#include "screen/FocusBorderPainters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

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

namespace {

// The ring of the rainbow sweep for one size and stroke width, measured once: which pixels
// the stroke covers and how much, and where on the sweep each lies as seen from the centre.
// A picture then only looks its colour up at the turn of the moment. (The toolkit's
// conical gradient works out every pixel's direction again for every picture, and spreads
// the work over its threads, waking them at every frame of a frame that never rests.)
class SweepRing
{
public:
    static constexpr int steps = 1024; // places on the sweep, a power of 2

    bool fits(const QSizeF &size, double thickness) const
    {
        return size == m_size && thickness == m_thickness;
    }

    void measure(const QSizeF &size, double thickness)
    {
        m_size = size;
        m_thickness = thickness;
        m_margin = int(std::ceil(thickness / 2.0)) + 2;
        const QSize extent = (size + QSizeF(2 * m_margin, 2 * m_margin)).toSize();
        QImage coverage(extent, QImage::Format_ARGB32_Premultiplied);
        coverage.fill(Qt::transparent);
        {
            QPainter stroke(&coverage);
            stroke.translate(m_margin, m_margin);
            strokeRect(stroke, strokePen(QBrush(Qt::white), thickness), size);
        }
        m_picture = QImage(extent, QImage::Format_ARGB32_Premultiplied);
        m_picture.fill(Qt::transparent);
        m_colouredPhase = -1.0;
        m_pixels.clear();
        const QPointF centre = QRectF(QPointF(0, 0), size).center();
        for (int y = 0; y < extent.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(coverage.constScanLine(y));
            for (int x = 0; x < extent.width(); ++x) {
                const int alpha = qAlpha(row[x]);
                if (alpha == 0) {
                    continue;
                }
                // Counter-clockwise on screen from three o'clock, as the toolkit measures.
                const double dx = x + 0.5 - m_margin - centre.x();
                const double dy = y + 0.5 - m_margin - centre.y();
                double turn = std::atan2(-dy, dx) / (2.0 * std::numbers::pi);
                turn -= std::floor(turn);
                m_pixels.push_back(
                    { y * extent.width() + x, int(turn * steps * fraction), quint8(alpha) });
            }
        }
    }

    // The ring at the phase (0 to 100: one turn), at the painter's origin; coloured once a
    // phase, however many pieces of it are drawn.
    void paint(QPainter &painter, double phase, const std::array<QRgb, steps> &colours)
    {
        if (phase != m_colouredPhase) {
            colour(phase, colours);
        }
        painter.drawImage(QPointF(-m_margin, -m_margin), m_picture);
    }

private:
    void colour(double phase, const std::array<QRgb, steps> &colours)
    {
        m_colouredPhase = phase;
        auto *bits = reinterpret_cast<QRgb *>(m_picture.bits());
        const int turned = int(std::lround(phase / 100.0 * steps * fraction));
        for (const Pixel &pixel : m_pixels) {
            // The place on the sweep turned on by the phase, wrapped (steps is a power of 2).
            const int place = ((pixel.place + turned) & (steps * fraction - 1)) / fraction;
            const QRgb colour = colours[size_t(place)];
            const uint a = pixel.coverage;
            bits[pixel.offset] = a == 255 ? colour
                                          : qRgba(qRed(colour) * a / 255, qGreen(colour) * a / 255,
                                              qBlue(colour) * a / 255, int(a));
        }
    }

    static constexpr int fraction = 64; // a place on the sweep in 64ths

    struct Pixel
    {
        int offset;
        int place; // where on the sweep, in fractions of a place
        quint8 coverage;
    };
    QSizeF m_size;
    double m_thickness = -1.0;
    double m_colouredPhase = -1.0;
    int m_margin = 0;
    QImage m_picture;
    std::vector<Pixel> m_pixels;
};

// The sweep's colours along one turn, as the toolkit's conical gradient spreads the stops:
// rainbowSweepColors from the end of the turn back to its start.
const std::array<QRgb, SweepRing::steps> &sweepColours()
{
    static const std::array<QRgb, SweepRing::steps> table = [] {
        std::array<QRgb, SweepRing::steps> colours {};
        const int last = int(rainbowSweepColors.size()) - 1;
        for (int i = 0; i < SweepRing::steps; ++i) {
            // Stop k stands at 1 - k / last of the turn.
            const double at = (1.0 - (i + 0.5) / SweepRing::steps) * last;
            const int k = std::clamp(int(std::floor(at)), 0, last - 1);
            const double f = at - k;
            const QColor &a = rainbowSweepColors[size_t(k)];
            const QColor &b = rainbowSweepColors[size_t(k + 1)];
            colours[size_t(i)] = qRgb(int(std::lround(a.red() + (b.red() - a.red()) * f)),
                int(std::lround(a.green() + (b.green() - a.green()) * f)),
                int(std::lround(a.blue() + (b.blue() - a.blue()) * f)));
        }
        return colours;
    }();
    return table;
}

} // namespace

void RainbowBorderPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The sweep runs clockwise from three o'clock and turns clockwise with the phase (the
    // toolkit's conical gradient, which runs the other way, with its stops reversed and its
    // angle negated). The ring of the border on screen is measured once for its size.
    static SweepRing ring;
    if (!ring.fits(size, m_thickness)) {
        ring.measure(size, m_thickness);
    }
    ring.paint(painter, m_phase, sweepColours());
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
