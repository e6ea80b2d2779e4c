#include "screen/VisualizerPainters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include "playback/AudioController.h"
#include "settings/Settings.h"

std::optional<double> visualizerGain = 1.5;

double visualizerGainValue() { return visualizerGain.value_or(1.0); }

namespace {

constexpr double barWidthShare = 0.5;
constexpr double ledWidthShare = 0.75;
constexpr double barsDivisor = 100.0;
constexpr double ledDivisor = 120.0;
constexpr double segmentGap = 3.0;
constexpr double capHeight = 4.0;
constexpr double glowSigma = 4.0;
// The glow is drawn as far as 2.5 sigma beyond its rectangle; past that the blurred
// colour adds less than one level of 255.
constexpr double glowReach = 2.5 * glowSigma;
constexpr QRgb glowAlpha = 0x80;

double volumePercent() { return masterVolume.value(); }

// A value's magnitude; values that are not numbers count as silence.
double magnitude(float value) { return std::isfinite(value) ? std::fabs(double(value)) : 0.0; }

double levelOf(float value, double height, double gain, double volume, double divisor)
{
    const double level = magnitude(value) * height * gain * volume / divisor;
    return std::isfinite(level) ? std::clamp(level, 0.0, height) : 0.0;
}

// The share of a Gaussian-blurred unit step between a and b that falls on x.
double blurredSpan(double x, double a, double b)
{
    const double k = 1.0 / (glowSigma * std::sqrt(2.0));
    return 0.5 * (std::erf((x - a) * k) - std::erf((x - b) * k));
}

// The glow of one segment: its rectangle, grown by one unit on every side, in the
// colour at half alpha, blurred with sigma 4. A Gaussian blur of a rectangle is the
// product of two blurred edges, so each picture is computed exactly, once per colour
// and size.
QImage makeGlow(QRgb colour, double width, double height, double dpr)
{
    const double outerWidth = width + 2 * glowReach;
    const double outerHeight = height + 2 * glowReach;
    const int pixelsAcross = std::max(1, int(std::ceil(outerWidth * dpr)));
    const int pixelsDown = std::max(1, int(std::ceil(outerHeight * dpr)));
    std::vector<double> across(pixelsAcross);
    std::vector<double> down(pixelsDown);
    for (int x = 0; x < pixelsAcross; ++x) {
        across[x] = blurredSpan((x + 0.5) / dpr, glowReach, glowReach + width);
    }
    for (int y = 0; y < pixelsDown; ++y) {
        down[y] = blurredSpan((y + 0.5) / dpr, glowReach, glowReach + height);
    }
    QImage image(pixelsAcross, pixelsDown, QImage::Format_ARGB32_Premultiplied);
    const double alpha = glowAlpha / 255.0;
    for (int y = 0; y < pixelsDown; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < pixelsAcross; ++x) {
            const double a = alpha * across[x] * down[y];
            const auto channel = [a](int c) { return int(std::lround(c * a)); };
            line[x] = qRgba(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)),
                int(std::lround(255 * a)));
        }
    }
    image.setDevicePixelRatio(dpr);
    return image;
}

// Glow pictures by colour, size and pixel ratio. Painting happens on the event loop
// only, and a few sizes are in use at a time; the cache is emptied when it grows past
// what a handful of areas need.
using GlowKey = std::tuple<QRgb, qint64, qint64, qint64>;
std::map<GlowKey, QImage> &glowCache()
{
    static std::map<GlowKey, QImage> cache;
    return cache;
}

const QImage &glowFor(QRgb colour, double width, double height, double dpr)
{
    const auto quantise = [](double v) { return qint64(std::llround(v * 64.0)); };
    const GlowKey key { colour, quantise(width), quantise(height), quantise(dpr) };
    auto &cache = glowCache();
    if (auto it = cache.find(key); it != cache.end()) {
        return it->second;
    }
    if (cache.size() >= 24) {
        cache.clear();
    }
    return cache.emplace(key, makeGlow(colour, width, height, dpr)).first->second;
}

double devicePixelRatio(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

// Slot j of n across width w: a bar of the given share of the slot, centred in it.
struct Slots
{
    double slot;
    double bar;
    double offset; // the half gap before the bar
    double left(std::size_t j) const { return double(j) * slot + offset; }
};

Slots slotsFor(double width, std::size_t count, double share)
{
    const double slot = width / double(count);
    const double bar = share * slot;
    return { slot, bar, (slot - bar) / 2.0 };
}

} // namespace

namespace {

// The waveform's points: x steps evenly from 0 to w, y from the middle line by six times
// the value at the built-in gain and full volume, kept inside the area.
std::vector<QPointF> wavePoints(std::span<const float> values, double gain, const QSizeF &size)
{
    const std::size_t n = values.size();
    const double w = size.width();
    const double h = size.height();
    const double dx = n >= 2 ? w / double(n - 1) : 0.0;
    const double amplitude = (h / 2.0) * gain * volumePercent() / 25.0;
    std::vector<QPointF> points(n);
    for (std::size_t j = 0; j < n; ++j) {
        const float v = values[j];
        const double a = std::isfinite(v) ? std::clamp(double(v), -1.0, 1.0) : 0.0;
        double y = h / 2.0 - a * amplitude;
        y = std::isfinite(y) ? std::clamp(y, 0.0, h) : h / 2.0;
        points[j] = QPointF(double(j) * dx, y);
    }
    return points;
}

constexpr double wavePenWidth = 2.0;
constexpr std::size_t waveStepsPerRect = 16;

} // namespace

void WaveformPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const std::size_t n = m_values.size();
    if (n == 0) {
        return;
    }
    const std::vector<QPointF> points = wavePoints(m_values, m_gain, size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor colour
        = waveColor.isValid() ? waveColor : QColor::fromRgba(VisualizerColors::defaultWave);
    // One stroke per step: Qt's antialiased stroke of a single long zigzag costs a hundred
    // times more. Square caps close the joints.
    painter.setPen(QPen(colour, wavePenWidth, Qt::SolidLine, Qt::SquareCap));
    painter.setBrush(Qt::NoBrush);
    if (n == 1) {
        painter.drawPoint(points.front());
    } else {
        std::vector<QLineF> lines;
        lines.reserve(n - 1);
        for (std::size_t j = 1; j < n; ++j) {
            lines.emplace_back(points[j - 1], points[j]);
        }
        painter.drawLines(lines.data(), int(lines.size()));
    }
    painter.restore();
}

// One rectangle per run of 16 steps, around its points and the pen.
std::vector<QRectF> WaveformPainter::paintedRects(const QSizeF &size) const
{
    std::vector<QRectF> rects;
    const std::vector<QPointF> points = wavePoints(m_values, m_gain, size);
    for (std::size_t first = 0; first < points.size(); first += waveStepsPerRect) {
        const std::size_t last = std::min(first + waveStepsPerRect, points.size() - 1);
        double top = points[first].y();
        double bottom = top;
        for (std::size_t j = first; j <= last; ++j) {
            top = std::min(top, points[j].y());
            bottom = std::max(bottom, points[j].y());
        }
        const double reach = wavePenWidth; // half the pen and the square cap
        rects.emplace_back(QPointF(points[first].x() - reach, top - reach),
            QPointF(points[last].x() + reach, bottom + reach));
        if (last == points.size() - 1) {
            break;
        }
    }
    return rects;
}

void BarsPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const QColor green = QColor::fromRgba(VisualizerColors::green);
    for (const QRectF &bar : paintedRects(size)) {
        if (bar.height() > 0.0) {
            painter.fillRect(bar, green);
        }
    }
}

std::vector<QRectF> BarsPainter::paintedRects(const QSizeF &size) const
{
    std::vector<QRectF> rects;
    const std::size_t n = m_values.size();
    if (n == 0) {
        return rects;
    }
    const double h = size.height();
    const double volume = volumePercent();
    const Slots slots = slotsFor(size.width(), n, barWidthShare);
    for (std::size_t j = 0; j < n; ++j) {
        const double level = levelOf(m_values[j], h, m_gain, volume, barsDivisor);
        rects.emplace_back(slots.left(j), h / 2.0 - level / 2.0, slots.bar, level);
    }
    return rects;
}

void ZonedPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const double h = size.height();
    const QColor green = QColor::fromRgba(VisualizerColors::green);
    const QColor yellow = QColor::fromRgba(VisualizerColors::yellow);
    const QColor red = QColor::fromRgba(VisualizerColors::red);
    const double yellowLine = 0.1 * h;
    const double redLine = 0.05 * h;
    // Each bar is painted in up to three bands, cut at the zone lines.
    for (const QRectF &bar : paintedRects(size)) {
        const double top = bar.top();
        const auto band = [&](double from, double to, const QColor &colour) {
            if (from < to) {
                painter.fillRect(QRectF(bar.left(), from, bar.width(), to - from), colour);
            }
        };
        band(std::max(top, yellowLine), h, green);
        band(std::max(top, redLine), yellowLine, yellow);
        band(top, redLine, red);
    }
}

std::vector<QRectF> ZonedPainter::paintedRects(const QSizeF &size) const
{
    std::vector<QRectF> rects;
    const std::size_t n = m_values.size();
    if (n == 0) {
        return rects;
    }
    const double h = size.height();
    const double volume = volumePercent();
    const Slots slots = slotsFor(size.width(), n, barWidthShare);
    for (std::size_t j = 0; j < n; ++j) {
        const double level = levelOf(m_values[j], h, m_gain, volume, barsDivisor);
        rects.emplace_back(slots.left(j), h - level, slots.bar, level);
    }
    return rects;
}

int ZonedLedPainter::litSegments(float value, double height, double gain, double volumePercent)
{
    if (height <= 0.0) {
        return 0;
    }
    const double level = levelOf(value, height, gain, volumePercent, ledDivisor);
    // level / (height / 50), written so that a full-height level gives exactly 50.
    const double segments = std::floor(level * segmentCount / height);
    return std::clamp(int(segments), 0, segmentCount);
}

