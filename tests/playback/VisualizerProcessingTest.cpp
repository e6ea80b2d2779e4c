/*
 * Checks the steps that turn a frame of spectrum bins into visualizer bars: a frequency curve,
 * averaging into logarithmic bands, scaling to a maximum of 1 and smoothing over time.
 * postProcessSpectrum runs the chain with visualizerChannels as the band count, while other tests
 * call single steps. The smoothed spectrum is state shared between calls and sized on first use,
 * so the reset and the channel count must come before it. The last test compares results exactly
 * with a plain recomputation.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "TestSupport.h"
#include "playback/VisualizerProcessing.h"

namespace {

class VisualizerProcessingTest : public ::testing::Test
{
protected:
};

TEST_F(VisualizerProcessingTest, LogBandsOf256BinsInto32)
{
    // With x[j] = j the mean of [start, end) is (start + end - 1) / 2, which names the range.
    FloatList x(256);
    std::iota(x.begin(), x.end(), 0.0f);
    // Band b runs from floor(256^(b/32)) to floor(256^((b+1)/32)), end exclusive. At the low end
    // both edges can fall on the same bin, so the end is pushed to start + 1: band 0 has edges 1
    // and 1 and becomes [1, 2). Bin 0 lies in no band.
    const std::pair<int, int> table[32] = {
        { 1, 2 },
        { 1, 2 },
        { 1, 2 },
        { 1, 2 },
        { 2, 3 },
        { 2, 3 },
        { 2, 3 },
        { 3, 4 },
        { 4, 5 },
        { 4, 5 },
        { 5, 6 },
        { 6, 8 },
        { 8, 9 },
        { 9, 11 },
        { 11, 13 },
        { 13, 16 },
        { 16, 19 },
        { 19, 22 },
        { 22, 26 },
        { 26, 32 },
        { 32, 38 },
        { 38, 45 },
        { 45, 53 },
        { 53, 64 },
        { 64, 76 },
        { 76, 90 },
        { 90, 107 },
        { 107, 128 },
        { 128, 152 },
        { 152, 181 },
        { 181, 215 },
        { 215, 256 },
    };
    const FloatList bands = downsampleLogBands(x, 32);
    ASSERT_EQ(bands.size(), 32u);
    for (int b = 0; b < 32; ++b) {
        EXPECT_FLOAT_EQ(bands[b], (table[b].first + table[b].second - 1) / 2.0f) << "band " << b;
    }
    EXPECT_EQ(downsampleLogBands(x, 256), x); // nothing to reduce
}

TEST_F(VisualizerProcessingTest, SmoothingDependsOnTheBandCount)
{
    struct Case
    {
        int channels;
        size_t length;
        bool smoothed;
    };
    for (const Case &c : { Case { 32, 32, true }, Case { 48, 48, true }, Case { 64, 64, false },
             Case { 256, 256, false } }) {
        SCOPED_TRACE(c.channels);
        resetVisualizerProcessingForTesting();
        visualizerChannels = c.channels;
        smoothedSpectrum(); // its first use sizes it
        FloatList spectrum(256, 0.0f);
        spectrum[200] = 2.0f;
        FloatList result = postProcessSpectrum(spectrum);
        ASSERT_EQ(result.size(), c.length);
        // The loudest band is normalised to 1 before smoothing.
        const float peak = *std::max_element(result.begin(), result.end());
        // With 32 channels bin 200 falls in band 30, [181, 215), the one non-zero band, which
        // normalises to 1. Smoothing from zeros then gives 0.975 * 0 + 0.025 * 1 = 0.025.
        EXPECT_FLOAT_EQ(peak, c.smoothed ? 0.025f : 1.0f);
    }
}

TEST_F(VisualizerProcessingTest, RawBinsReplaceBandsOfAnotherLength)
{
    smoothedSpectrum(); // 32 zeros
    FloatList raw(256, 1.0f);
    EXPECT_EQ(smoothSpectrum(raw), raw); // size mismatch: taken unchanged
    // The raw frame became the stored state, so a silent frame of the same length keeps 0.975 of
    // it.
    EXPECT_FLOAT_EQ(smoothSpectrum(FloatList(256, 0.0f))[0], 0.975f);
}

TEST_F(VisualizerProcessingTest, CurveNormalisationAndLerpEdges)
{
    const FloatList curved = applyFrequencyCurve(FloatList(256, 1.0f));
    EXPECT_FLOAT_EQ(curved[0], 1.0f);
    // The weight is (j + 1)^0.3, so bin 0 stays at 1 and bin 255 gets 256^0.3, about 5.278.
    EXPECT_NEAR(curved[255], 5.278, 1e-3);
    // A maximum of 0 or an empty list must come back as it is, without a division by zero.
    EXPECT_EQ(normaliseByMax(FloatList(8, 0.0f)), FloatList(8, 0.0f));
    EXPECT_EQ(normaliseByMax(FloatList {}), FloatList {});
    EXPECT_EQ(normaliseByMax(FloatList { 1.0f, 4.0f }), (FloatList { 0.25f, 1.0f }));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FloatList mixed = lerpFloatLists({ nan, 1.0f, 0.0f }, { nan, 1.0f, 1.0f }, 0.5);
    EXPECT_TRUE(std::isnan(mixed[0]));
    EXPECT_FLOAT_EQ(mixed[1], 1.0f);
    EXPECT_FLOAT_EQ(mixed[2], 0.5f);
}

// The curve weights, the band edges and the shaped spectrum are kept between frames; what
// comes out must stay what the plain formulas give when the sizes or the input change.
TEST_F(VisualizerProcessingTest, KeptTablesFollowEveryChangeOfSizeAndInput)
{
    const auto reference = [](const FloatList &x, int bandCount) {
        const int n = int(x.size());
        FloatList curved(x.size());
        for (int j = 0; j < n; ++j) {
            // Computed in double and narrowed once, since the results are compared with exact
            // equality and another rounding order could differ in the last bit.
            curved[j] = float(double(x[j]) * std::pow(double(j + 1), 0.3));
        }
        if (bandCount >= n) {
            return curved;
        }
        FloatList bands(static_cast<size_t>(bandCount), 0.0f);
        for (int b = 0; b < bandCount; ++b) {
            int start = int(std::floor(std::pow(double(n), double(b) / bandCount)));
            int end = int(std::floor(std::pow(double(n), double(b + 1) / bandCount)));
            end = std::clamp(start >= end ? start + 1 : end, 0, n);
            start = std::clamp(start, 0, n - 1);
            double sum = 0.0;
            for (int j = start; j < end; ++j) {
                sum += curved[j];
            }
            bands[b] = end > start ? float(sum / (end - start)) : 0.0f;
        }
        return bands;
    };
    const auto input = [](int n, float seed) {
        FloatList x(static_cast<size_t>(n), 0.0f);
        for (int j = 0; j < n; ++j) {
            x[j] = std::abs(std::sin(seed * float(j + 1))) * 3.0f;
        }
        return x;
    };
    struct Case
    {
        int bins;
        int bands;
        float seed;
    };
    // The repeated first case meets kept tables that already fit. The next ones change the seed,
    // then the bands, then the bins alone; later 256 and 32 return after other sizes, and 64 bins
    // with 256 bands skip the banding.
    const Case cases[] = { { 256, 32, 0.7f }, { 256, 32, 0.7f }, { 256, 32, 1.3f },
        { 256, 48, 1.3f }, { 128, 48, 1.3f }, { 256, 64, 0.5f }, { 128, 64, 0.5f },
        { 512, 16, 0.2f }, { 256, 32, 0.7f }, { 64, 256, 0.9f } };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.bins << " bins, " << c.bands << " bands, seed " << c.seed);
        const FloatList x = input(c.bins, c.seed);
        // Above the smoothing limit postProcessSpectrum gives the shaped spectrum itself.
        for (int channels : { 64, 128, 64 }) {
            visualizerChannels = channels;
            EXPECT_EQ(postProcessSpectrum(x), normaliseByMax(reference(x, channels))) << channels;
        }
        EXPECT_EQ(downsampleLogBands(applyFrequencyCurve(x), c.bands), reference(x, c.bands));
    }
}

} // namespace
