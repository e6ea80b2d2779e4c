// The visualizer's painters, painted headless into images and read back pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "playback/AudioController.h"
#include "screen/VisualizerPainters.h"
#include "settings/Settings.h"

namespace {

constexpr QRgb transparent = 0x00000000;
constexpr QRgb green = VisualizerColors::green;
constexpr QRgb yellow = VisualizerColors::yellow;
constexpr QRgb red = VisualizerColors::red;
constexpr QRgb white = VisualizerColors::white;

class VisualizerPaintersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        masterVolume.reset(100.0);
        visualizerGain = 1.5;
        waveColor = QColor::fromRgba(0xFF2196F3);
    }
    void TearDown() override
    {
        masterVolume.reset(100.0);
        visualizerGain = 1.5;
        waveColor = QColor();
    }

    // Paints the mode over the values into a transparent image of the given size.
    static QImage paint(VisualizerMode mode, FloatList values, QSize size = QSize(320, 200))
    {
        VisualizationFrame frame;
        frame.wave = values;
        frame.fft = values;
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painterForMode(mode, frame)->paint(painter, QSizeF(size));
        painter.end();
        return image;
    }

    // The colours down one column, as runs from the top: {colour, first row, last row}.
    struct Run
    {
        QRgb colour;
        int first;
        int last;
    };
    static std::vector<Run> runsDown(const QImage &image, int x)
    {
        std::vector<Run> runs;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            if (runs.empty() || runs.back().colour != pixel) {
                runs.push_back({ pixel, y, y });
            } else {
                runs.back().last = y;
            }
        }
        return runs;
    }

    static bool isBlank(const QImage &image)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    // Lit LED segments in a column, from the top: runs of opaque rows near a segment
    // colour (a neighbour's glow tints a segment a little), named by their middle row.
    static std::vector<QRgb> segmentsDown(const QImage &image, int x)
    {
        const auto nearest = [](QRgb pixel) -> QRgb {
            if (qAlpha(pixel) != 255) {
                return 0;
            }
            for (QRgb colour : { green, yellow, red }) {
                if (std::abs(qRed(pixel) - qRed(colour)) < 24
                    && std::abs(qGreen(pixel) - qGreen(colour)) < 24
                    && std::abs(qBlue(pixel) - qBlue(colour)) < 24) {
                    return colour;
                }
            }
            return 0;
        };
        std::vector<QRgb> segments;
        int first = -1;
        for (int y = 0; y <= image.height(); ++y) {
            const bool lit = y < image.height() && nearest(image.pixel(x, y)) != 0;
            if (lit && first < 0) {
                first = y;
            } else if (!lit && first >= 0) {
                segments.push_back(nearest(image.pixel(x, (first + y - 1) / 2)));
                first = -1;
            }
        }
        return segments;
    }
};

TEST_F(VisualizerPaintersTest, EveryModeDrawsNothingForAnEmptyList)
{
    for (VisualizerMode mode : { VisualizerMode::waveform, VisualizerMode::bars,
             VisualizerMode::zoned, VisualizerMode::zonedLED, VisualizerMode::none }) {
        EXPECT_TRUE(isBlank(paint(mode, {}))) << visualizerModeName(mode).toStdString();
    }
    EXPECT_TRUE(isBlank(paint(VisualizerMode::none, { 1.0f, 1.0f })));
}