namespace {

// The top of a column of lit segments: its cap or the glow of its top segment.
double columnTop(int lit, double height)
{
    return height - lit * (height / ZonedLedPainter::segmentCount)
        - std::max(capHeight, 1.0 + glowReach);
}

// One whole column of lit segments, painted once in the painter's order (from the
// bottom: each segment's glow, then the segment; then the cap) into a picture as wide
// as the column and its glow, from the column's top down to the bottom edge.
QImage makeColumn(int lit, double bar, double height, double dpr)
{
    static constexpr std::array<QRgb, 3> solids { VisualizerColors::green, VisualizerColors::yellow,
        VisualizerColors::red };
    const double pitch = height / ZonedLedPainter::segmentCount;
    const double segmentHeight = pitch - segmentGap;
    const double spill = 1.0 + glowReach;
    const double top = columnTop(lit, height);
    const QSizeF size(bar + 2 * spill, height - top);
    QImage image(
        (size * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    painter.translate(spill, -top);
    for (int i = 0; i < lit; ++i) {
        const int zone = i < 45 ? 0 : (i < 48 ? 1 : 2);
        const double y = height - (i + 1) * pitch;
        painter.drawImage(
            QPointF(-spill, y - spill), glowFor(solids[zone], bar + 2.0, segmentHeight + 2.0, dpr));
        painter.fillRect(QRectF(0, y, bar, segmentHeight), QColor::fromRgba(solids[zone]));
    }
    const double capBottom = height - lit * pitch;
    painter.fillRect(QRectF(0, capBottom - capHeight, bar, capHeight),
        QColor::fromRgba(VisualizerColors::white));
    return image;
}

// The column pictures of the size in use, by lit count (at most 50, a few megabytes at
// full HD); another size empties it.
struct ColumnCache
{
    std::tuple<qint64, qint64, qint64> geometry;
    std::map<int, QImage> columns;
};
ColumnCache &columnCache()
{
    static ColumnCache cache;
    return cache;
}

const QImage &columnFor(int lit, double bar, double height, double dpr)
{
    const auto quantise = [](double v) { return qint64(std::llround(v * 64.0)); };
    auto &[geometry, columns] = columnCache();
    const auto key = std::make_tuple(quantise(bar), quantise(height), quantise(dpr));
    if (key != geometry) {
        columns.clear();
        geometry = key;
    }
    auto it = columns.find(lit);
    if (it == columns.end()) {
        it = columns.emplace(lit, makeColumn(lit, bar, height, dpr)).first;
    }
    return it->second;
}

} // namespace

void ZonedLedPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const std::size_t n = m_values.size();
    const double h = size.height();
    if (n == 0 || h / segmentCount - segmentGap <= 0.0) {
        return;
    }
    const double volume = volumePercent();
    const Slots slots = slotsFor(size.width(), n, ledWidthShare);
    const double dpr = devicePixelRatio(painter);
    const double spill = 1.0 + glowReach;
    for (std::size_t j = 0; j < n; ++j) {
        const int lit = litSegments(m_values[j], h, m_gain, volume);
        if (lit > 0) {
            painter.drawImage(QPointF(slots.left(j) - spill, columnTop(lit, h)),
                columnFor(lit, slots.bar, h, dpr));
        }
    }
}

std::optional<VisualizerPainter::StableInsets> ZonedLedPainter::stableInsets() const
{
    return StableInsets { 2.0 * (1.0 + glowReach), 0.0 };
}

// Per column, from the glow above the cap down to the bottom edge.
std::vector<QRectF> ZonedLedPainter::paintedRects(const QSizeF &size) const
{
    std::vector<QRectF> rects;
    const std::size_t n = m_values.size();
    const double h = size.height();
    const double pitch = h / segmentCount;
    if (n == 0 || pitch - segmentGap <= 0.0) {
        return rects;
    }
    const double volume = volumePercent();
    const Slots slots = slotsFor(size.width(), n, ledWidthShare);
    const double spill = 1.0 + glowReach;
    for (std::size_t j = 0; j < n; ++j) {
        const int lit = litSegments(m_values[j], h, m_gain, volume);
        if (lit == 0) {
            rects.emplace_back();
            continue;
        }
        const double top = columnTop(lit, h);
        rects.emplace_back(
            QPointF(slots.left(j) - spill, top), QPointF(slots.left(j) + slots.bar + spill, h));
    }
    return rects;
}

std::unique_ptr<VisualizerPainter> painterForMode(
    VisualizerMode mode, const VisualizationFrame &frame)
{
    const double gain = visualizerGainValue();
    switch (mode) {
    case VisualizerMode::waveform:
        return std::make_unique<WaveformPainter>(frame.wave, gain);
    case VisualizerMode::bars:
        return std::make_unique<BarsPainter>(frame.fft, gain);
    case VisualizerMode::zoned:
        return std::make_unique<ZonedPainter>(frame.fft, gain);
    case VisualizerMode::zonedLED:
        return std::make_unique<ZonedLedPainter>(frame.fft, gain);
    case VisualizerMode::none:
        break;
    }
    return std::make_unique<NonePainter>();
}

void clearVisualizerGlowCache()
{
    glowCache().clear();
    columnCache().columns.clear();
}
