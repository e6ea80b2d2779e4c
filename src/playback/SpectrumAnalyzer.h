#pragma once

#include <array>
#include <memory>

// The spectrum of the latest mixed samples: a Hann-windowed 512-point real FFT whose
// bins 0 to 255 are scaled so that a full-scale sine peaks near 1.
class SpectrumAnalyzer
{
public:
    static constexpr int size = 512;
    static constexpr int bins = size / 2;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer &) = delete;
    SpectrumAnalyzer &operator=(const SpectrumAnalyzer &) = delete;

    void compute(const std::array<float, size> &samples, float *magnitudes) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
