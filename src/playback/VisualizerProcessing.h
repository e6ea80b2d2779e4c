#pragma once

#include <vector>

#include "core/Observable.h"

// Turns the engine's visualization data into what the visualizer draws: a smoothed
// waveform, or a smoothed spectrum optionally reshaped into logarithmic, normalised bands.
// Arithmetic runs in doubles; the lists hold 32-bit floats.

using FloatList = std::vector<float>;

constexpr double waveSmoothingFactor = 0.18;
constexpr double spectrumSmoothingFactor = 0.025;
constexpr int spectrumSmoothingLimit = 63; // more bands than this are not smoothed
constexpr double frequencyCurveExponent = 0.3;
constexpr double waveRestThreshold = 1e-6;

// Kept from frame to frame and from track to track.
extern FloatList smoothedWave; // 256 zeros at start
// The smoothed spectrum; visualizerChannels zeros at first use. Its length follows the
// frames it was last moved toward (256 bins, or visualizerChannels bands).
FloatList &smoothedSpectrum();

extern Observable<bool> fftPostProcessing; // true: curve, bands and normalisation
extern Observable<int> visualizerChannels; // number of bands, 16 to 256, default 32

FloatList lerpFloatLists(const FloatList &a, const FloatList &b, double t);
FloatList smoothWave(const FloatList &x);
FloatList smoothSpectrum(const FloatList &x);
FloatList postProcessSpectrum(const FloatList &x);
FloatList applyFrequencyCurve(const FloatList &x);
FloatList downsampleLogBands(const FloatList &x, int bandCount);
FloatList normaliseByMax(const FloatList &x);

void resetVisualizerProcessingForTesting();