// Four values over 320 units: slots of 80, bars of 40 from 20 to 60 within each slot.
TEST_F(VisualizerPaintersTest, BarsGrowUpAndDownFromTheMiddleLine)
{
    const QImage image = paint(VisualizerMode::bars, { 1.0f, 0.5f, -1.0f, 0.0f });
    // 1 at the built-in gain is 1.5 of the height, cut to the full height.
    auto runs = runsDown(image, 40);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].colour, green);
    // 0.5 is 0.75 of the height, centred: rows 25 to 174.
    runs = runsDown(image, 120);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].colour, green);
    EXPECT_EQ(runs[1].first, 25);
    EXPECT_EQ(runs[1].last, 174);
    // A negative value is drawn by its magnitude; a zero draws nothing.
    EXPECT_EQ(runsDown(image, 200).size(), 1u);
    EXPECT_EQ(image.pixel(200, 0), green);
    EXPECT_EQ(runsDown(image, 280).size(), 1u);
    EXPECT_EQ(image.pixel(280, 100), transparent);
    // The gaps between bars stay empty.
    EXPECT_EQ(image.pixel(5, 100), transparent);
    EXPECT_EQ(image.pixel(70, 100), transparent);

    masterVolume.reset(0.0);
    EXPECT_TRUE(isBlank(paint(VisualizerMode::bars, { 1.0f, 0.5f, -1.0f, 0.0f })));
}

TEST_F(VisualizerPaintersTest, ZonedBarsStandOnTheBottomInThreeColours)
{
    // 0.6133 is 92 % of the height at the built-in gain: green to 90 %, yellow above.
    const QImage image = paint(VisualizerMode::zoned, { 1.0f, 0.5f, 0.92f / 1.5f, 0.0f });
    struct Case
    {
        int x;
        std::vector<std::pair<QRgb, int>> runs; // colour and first row, from the top
    } cases[] = {
        { 40, { { red, 0 }, { yellow, 10 }, { green, 20 } } }, // full height
        { 120, { { transparent, 0 }, { green, 50 } } }, // 0.75 of the height
        { 200, { { transparent, 0 }, { yellow, 16 }, { green, 20 } } }, // 92 %
        { 280, { { transparent, 0 } } }, // nothing
    };
    for (const Case &c : cases) {
        const auto runs = runsDown(image, c.x);
        ASSERT_EQ(runs.size(), c.runs.size()) << "x " << c.x;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].colour, c.runs[i].first) << "x " << c.x << " run " << i;
            EXPECT_EQ(runs[i].first, c.runs[i].second) << "x " << c.x << " run " << i;
        }
        EXPECT_EQ(runs.back().last, 199);
    }
    masterVolume.reset(0.0);
    EXPECT_TRUE(isBlank(paint(VisualizerMode::zoned, { 1.0f, 0.5f })));
}

TEST_F(VisualizerPaintersTest, LedColumnsLightSegmentsWithACap)
{
    // 500 high: a pitch of 10, segments of 7. Two values over 320: slots of 160, columns
    // of 120 from 20 to 140 and from 180 to 300.
    const QImage image = paint(VisualizerMode::zonedLED, { 1.0f, 0.5f }, QSize(320, 500));
    const auto full = segmentsDown(image, 80);
    ASSERT_EQ(full.size(), 50u);
    EXPECT_EQ(std::count(full.begin(), full.end(), red), 2);
    EXPECT_EQ(std::count(full.begin(), full.end(), yellow), 3);
    EXPECT_EQ(full.front(), red); // from the top
    const auto half = segmentsDown(image, 240);
    ASSERT_EQ(half.size(), 31u);
    EXPECT_EQ(std::count(half.begin(), half.end(), green), 31);
    // The cap: white, 4 units directly above the top lit segment (31 segments reach up to
    // row 190), and the segments are solid with a 3-unit gap between them.
    EXPECT_EQ(image.pixel(240, 187), white);
    EXPECT_EQ(image.pixel(240, 189), white);
    EXPECT_EQ(image.pixel(240, 190), green); // the top segment: no glow above it
    EXPECT_EQ(image.pixel(240, 196), green);
    EXPECT_LT(qAlpha(image.pixel(240, 197)), 255); // the gap, lit only by the glow
    // The glow spills past the column's edge; further out stays empty.
    EXPECT_GT(qAlpha(image.pixel(178, 450)), 0);
    EXPECT_EQ(qAlpha(image.pixel(165, 450)), 0);

    masterVolume.reset(0.0);
    EXPECT_TRUE(isBlank(paint(VisualizerMode::zonedLED, { 1.0f, 0.5f }, QSize(320, 500))));
}

