/*
 * Works on one frame at a time. postProcessSpectrum either passes the bins straight to
 * smoothSpectrum or first has them weighted, averaged into logarithmic bands and divided by their
 * peak; smoothWave needs the smoothing alone. Smoothing moves a kept list part of the way toward
 * the new one, so the result depends on the earlier calls. These lists and the cached tables are
 * shared without a lock, so calls must not overlap on different threads.
 */
#include "playback/VisualizerProcessing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/Log.h"
#include "core/StartValues.h"

FloatList smoothedWave(256, 0.0f);
Observable<bool> fftPostProcessing(true);
Observable<int> visualizerChannels(32);

namespace {

// Empty until smoothedSpectrum() is first called, so its length follows visualizerChannels at that
// moment.
std::optional<FloatList> spectrumState;

// Trace texts cost a frame more than its arithmetic; they are built only when written.
bool tracing() { return debugLevel >= 6; }

// (j + 1)^0.3 for every bin seen so far: the same numbers every frame.
const std::vector<double> &curveWeights(size_t size)
{
    // The table only grows and can be longer than size. Entry j does not depend on the length, so
    // a shorter list reads just the front of it.
    static std::vector<double> weights;
    for (size_t j = weights.size(); j < size; ++j) {
        weights.push_back(std::pow(double(j + 1), frequencyCurveExponent));
    }
    return weights;
}

struct BandEdges
{
    // -1 matches no list size, so the first call builds the table.
    int binCount = -1;
    int bandCount = -1;
    std::vector<std::pair<int, int>> edges; // [start, end) of each band
};

// The bins of each band for n bins and N bands, worked out again only when n or N change.
const BandEdges &bandEdges(int n, int bandCount)
{
    static BandEdges cached;
    if (cached.binCount == n && cached.bandCount == bandCount) {
        return cached;
    }
    cached.binCount = n;
    cached.bandCount = bandCount;
    cached.edges.clear();
    for (int b = 0; b < bandCount; ++b) {
        // With n = 256 and 32 bands, band 31 runs from floor(256^(31/32)) = 215 to 256. Bands 0 to
        // 3 all start at 1 and are widened to [1, 2), so low bands can share a bin, and bin 0
        // belongs to none.
        int start = int(std::floor(std::pow(double(n), double(b) / bandCount)));
        int end = int(std::floor(std::pow(double(n), double(b + 1) / bandCount)));
        if (start >= end) {
            end = start + 1; // every band holds at least one bin
        }
        cached.edges.emplace_back(std::clamp(start, 0, n - 1), std::clamp(end, 0, n));
    }
    return cached;
}

// The shaped spectrum of the last input: the engine's data changes once per device
// buffer while frames are computed at every poll, and the same input gives the same shape.
struct ShapedSpectrum
{
    FloatList input;
    int bandCount = -1;
    FloatList shaped;
};

const FloatList &shapeSpectrum(const FloatList &x, int bandCount)
{
    static ShapedSpectrum last;
    if (last.bandCount != bandCount || last.input != x) {
        // The curve goes by bin number, so it must run before bins are merged; the peak is taken
        // last, over the finished bands.
        last.shaped = normaliseByMax(downsampleLogBands(applyFrequencyCurve(x), bandCount));
        last.input = x;
        last.bandCount = bandCount;
    }
    return last.shaped;
}

} // namespace

FloatList &smoothedSpectrum()
{
    if (!spectrumState) {
        spectrumState = FloatList(size_t(std::max(0, visualizerChannels.value())), 0.0f);
    }
    return *spectrumState;
}

