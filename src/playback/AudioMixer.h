#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "playback/AudioDecoder.h"
#include "playback/AudioEngine.h"

namespace soundtouch {
class SoundTouch;
}

// One playing instance of a source. The pitch shifter exists only while the pitch is
// changed, so a voice at its natural pitch costs no filter time.
struct MixerVoice
{
    MixerVoice();
    ~MixerVoice();
    MixerVoice(MixerVoice &&) noexcept;
    MixerVoice &operator=(MixerVoice &&) noexcept;

    VoiceHandle handle = 0;
    AudioSourceId source = 0;
    std::shared_ptr<const DecodedAudio> audio;
    double position = 0.0; // in source frames
    double speed = 1.0;
    float volume = 1.0f;
    float pan = 0.0f; // -1 left .. 1 right
    bool paused = false;
    bool looping = false;
    // The audio is the head of a longer file whose rest still decodes: at its end the
    // voice waits in silence instead of ending.
    bool awaitingMore = false;
    bool sourceDone = false; // every source frame has gone into the shifter
    bool shifterFlushed = false;
    std::unique_ptr<soundtouch::SoundTouch> shifter;

    // Sets the pitch factor (1 leaves the pitch alone and drops the shifter).
    void setPitchFactor(double factor, int sampleRate);
    double pitchFactor() const { return m_pitchFactor; }

private:
    double m_pitchFactor = 1.0;
};

// Everything the audio thread reads and writes. The engine guards it with one mutex that
// the audio callback takes around mixAudio.
struct MixerState
{
    static constexpr int historySize = 512;

    std::vector<MixerVoice> voices;
    bool visualizationEnabled = false;
    // The latest mono samples of the mix, oldest first after historyStart.
    std::array<float, historySize> history {};
    int historyStart = 0;
    // Moves on whenever history changes, so a reader can tell new samples from old.
    std::uint64_t historyGeneration = 0;
    std::vector<float> scratch; // per-voice work buffer, reserved outside the callback

    // Copies the latest historySize mixed samples, oldest first.
    void copyHistory(std::array<float, historySize> &out) const;
};

// Mixes every unpaused voice into frames stereo frames of out (interleaved), advances the
// voices and removes those that reached their end. Allocates nothing once scratch holds
// room for the largest block.
void mixAudio(MixerState &state, float *out, int frames);

// The work buffer mixAudio needs for blocks of up to this many frames.
constexpr int mixerMaxBlockFrames = 1024;
