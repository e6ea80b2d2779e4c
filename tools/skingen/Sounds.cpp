#include "Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include <QFile>

namespace {

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;
// Every effect is as loud as the others: the RMS of its loudest 200 ms at -14 dBFS, near a
// title's loudness, so that the effect volume (a share of the master volume) says how loud
// an effect is heard beside a title; no peak of it goes above -1 dBFS.
constexpr double effectLoudness = 0.2;
constexpr double loudnessWindow = 0.2; // seconds
constexpr double peakCeiling = 0.89;

using Samples = std::vector<double>;

enum class Wave { sine, triangle, square };

double waveAt(Wave wave, double phase)
{
    const double t = phase - std::floor(phase);
    switch (wave) {
    case Wave::sine:
        return std::sin(2 * pi * t);
    case Wave::triangle:
        return 4 * std::abs(t - 0.5) - 1;
    case Wave::square:
        return t < 0.5 ? 0.6 : -0.6;
    }
    return 0;
}

void ensureLength(Samples &out, size_t length)
{
    if (out.size() < length) {
        out.resize(length, 0.0);
    }
}

// A note from start (seconds) gliding from f0 to f1, with an attack and an exponential
// decay, added into out.
void addNote(Samples &out, double start, double duration, double f0, double f1, double level,
    Wave wave = Wave::sine, double attack = 0.004, double decay = 6.0)
{
    const size_t first = size_t(start * sampleRate);
    const size_t count = size_t(duration * sampleRate);
    ensureLength(out, first + count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double f = f0 + (f1 - f0) * (t / duration);
        phase += f / sampleRate;
        const double rise = std::min(1.0, t / attack);
        const double fall = std::exp(-decay * t / duration);
        const double tail = std::min(1.0, (duration - t) / 0.005); // no click at the end
        out[first + i] += level * rise * fall * tail * waveAt(wave, phase);
    }
}

// A bell: a few inharmonic partials.
void addBell(Samples &out, double start, double duration, double frequency, double level)
{
    addNote(out, start, duration, frequency, frequency, level, Wave::sine, 0.002, 5.0);
    addNote(out, start, duration * 0.6, frequency * 2.76, frequency * 2.76, level * 0.35,
        Wave::sine, 0.002, 7.0);
    addNote(out, start, duration * 0.3, frequency * 5.4, frequency * 5.4, level * 0.15, Wave::sine,
        0.001, 9.0);
}

void addNoiseSweep(Samples &out, double start, double duration, double level)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    const size_t first = size_t(start * sampleRate);
    const size_t count = size_t(duration * sampleRate);
    ensureLength(out, first + count);
    double low = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / count;
        const double cutoff = 0.02 + 0.25 * t; // the filter opens: a swish
        low += cutoff * (noise(random) - low);
        out[first + i] += level * std::sin(pi * t) * low * 3.0;
    }
}

