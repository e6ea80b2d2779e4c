#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include "settings/VisualizerMode.h"

class QPainter;
struct VisualizationFrame;

// The painters of the visualizer: each draws one frame's values over the whole area it
// is given, in logical units with y growing downwards. They keep nothing between frames:
// the canvas makes a new one for every picture. Every painter reads masterVolume when it
// paints, so the drawn levels follow the volume.

// Multiplier of every drawn level; built-in 1.5, and 1.0 when it holds no value.
extern std::optional<double> visualizerGain;
double visualizerGainValue();

namespace VisualizerColors {
constexpr QRgb green = 0xFF4CAF50;
constexpr QRgb yellow = 0xFFFFEB3B;
constexpr QRgb red = 0xFFF44336;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb defaultWave = 0xFFF44336; // until [Settings] WaveColor is read
} // namespace VisualizerColors

class VisualizerPainter
{
public:
    virtual ~VisualizerPainter() = default;
    virtual void paint(QPainter &painter, const QSizeF &size) const = 0;
    // Rectangles that hold everything paint would draw, in a fixed order: two painters of
    // the same kind over the same number of values give the same number of rectangles,
    // each about the same column, so a canvas can repaint only what changed.
    virtual std::vector<QRectF> paintedRects(const QSizeF &size) const = 0;
    // For painters whose columns grow from a fixed line: how far in from the top and the
    // bottom of the overlap of an old and a new rectangle of one column the pixels may
    // differ. Inside that the two pictures are the same, so only the bands beyond it need
    // painting. None: the whole of both rectangles may change.
    struct StableInsets
    {
        double top = 0.0;
        double bottom = 0.0;
    };
    virtual std::optional<StableInsets> stableInsets() const { return std::nullopt; }
};

// The waveform as one line of width 2 in waveColor, six times its value at the built-in
// gain and full volume, cut off at the top and bottom edges.
class WaveformPainter final : public VisualizerPainter
{
public:
    WaveformPainter(std::span<const float> values, double gain)
        : m_values(values)
        , m_gain(gain)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    std::vector<QRectF> paintedRects(const QSizeF &size) const override;

private:
    std::span<const float> m_values;
    double m_gain;
};

// Green bars centred on the middle line, growing up and down.
class BarsPainter final : public VisualizerPainter
{
public:
    BarsPainter(std::span<const float> values, double gain)
        : m_values(values)
        , m_gain(gain)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    std::vector<QRectF> paintedRects(const QSizeF &size) const override;
    std::optional<StableInsets> stableInsets() const override { return StableInsets {}; }

private:
    std::span<const float> m_values;
    double m_gain;
};

// Bars standing on the bottom edge: green over the lower 90 % of the height, yellow up
// to 95 %, red above.
class ZonedPainter final : public VisualizerPainter
{
public:
    ZonedPainter(std::span<const float> values, double gain)
        : m_values(values)
        , m_gain(gain)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    std::vector<QRectF> paintedRects(const QSizeF &size) const override;
    std::optional<StableInsets> stableInsets() const override { return StableInsets {}; }

private:
    std::span<const float> m_values;
    double m_gain;
};

// Columns of 50 glowing segments (45 green, 3 yellow, 2 red) with a white cap above the
// top lit one. An area too low for a segment (below 150 units, where a segment would
// have no height) shows no columns. The glows are pictures blurred once per colour and
// size, and each column height is painted once into a picture of its own, so a frame
// is one picture per column.
class ZonedLedPainter final : public VisualizerPainter
{
public:
    static constexpr int segmentCount = 50;

    ZonedLedPainter(std::span<const float> values, double gain)
        : m_values(values)
        , m_gain(gain)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    std::vector<QRectF> paintedRects(const QSizeF &size) const override;
    // Below a column's top the cap, the top segment's glow and the glow of the segment
    // above it reach down at most two glow spills.
    std::optional<StableInsets> stableInsets() const override;

    // How many segments a value lights in an area of the given height.
    static int litSegments(float value, double height, double gain, double volumePercent);

private:
    std::span<const float> m_values;
    double m_gain;
};

class NonePainter final : public VisualizerPainter
{
public:
    void paint(QPainter &, const QSizeF &) const override { }
    std::vector<QRectF> paintedRects(const QSizeF &) const override { return {}; }
};

// The painter for a mode over the frame's values (the wave for the waveform, the
// spectrum for the three spectrum modes), with visualizerGain. The frame must outlive
// the painter.
std::unique_ptr<VisualizerPainter> painterForMode(
    VisualizerMode mode, const VisualizationFrame &frame);

// Drops the cached glow and column pictures (they are made again on the next paint).
void clearVisualizerGlowCache();