TEST_F(VisualizerPaintersTest, LedCountFollowsTheHeightAndLowAreasDrawNone)
{
    struct Case
    {
        double height;
        float value;
        int lit;
    } cases[] = {
        { 150, 1.0f, 50 },
        { 300, 1.0f, 50 },
        { 1080, 1.0f, 50 },
        { 1080, 0.8f, 50 },
        { 300, 0.5f, 31 },
        { 1080, 0.5f, 31 },
        { 1080, 0.1f, 6 },
        { 1080, 0.0f, 0 },
        { 0, 1.0f, 0 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ZonedLedPainter::litSegments(c.value, c.height, 1.5, 100.0), c.lit)
            << c.height << " " << c.value;
    }
    EXPECT_EQ(ZonedLedPainter::litSegments(0.5f, 1080, 1.5, 50.0), 15);
    // Below 153 units a segment would have no height: nothing is drawn at all.
    for (int height : { 40, 100, 150 }) {
        EXPECT_TRUE(isBlank(paint(VisualizerMode::zonedLED, { 1.0f, 0.5f }, QSize(320, height))))
            << height;
    }
    EXPECT_FALSE(isBlank(paint(VisualizerMode::zonedLED, { 1.0f }, QSize(320, 160))));
    // At 1080 the pixel count matches.
    const QImage tall = paint(VisualizerMode::zonedLED, { 0.5f }, QSize(200, 1080));
    EXPECT_EQ(segmentsDown(tall, 100).size(), 31u);
}

TEST_F(VisualizerPaintersTest, WaveformFollowsValueGainAndVolume)
{
    const auto lineRows = [](const QImage &image, int x) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                rows.push_back(y);
            }
        }
        return rows;
    };
    const auto centreOf = [](const std::vector<int> &rows) {
        return rows.empty() ? -1.0 : (rows.front() + rows.back() + 1) / 2.0;
    };
    struct Case
    {
        float value;
        double volume;
        double expectedY; // in an area 200 high
    } cases[] = {
        { 1.0f, 100, 0 }, // 6 times the value, cut at the top edge
        { 0.5f, 100, 0 },
        { -0.5f, 100, 200 }, // and at the bottom edge
        { 1.0f, 10, 40 }, // h/2 - 1 * 100 * 0.6
        { 0.5f, 10, 70 },
        { 1.0f, 0, 100 }, // flat on the middle line
        { 0.5f, 0, 100 },
    };
    for (const Case &c : cases) {
        masterVolume.reset(c.volume);
        const QImage image = paint(VisualizerMode::waveform, FloatList(8, c.value));
        const auto rows = lineRows(image, 160);
        ASSERT_FALSE(rows.empty()) << c.value << " at " << c.volume;
        EXPECT_NEAR(centreOf(rows), std::clamp(c.expectedY, 1.0, 199.0), 1.01)
            << c.value << " at " << c.volume;
        EXPECT_LE(rows.size(), 3u);
        EXPECT_EQ(image.pixel(160, rows[rows.size() / 2]) & 0xFFFFFF, 0x2196F3u);
    }
    // One sample: the only point lies at x = 0.
    masterVolume.reset(0.0);
    const QImage single = paint(VisualizerMode::waveform, { 0.0f });
    EXPECT_FALSE(lineRows(single, 0).empty());
    EXPECT_TRUE(lineRows(single, 20).empty());
}

TEST_F(VisualizerPaintersTest, GainWithoutAValueIsOne)
{
    visualizerGain.reset();
    EXPECT_EQ(visualizerGainValue(), 1.0);
    // 0.5 at gain 1 is half the height: rows 50 to 149.
    const auto runs = runsDown(paint(VisualizerMode::bars, { 0.5f }), 160);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].first, 50);
    EXPECT_EQ(runs[1].last, 149);
}

} // namespace