double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Brings the loudest peak to just below full scale, where it lies above: the intro music,
// a long piece whose peaks and loudness go together.
void limitPeak(Samples &samples)
{
    double peak = 0;
    for (double s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    if (peak > peakCeiling) {
        for (double &s : samples) {
            s *= peakCeiling / peak;
        }
    }
}

// The RMS of the loudest stretch of loudnessWindow seconds (a shorter sound counts with the
// silence around it): how loud a short sound is heard, which its peak does not tell. A bell
// that dies away in a tenth of a second has a high peak and little loudness.
double loudestWindowRms(const Samples &samples)
{
    const size_t window = size_t(loudnessWindow * sampleRate);
    std::vector<double> sums(samples.size() + 1, 0.0); // sums[i]: energy of samples [0, i)
    for (size_t i = 0; i < samples.size(); ++i) {
        sums[i + 1] = sums[i] + samples[i] * samples[i];
    }
    double loudest = 0;
    if (samples.size() <= window) {
        loudest = sums.back();
    } else {
        for (size_t i = 0; i + window <= samples.size(); ++i) {
            loudest = std::max(loudest, sums[i + window] - sums[i]);
        }
    }
    return std::sqrt(loudest / double(window));
}

// Brings an effect to the common loudness; a soft limiter then bends the peaks that go
// above full scale below it, leaving everything under its knee untouched. A click too short
// to reach the loudness with its shape kept is raised only as far as its peaks can be bent
// by 2 dB: it stays a click, a little quieter than the rest.
void normaliseLoudness(Samples &samples)
{
    const double rms = loudestWindowRms(samples);
    double peak = 0;
    for (double s : samples) {
        peak = std::max(peak, std::abs(s));
    }
    if (rms <= 0 || peak <= 0) {
        return;
    }
    constexpr double mostLimiting = 1.25; // 2 dB
    const double gain = std::min(effectLoudness / rms, mostLimiting * peakCeiling / peak);
    constexpr double knee = 0.6;
    constexpr double room = peakCeiling - knee;
    for (double &s : samples) {
        const double level = std::abs(s * gain);
        const double limited
            = level <= knee ? level : knee + room * std::tanh((level - knee) / room);
        s = std::copysign(limited, s);
    }
}

bool writeWav(const QString &path, const Samples &samples)
{
    QByteArray data;
    data.reserve(qsizetype(samples.size() * 2));
    for (double s : samples) {
        const auto value = qint16(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
        data.append(char(value & 0xFF));
        data.append(char((value >> 8) & 0xFF));
    }
    const auto u32 = [](quint32 v) {
        const char bytes[] = { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
            char((v >> 24) & 0xFF) };
        return QByteArray(bytes, 4);
    };
    const auto u16 = [](quint16 v) {
        const char bytes[] = { char(v & 0xFF), char((v >> 8) & 0xFF) };
        return QByteArray(bytes, 2);
    };
    QByteArray file = QByteArray("RIFF") + u32(quint32(36 + data.size())) + "WAVEfmt " + u32(16)
        + u16(1) + u16(1) + u32(sampleRate) + u32(sampleRate * 2) + u16(2) + u16(16) + "data"
        + u32(quint32(data.size())) + data;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

const std::map<QString, std::function<void(Samples &)>> &recipes()
{
    static const std::map<QString, std::function<void(Samples &)>> table = {
        { "coin",
            [](Samples &s) {
                addBell(s, 0.0, 0.12, midi(88), 0.6);
                addBell(s, 0.08, 0.45, midi(93), 0.7);
            } },
        { "key", [](Samples &s) { addNote(s, 0, 0.05, 2200, 1800, 0.5, Wave::sine, 0.001, 8); } },
        { "click",
            [](Samples &s) { addNote(s, 0, 0.035, 1400, 1200, 0.5, Wave::triangle, 0.001, 9); } },
        { "select",
            [](Samples &s) {
                addNote(s, 0, 0.09, midi(79), midi(79), 0.5, Wave::triangle, 0.003, 3);
                addNote(s, 0.08, 0.22, midi(86), midi(86), 0.55, Wave::triangle, 0.003, 4);
            } },
        { "ready",
            [](Samples &s) {
                addBell(s, 0.0, 0.25, midi(84), 0.45);
                addBell(s, 0.09, 0.25, midi(88), 0.45);
                addBell(s, 0.18, 0.5, midi(91), 0.5);
            } },
        { "queued",
            [](Samples &s) {
                addBell(s, 0.0, 0.4, midi(79), 0.55);
                addBell(s, 0.16, 0.7, midi(84), 0.55);
            } },
        { "chime",
            [](Samples &s) {
                for (int i = 0; i < 4; ++i) {
                    addBell(
                        s, i * 0.11, 0.6, midi(84 + std::array { 0, 4, 7, 12 }[size_t(i)]), 0.35);
                }
            } },
        { "error",
            [](Samples &s) {
                addNote(s, 0.0, 0.13, 196, 190, 0.45, Wave::square, 0.003, 1.5);
                addNote(s, 0.18, 0.2, 147, 140, 0.45, Wave::square, 0.003, 1.5);
            } },
        { "nocredit",
            [](Samples &s) {
                addNote(s, 0.0, 0.18, midi(69), midi(69), 0.5, Wave::triangle, 0.004, 2);
                addNote(s, 0.17, 0.35, midi(64), midi(64), 0.5, Wave::triangle, 0.004, 3);
            } },
        { "page", [](Samples &s) { addNoiseSweep(s, 0, 0.18, 0.7); } },
        { "clear",
            [](Samples &s) { addNote(s, 0, 0.1, 1300, 500, 0.5, Wave::triangle, 0.002, 3); } },
        { "skip",
            [](Samples &s) {
                addNote(s, 0, 0.14, 400, 1700, 0.45, Wave::triangle, 0.002, 2);
                addNoiseSweep(s, 0.02, 0.12, 0.3);
            } },
        { "toggle",
            [](Samples &s) {
                addNote(s, 0, 0.03, 1600, 1600, 0.45, Wave::triangle, 0.001, 6);
                addNote(s, 0.06, 0.04, 1100, 1100, 0.45, Wave::triangle, 0.001, 6);
            } },
        { "skin",
            [](Samples &s) {
                for (int i = 0; i < 6; ++i) {
                    addBell(s, i * 0.06, 0.5,
                        midi(72 + std::array { 0, 4, 7, 11, 14, 19 }[size_t(i)]), 0.28);
                }
            } },
        { "start",
            [](Samples &s) {
                for (int note : { 48, 55, 60, 64, 67, 72 }) {
                    addNote(s, 0, 1.6, midi(note), midi(note), 0.16, Wave::sine, 0.35, 2.5);
                    addNote(s, 0, 1.6, midi(note) * 1.003, midi(note) * 1.003, 0.08, Wave::triangle,
                        0.4, 2.5);
                }
                addBell(s, 0.35, 1.0, midi(84), 0.25);
            } },
        { "powerdown",
            [](Samples &s) {
                addNote(s, 0, 0.7, 700, 90, 0.5, Wave::triangle, 0.005, 1.5);
                addNote(s, 0, 0.7, 350, 45, 0.3, Wave::sine, 0.005, 1.5);
            } },
    };
    return table;
}

} // namespace

bool writeEffect(const QString &baseName, const QString &path)
{
    const auto recipe = recipes().find(baseName);
    if (recipe == recipes().end()) {
        return false;
    }
    Samples samples;
    recipe->second(samples);
    ensureLength(samples, samples.size() + sampleRate / 50); // a short tail of silence
    normaliseLoudness(samples);
    return writeWav(path, samples);
}

bool writeIntroMusic(const QString &path)
{
    // Slow chords under a few bell notes: Cmaj7, Am7, Fmaj7, G6, twice round, 32 s.
    const std::vector<std::vector<int>> chords = {
        { 48, 52, 55, 59 },
        { 45, 48, 52, 55 },
        { 41, 45, 48, 52 },
        { 43, 47, 50, 52 },
    };
    const std::vector<int> melody
        = { 76, 79, 74, 72, 76, 72, 69, 67, 71, 74, 72, 79, 76, 74, 72, 67 };
    constexpr double chordLength = 4.0;
    Samples s;
    for (int round = 0; round < 2; ++round) {
        for (size_t c = 0; c < chords.size(); ++c) {
            const double start = (round * 4 + double(c)) * chordLength;
            for (int note : chords[c]) {
                for (double detune : { 1.0, 1.004, 0.997 }) {
                    addNote(s, start, chordLength + 1.5, midi(note) * detune, midi(note) * detune,
                        0.045, Wave::sine, 1.2, 1.2);
                }
                addNote(s, start, chordLength + 1.5, midi(note + 12), midi(note + 12), 0.015,
                    Wave::triangle, 1.5, 1.5);
            }
            addNote(s, start, chordLength, midi(chords[c][0] - 12), midi(chords[c][0] - 12), 0.12,
                Wave::sine, 0.3, 1.5);
        }
    }
    for (size_t i = 0; i < melody.size(); ++i) {
        addBell(s, 1.0 + double(i) * 2.0, 1.8, midi(melody[i]), 0.12);
    }
    // Fade in over 2 s and out over the last 4 s.
    const double total = double(s.size()) / sampleRate;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / sampleRate;
        s[i] *= std::min({ 1.0, t / 2.0, (total - t) / 4.0 });
    }
    limitPeak(s);
    return writeWav(path, s);
}
