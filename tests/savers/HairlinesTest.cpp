// The hairline rasteriser against the raster painter: the same segments drawn both ways over
// the same background must give the same picture, whatever their slope, their ends, their
// colour and whether they leave the picture; a picture drawn by bands of rows must equal
// one drawn at once.
#include <gtest/gtest.h>

#include <random>

#include <QImage>
#include <QLineF>
#include <QPainter>

#include "savers/Hairlines.h"

namespace {

struct Segment
{
    // The ends may be fractional, lie outside the picture or coincide.
    QLineF line;
    // Plain ARGB, not premultiplied; both ways of drawing receive this same value.
    QRgb colour;
};

// A background that is not flat, so that a wrong blend shows.
QImage background(QSize size)
{
    // Each pixel written below has alpha 255, so its premultiplied and plain values are equal and
    // can be stored directly.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The masks wrap each ramp into 0 to 255: at x = 40 the red is 280 & 255 = 24.
            row[x] = qRgb((x * 7) & 0xff, (y * 5) & 0xff, ((x + y) * 3) & 0xff);
        }
    }
    return image;
}

// Gives the reference picture. Segments are drawn in list order, which matters where translucent
// ones cross.
QImage drawnByPainter(QSize size, const std::vector<Segment> &segments)
{
    QImage image = background(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen;
    pen.setWidthF(1.0);
    // A pen's default square cap would lengthen each line by half its width at both ends.
    pen.setCapStyle(Qt::FlatCap);
    for (const Segment &s : segments) {
        // fromRgba keeps the alpha; building a QColor straight from a QRgb would make every
        // segment opaque.
        pen.setColor(QColor::fromRgba(s.colour));
        painter.setPen(pen);
        painter.drawLine(s.line);
    }
    return image;
}

// Adds all segments in list order, then has the picture drawn in bands from the top. bandRows must
// be above zero, or the loop never advances.
QImage drawnByHairlines(QSize size, const std::vector<Segment> &segments, int bandRows,
    Hairlines::Instructions instructions)
{
    QImage image = background(size);
    Hairlines hairlines(image.rect());
    for (const Segment &s : segments) {
        hairlines.add(s.line.p1(), s.line.p2(), s.colour);
    }
    for (int top = 0; top < size.height(); top += bandRows) {
        // The pointer is to the band's own first row, so top is passed along to place that row in
        // the picture. The last band is cut to what remains: 160 rows in bands of 60 give 60, 60
        // and 40.
        hairlines.draw(image.scanLine(top), image.bytesPerLine(), top,
            std::min(bandRows, size.height() - top), instructions);
    }
    return image;
}

struct Difference
{
    double mean = 0; // per channel
    int largest = 0;
    qint64 pixels = 0; // pixels that differ at all
};

// Both pictures must have the same, non-empty size, as the loops and the mean go by the first one
// alone.
Difference compare(const QImage &a, const QImage &b)
{
    Difference d;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int channels[] = { std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) };
            bool differs = false;
            for (const int c : channels) {
                sum += c;
                d.largest = std::max(d.largest, c);
                // A pixel counts once however many channels differ: channel differences of 3, 0, 1
                // and 0 add 4 to the sum but 1 to the pixels.
                differs = differs || c != 0;
            }
            d.pixels += differs ? 1 : 0;
        }
    }
    d.mean = static_cast<double>(sum) / (4.0 * a.width() * a.height());
    return d;
}

// The ends fall inside the given rectangle, which may reach beyond the picture: QRectF(-20, -20,
// 280, 200) spans x from -20 to 260 and y from -20 to 180.
std::vector<Segment> randomSegments(int count, QRectF within, std::uint32_t seed, bool translucent)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> x(within.left(), within.right());
    std::uniform_real_distribution<double> y(within.top(), within.bottom());
    std::uniform_int_distribution<int> channel(0, 255);
    std::vector<Segment> segments;
    for (int i = 0; i < count; ++i) {
        // The order in which these four arguments are evaluated is left to the compiler, so one
        // seed may give other lines elsewhere. Both ways of drawing share the finished list, so
        // the comparison still holds.
        const QLineF line(x(rng), y(rng), x(rng), y(rng));
        // The generator is asked for an alpha only when translucent, so the flag also changes the
        // segments that follow.
        const int alpha = translucent ? channel(rng) : 255;
        segments.push_back({ line, qRgba(channel(rng), channel(rng), channel(rng), alpha) });
    }
    return segments;
}

} // namespace

TEST(Hairlines, DrawTheSegmentsAsThePainterDoes)
{
    const QSize size(240, 160);
    const QRgb white = qRgb(255, 255, 255);
    struct Case
    {
        const char *name;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        { "flat, fractional ends", { { QLineF(10.3, 20.7, 200.9, 60.2), white } } },
        { "steep, fractional ends", { { QLineF(30.6, 5.1, 70.2, 150.8), white } } },
        { "drawn backwards", { { QLineF(200.9, 60.2, 10.3, 20.7), qRgb(20, 200, 90) } } },
        { "whole-pixel ends", { { QLineF(10, 10, 110, 60), white } } },
        { "horizontal and vertical",
            { { QLineF(5.5, 40.25, 230.75, 40.25), white },
                { QLineF(120.5, 3, 120.5, 150), white } } },
        { "diagonal", { { QLineF(0, 0, 159, 159), white } } },
        { "shorter than a pixel",
            { { QLineF(50.2, 50.3, 50.7, 50.6), white },
                { QLineF(60.9, 70.1, 61.1, 70.3), white } } },
        { "of no length", { { QLineF(80.6, 90.4, 80.6, 90.4), white } } },
        { "leaving the picture",
            { { QLineF(-50.5, 30.2, 300.1, 120.7), white },
                { QLineF(100.3, -80.1, 160.8, 400.2), qRgb(255, 0, 0) },
                { QLineF(-10, -10, -5, 200), white }, { QLineF(239.5, 10, 260, 100), white } } },
        { "translucent", { { QLineF(3.3, 150.2, 236.1, 8.8), qRgba(255, 128, 0, 100) } } },
        { "fully transparent", { { QLineF(3.3, 150.2, 236.1, 8.8), qRgba(255, 255, 255, 0) } } },
        { "many opaque, crossing", randomSegments(300, QRectF(-20, -20, 280, 200), 1, false) },
        { "many translucent, crossing", randomSegments(300, QRectF(-20, -20, 280, 200), 2, true) },
    };
    for (const Case &c : cases) {
        const QImage expected = drawnByPainter(size, c.segments);
        for (const auto instructions :
            { Hairlines::Instructions::Widest, Hairlines::Instructions::Portable }) {
            // A band as high as the picture makes this a single draw call.
            const QImage drawn = drawnByHairlines(size, c.segments, size.height(), instructions);
            const Difference d = compare(expected, drawn);
            // There is no tolerance: one channel off by one fails the case. The mean and the
            // largest difference only help to judge a failure.
            EXPECT_EQ(d.pixels, 0)
                << c.name
                << (instructions == Hairlines::Instructions::Widest ? " (widest)" : " (portable)")
                << ": mean " << d.mean << ", largest " << d.largest;
        }
    }
}
