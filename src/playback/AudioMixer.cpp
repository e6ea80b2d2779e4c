/*
 * Adds the voices up into one clipped stereo buffer on the audio thread. For each block of at most
 * 1024 frames, mixAudio has renderVoice fill the shared scratch buffer, straight from readSource
 * or by way of the voice's pitch shifter, and then adds it to the output with volume and pan
 * applied. A short count from either function is the one sign that a voice has ended, so a voice
 * waiting for more audio must return full blocks of silence.
 */
#include "playback/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include <SoundTouch.h>

// Defined here, where SoundTouch is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
MixerVoice::MixerVoice() = default;
MixerVoice::~MixerVoice() = default;
MixerVoice::MixerVoice(MixerVoice &&) noexcept = default;
MixerVoice &MixerVoice::operator=(MixerVoice &&) noexcept = default;

void MixerVoice::setPitchFactor(double factor, int sampleRate)
{
    m_pitchFactor = factor;
    if (std::abs(factor - 1.0) < 1e-9) {
        shifter.reset();
        return;
    }
    if (!shifter) {
        shifter = std::make_unique<soundtouch::SoundTouch>();
        shifter->setSampleRate(uint(sampleRate));
        shifter->setChannels(2);
    }
    shifter->setPitch(factor);
}

void MixerState::copyHistory(std::array<float, historySize> &out) const
{
    // historyStart is the next slot to be written and so also the oldest sample: at 3, out[0] is
    // history[3] and out[511] is history[2].
    for (int i = 0; i < historySize; ++i) {
        out[i] = history[(historyStart + i) % historySize];
    }
}

namespace {

constexpr float sampleScale = 1.0f / 32768.0f;

// Reads up to frames stereo frames of the voice's source at its speed into dest, with
// linear interpolation; returns how many it read (fewer at the end of the source).
int readSource(MixerVoice &voice, float *dest, int frames)
{
    const auto &samples = voice.audio->samples;
    const std::int64_t count = voice.audio->frameCount();
    int produced = 0;
    while (produced < frames) {
        // Stops one frame early because interpolation needs the frame after: with 100 frames the
        // voice waits from position 99. Testing this before the loop case keeps a looping head
        // from wrapping too soon.
        if (voice.position + 1.0 >= double(count) && voice.awaitingMore) {
            // The rest of the file is on its way: silence, and the voice keeps its place.
            std::fill(dest + produced * 2, dest + frames * 2, 0.0f);
            return frames;
        }
        if (voice.position >= double(count)) {
            if (!voice.looping || count == 0) {
                break;
            }
            // Keeps the overshoot, so 100.5 in a 100-frame source goes on at 0.5.
            voice.position = std::fmod(voice.position, double(count));
        }
        const auto index = static_cast<std::int64_t>(voice.position);
        const float fraction = float(voice.position - double(index));
        const std::int64_t next = index + 1 < count ? index + 1 : (voice.looping ? 0 : index);
        for (int c = 0; c < 2; ++c) {
            const float a = samples[size_t(index * 2 + c)] * sampleScale;
            const float b = samples[size_t(next * 2 + c)] * sampleScale;
            dest[produced * 2 + c] = a + (b - a) * fraction;
        }
        voice.position += voice.speed;
        ++produced;
    }
    return produced;
}

// Fills frames stereo frames of the voice into dest; returns how many it produced. Fewer
// than frames means the voice has ended.
int renderVoice(MixerVoice &voice, float *dest, int frames)
{
    if (!voice.shifter) {
        return readSource(voice, dest, frames);
    }
    soundtouch::SoundTouch &shifter = *voice.shifter;
    // The shifter holds samples back, so it is fed until a whole block is ready. At the end of the
    // source, one flush releases the remainder. dest serves as the feed buffer until
    // receiveSamples overwrites it.
    while (int(shifter.numSamples()) < frames && !voice.shifterFlushed) {
        if (voice.sourceDone) {
            shifter.flush();
            voice.shifterFlushed = true;
            break;
        }
        const int read = readSource(voice, dest, frames);
        if (read > 0) {
            shifter.putSamples(dest, uint(read));
        }
        if (read < frames) {
            voice.sourceDone = true;
        }
    }
    return int(shifter.receiveSamples(dest, uint(frames)));
}

} // namespace

void mixAudio(MixerState &state, float *out, int frames)
{
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    if (state.scratch.size() < size_t(mixerMaxBlockFrames) * 2) {
        state.scratch.resize(size_t(mixerMaxBlockFrames) * 2);
    }
    for (int start = 0; start < frames; start += mixerMaxBlockFrames) {
        const int block = std::min(mixerMaxBlockFrames, frames - start);
        float *blockOut = out + size_t(start) * 2;
        for (MixerVoice &voice : state.voices) {
            if (voice.paused || !voice.audio) {
                continue;
            }
            const int produced = renderVoice(voice, state.scratch.data(), block);
            // Pan only lowers the far side: 0.5 gives left 0.5 and right 1.
            const float left = voice.volume * std::min(1.0f, 1.0f - voice.pan);
            const float right = voice.volume * std::min(1.0f, 1.0f + voice.pan);
            for (int i = 0; i < produced; ++i) {
                blockOut[i * 2] += state.scratch[size_t(i) * 2] * left;
                blockOut[i * 2 + 1] += state.scratch[size_t(i) * 2 + 1] * right;
            }
            if (produced < block) {
                voice.audio.reset(); // marks the voice ended; removed below
            }
        }
    }
    std::erase_if(state.voices, [](const MixerVoice &voice) { return !voice.audio; });

    for (int i = 0; i < frames * 2; ++i) {
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }
    if (state.visualizationEnabled && frames > 0) {
        ++state.historyGeneration;
        // Only the newest 512 frames matter: of 2048, copying starts at 1536.
        const int first = std::max(0, frames - MixerState::historySize);
        for (int i = first; i < frames; ++i) {
            state.history[state.historyStart] = 0.5f * (out[i * 2] + out[i * 2 + 1]);
            state.historyStart = (state.historyStart + 1) % MixerState::historySize;
        }
    }
}