FloatList lerpFloatLists(const FloatList &a, const FloatList &b, double t)
{
    // Lists of different lengths cannot be blended, so the new one is taken whole. This is how a
    // kept list changes length, for example from 32 bands to 256 bins.
    if (a.size() != b.size()) {
        if (tracing()) {
            logTraceMessage(QStringLiteral("[FFT]: Error: Size mismatch of FFT data."));
        }
        return b;
    }
    if (t == 0.0) {
        return a;
    }
    if (t == 1.0) {
        return b;
    }
    FloatList c(a.size());
    for (size_t j = 0; j < a.size(); ++j) {
        const double x = a[j];
        const double y = b[j];
        // Equal values are copied, which spares a resting value any rounding. NaN never equals
        // itself, hence the second test.
        if (x == y || (std::isnan(x) && std::isnan(y))) {
            c[j] = a[j];
        } else {
            // From 0 toward 1 with t = 0.025 the first call gives 0.025, the next 0.049375.
            c[j] = float(x * (1.0 - t) + y * t);
        }
    }
    return c;
}

FloatList smoothWave(const FloatList &x)
{
    smoothedWave = lerpFloatLists(smoothedWave, x, waveSmoothingFactor);
    return smoothedWave;
}

FloatList smoothSpectrum(const FloatList &x)
{
    FloatList &state = smoothedSpectrum();
    // The setting decides, not the length of x: 256 raw bins are smoothed at 32 channels and
    // copied at 64.
    if (visualizerChannels.value() > spectrumSmoothingLimit) {
        state = x;
    } else {
        state = lerpFloatLists(state, x, spectrumSmoothingFactor);
    }
    return state;
}

FloatList postProcessSpectrum(const FloatList &x)
{
    if (!fftPostProcessing.value()) {
        return smoothSpectrum(x);
    }
    return smoothSpectrum(shapeSpectrum(x, visualizerChannels.value()));
}

FloatList applyFrequencyCurve(const FloatList &x)
{
    if (tracing()) {
        logTraceMessage(
            QStringLiteral("[FFT]: Applying frequency curve (%1 channels).").arg(x.size()));
    }
    const std::vector<double> &weights = curveWeights(x.size());
    FloatList y(x.size());
    for (size_t j = 0; j < x.size(); ++j) {
        y[j] = float(double(x[j]) * weights[j]);
    }
    return y;
}

FloatList downsampleLogBands(const FloatList &x, int bandCount)
{
    const int n = int(x.size());
    // Too few bins to merge: the list keeps its own length, so 16 bins stay 16 when 32 bands are
    // wanted.
    if (bandCount >= n) {
        return x;
    }
    if (tracing()) {
        logTraceMessage(
            QStringLiteral("[FFT]: Down sampling (log scale) to %1 channels.").arg(bandCount));
    }
    FloatList bands(size_t(std::max(0, bandCount)), 0.0f);
    const BandEdges &table = bandEdges(n, bandCount);
    for (int b = 0; b < bandCount; ++b) {
        const auto [start, end] = table.edges[size_t(b)];
        double sum = 0.0;
        for (int j = start; j < end; ++j) {
            sum += x[size_t(j)];
        }
        // The mean, not the sum, keeps a band from growing with its number of bins.
        bands[size_t(b)] = end > start ? float(sum / (end - start)) : 0.0f;
    }
    return bands;
}

FloatList normaliseByMax(const FloatList &x)
{
    if (x.empty()) {
        return x;
    }
    if (tracing()) {
        logTraceMessage(QStringLiteral("[FFT]: Normalising (%1 channels).").arg(x.size()));
    }
    const double peak = *std::max_element(x.begin(), x.end());
    // A silent frame would divide by zero.
    if (peak == 0.0) {
        return x;
    }
    FloatList y(x.size());
    for (size_t j = 0; j < x.size(); ++j) {
        y[j] = float(double(x[j]) / peak);
    }
    return y;
}

namespace {

const StartValues startValues { spectrumState, fftPostProcessing, visualizerChannels };

} // namespace

void resetVisualizerProcessingForTesting()
{
    // Set by hand because startValues does not hold it.
    smoothedWave.assign(256, 0.0f);
    startValues.restore();
}
