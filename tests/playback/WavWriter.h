/*
 * Builds test audio in memory: the generators return interleaved samples with the same value left
 * and right, and bytes() puts a 44-byte header before them. The sample list does not carry its
 * rate, so a rate other than the default must be passed to both.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include <QByteArray>
#include <QString>

// Generated 16-bit stereo PCM fixtures: sines, silence and clicks, as RIFF/WAVE bytes.
namespace wav {

using Samples = std::vector<std::int16_t>; // interleaved stereo

inline Samples sine(double frequency, double seconds, double amplitude = 1.0, int rate = 44100)
{
    const auto frames = static_cast<size_t>(seconds * rate);
    Samples samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double v
            = amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate);
        // Amplitude must stay within -1 to 1, or the value leaves the 16-bit range.
        samples[i * 2] = samples[i * 2 + 1] = std::int16_t(std::lround(v * 32767.0));
    }
    return samples;
}

inline Samples silence(double seconds, int rate = 44100)
{
    return Samples(static_cast<size_t>(seconds * rate) * 2, 0);
}

// Full-scale one-sample clicks every period seconds.
inline Samples clicks(double seconds, double period, int rate = 44100)
{
    Samples samples = silence(seconds, rate);
    const auto step = static_cast<size_t>(period * rate);
    // A period shorter than one frame gives step 0, which would loop forever without the check.
    for (size_t i = 0; step > 0 && i * 2 < samples.size(); i += step) {
        samples[i * 2] = samples[i * 2 + 1] = 32767;
    }
    return samples;
}

inline QByteArray bytes(const Samples &samples, int rate = 44100)
{
    QByteArray out;
    const auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.append(char((v >> (8 * i)) & 0xff));
        }
    };
    const auto put16 = [&out](std::uint16_t v) {
        out.append(char(v & 0xff));
        out.append(char(v >> 8));
    };
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    out.append("RIFF");
    // After this field come WAVE (4), the format chunk (8 + 16) and the data chunk's header (8):
    // 36 bytes, then the samples.
    put32(36 + dataBytes);
    out.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(2);
    put32(std::uint32_t(rate));
    put32(std::uint32_t(rate) * 4);
    put16(4);
    put16(16);
    out.append("data");
    put32(dataBytes);
    for (std::int16_t s : samples) {
        put16(std::uint16_t(s));
    }
    return out;
}

} // namespace wav
