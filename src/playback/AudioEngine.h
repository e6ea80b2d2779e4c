#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

// The audio engine behind the audio controller: decoded sources in memory, voices that
// play them, and the visualization data of the mix. Every operation but isInitialised
// fails (gives an error text) when the engine is not initialised. Used from the event
// loop only; the engine mixes on its own audio thread.

using AudioSourceId = std::uint32_t;
using VoiceHandle = std::uint32_t;

// The outcome of an engine operation: empty on success, else the error text.
using EngineError = std::optional<QString>;

template <typename T> struct EngineResult
{
    std::optional<T> value;
    QString error; // set when value is empty

    bool ok() const { return value.has_value(); }
    static EngineResult failure(QString text) { return { std::nullopt, std::move(text) }; }
};

// 256 spectrum magnitudes, then 256 waveform samples.
constexpr int visualizationBins = 256;
constexpr int visualizationValueCount = 512;
using VisualizationData = std::array<float, visualizationValueCount>;

// Index of the pitch-shift filter's one parameter. It accepts 0 to 1: 0 is one octave
// down, 0.5 leaves the pitch alone (the filter is then bypassed), 1 is one octave up.
constexpr int pitchShiftParameter = 0;

class AudioEngine
{
public:
    virtual ~AudioEngine() = default;

    virtual bool isInitialised() const = 0;
    // The default output device at the given format.
    virtual EngineError init(int sampleRate = 44100, int channels = 2, int bufferSize = 2048) = 0;
    // Frees every source and voice.
    virtual void deinit() = 0;

    // Loads the whole file into memory; completes when the file is loaded (or refused).
    virtual QCoro::Task<EngineResult<AudioSourceId>> loadFile(QString path) = 0;
    // Stops the source's voices and frees it.
    virtual QCoro::Task<EngineError> disposeSource(AudioSourceId source) = 0;
    virtual EngineResult<VoiceHandle> play(
        AudioSourceId source, double volume, double pan, bool paused, bool looping)
        = 0;
    virtual EngineError setPause(VoiceHandle voice, bool paused) = 0;
    // Completes once the voice has ended.
    virtual QCoro::Task<EngineError> stop(VoiceHandle voice) = 0;
    // False once a voice has played to its end or was stopped.
    virtual bool isValidVoiceHandle(VoiceHandle voice) = 0;
    virtual EngineResult<double> position(VoiceHandle voice) const = 0; // seconds
    virtual EngineResult<double> length(AudioSourceId source) const = 0; // seconds
    virtual EngineError setVolume(VoiceHandle voice, double volume) = 0;
    virtual EngineError setRelativePlaySpeed(VoiceHandle voice, double speed) = 0;
    // Puts the pitch-shift filter on the source's future voices; a second call is harmless.
    virtual EngineError activatePitchShift(AudioSourceId source) = 0;
    // A value outside the parameter's range is refused and changes nothing.
    virtual EngineError setFilterParameter(VoiceHandle voice, int parameter, double value) = 0;
    virtual EngineError setVisualizationEnabled(bool enabled) = 0;
    // Fails while visualization is off.
    virtual EngineError readVisualization(VisualizationData &out) = 0;
    // Why the voices play into no output, when none of the system's outputs opened: the
    // engine then plays on a silent one at real-time speed, so titles still run their
    // length. Empty while the sound reaches an output.
    virtual std::optional<QString> missingOutput() const { return std::nullopt; }
    // Why the voices wait, while an output that worked in this run is gone (the sound
    // server went away): they keep their places until it is back. Empty otherwise.
    virtual std::optional<QString> lostOutput() const { return std::nullopt; }
    // The output the voices play into is open (a system output or the silent one), so
    // what plays is heard, or missingOutput says why not. An output opens a moment after
    // the first voice asks for it.
    virtual bool outputReady() const { return true; }
};
