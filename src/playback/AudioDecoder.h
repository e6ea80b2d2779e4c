#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "playback/AudioEngine.h"
#include "playback/SampleBuffer.h"

// A whole audio file decoded into memory: interleaved stereo 16-bit samples at the
// engine's rate. 16 bits halve the memory of a long track against floats and lose
// nothing a listener can hear.
struct DecodedAudio
{
    SampleBuffer samples;
    int sampleRate = 44100;
    // False for the head of a longer file (decodeAudioHead): the rest is still to come.
    bool complete = true;
    // The length the file's container gives, in seconds; 0 where it gives none.
    double expectedSeconds = 0.0;

    std::int64_t frameCount() const { return static_cast<std::int64_t>(samples.size() / 2); }
    double seconds() const { return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0; }
};

// Decoded sample data above this size is refused instead of exhausting memory: 1 GiB
// holds about 100 minutes of stereo audio.
constexpr std::int64_t maxDecodedBytes = std::int64_t(1) << 30;

// Decodes and resamples the file (blocking; run it off the event loop). A file that is
// missing, not audio, empty or too large gives an error text.
EngineResult<std::shared_ptr<const DecodedAudio>> decodeAudioFile(
    const QString &path, int sampleRate, std::int64_t maxBytes = maxDecodedBytes);
// The first seconds of the file only (all of it, complete, when it is no longer): a long
// title can start to play while the rest decodes. Its samples are the first ones of the
// whole file's, exactly.
EngineResult<std::shared_ptr<const DecodedAudio>> decodeAudioHead(
    const QString &path, int sampleRate, double seconds, std::int64_t maxBytes = maxDecodedBytes);
