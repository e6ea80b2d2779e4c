/*
 * Turns a block of samples into one magnitude per frequency bin. The constructor builds the FFT
 * plan, the window and the scale once, and compute then windows, transforms and scales with them.
 * compute is const but writes to the scratch arrays in State, so two threads must not call it on
 * one object at the same time.
 */
#include "playback/SpectrumAnalyzer.h"

#include <cmath>
#include <numbers>

#include <kiss_fftr.h>

struct SpectrumAnalyzer::State
{
    struct ConfigFreer
    {
        void operator()(kiss_fftr_cfg config) const { kiss_fftr_free(config); }
    };
    std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, ConfigFreer> config;
    std::array<float, size> window {};
    float scale = 1.0f;
    // Scratch space, so compute allocates nothing per frame.
    mutable std::array<kiss_fft_scalar, size> input {};
    mutable std::array<kiss_fft_cpx, size / 2 + 1> output {};
};

SpectrumAnalyzer::SpectrumAnalyzer()
    : m_state(std::make_unique<State>())
{
    m_state->config.reset(kiss_fftr_alloc(size, 0, nullptr, nullptr));
    double sum = 0.0;
    for (int i = 0; i < size; ++i) {
        // Zero at both ends and close to 1 in the middle. The weights add up to 255.5, so the
        // scale is 2 / 255.5, about 0.0078.
        const double w = 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * i / (size - 1)));
        m_state->window[i] = float(w);
        sum += w;
    }
    // A sine of amplitude A gives a peak of A * sum / 2 under the window.
    m_state->scale = float(2.0 / sum);
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

void SpectrumAnalyzer::compute(const std::array<float, size> &samples, float *magnitudes) const
{
    State &s = *m_state;
    for (int i = 0; i < size; ++i) {
        s.input[i] = samples[i] * s.window[i];
    }
    kiss_fftr(s.config.get(), s.input.data(), s.output.data());
    // The transform gives 257 values; the last one, at half the sample rate, is left out.
    for (int k = 0; k < bins; ++k) {
        magnitudes[k] = std::hypot(s.output[k].r, s.output[k].i) * s.scale;
    }
}
