#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "playback/AudioEngine.h"
#include "playback/AudioMixer.h"
#include "playback/SdlOutput.h"
#include "playback/SpectrumAnalyzer.h"

// The audio engine on SDL2 output: FFmpeg decodes each file into memory off the event
// loop, the SDL audio thread pulls the mix from mixAudio, SoundTouch shifts the pitch and
// KissFFT gives the spectrum of the latest mix. The audio thread and the event loop share
// only the mixer state, under one mutex.
//
// The output device (SDL's default, or the driver SDL_AUDIODRIVER names) is opened and
// closed on a thread of its own (SdlOutput): it is open while voices exist, paused ones
// too, and a while after the last one, so neither a pause nor the next title waits for
// the sound server. Where no output opens, the engine plays on SDL's dummy output, which
// takes the sound at real-time speed, and says why in missingOutput. While an output that
// worked is lost, the voices keep their places until it is back.
class SdlAudioEngine : public AudioEngine
{
public:
    SdlAudioEngine();
    ~SdlAudioEngine() override;

    bool isInitialised() const override;
    EngineError init(int sampleRate = 44100, int channels = 2, int bufferSize = 2048) override;
    void deinit() override;

    QCoro::Task<EngineResult<AudioSourceId>> loadFile(QString path) override;
    QCoro::Task<EngineError> disposeSource(AudioSourceId source) override;
    EngineResult<VoiceHandle> play(
        AudioSourceId source, double volume, double pan, bool paused, bool looping) override;
    EngineError setPause(VoiceHandle voice, bool paused) override;
    QCoro::Task<EngineError> stop(VoiceHandle voice) override;
    bool isValidVoiceHandle(VoiceHandle voice) override;
    EngineResult<double> position(VoiceHandle voice) const override;
    EngineResult<double> length(AudioSourceId source) const override;
    EngineError setVolume(VoiceHandle voice, double volume) override;
    EngineError setRelativePlaySpeed(VoiceHandle voice, double speed) override;
    EngineError activatePitchShift(AudioSourceId source) override;
    EngineError setFilterParameter(VoiceHandle voice, int parameter, double value) override;
    EngineError setVisualizationEnabled(bool enabled) override;
    EngineError readVisualization(VisualizationData &out) override;
    std::optional<QString> missingOutput() const override;
    std::optional<QString> lostOutput() const override;
    bool outputReady() const override { return m_output.status().open; }

    int sourceCount() const { return int(m_sources.size()); }
    bool outputOpen() const { return m_output.status().open; }
    // A long file starts to play from its first seconds while the rest decodes, so the
    // next title does not wait for a whole file to be decoded.
    static constexpr double defaultHeadSeconds = 20.0;
    void setHeadSeconds(double seconds) { m_headSeconds = seconds; }
    // How long the device stays open once no voice exists.
    void setOutputLinger(std::chrono::milliseconds linger) { m_output.setLinger(linger); }
    // Waits until the output's state follows the voices; for tests.
    bool waitForOutput(int timeoutMs) const { return m_output.waitUntilSettled(timeoutMs); }

private:
    struct Source
    {
        std::shared_ptr<const DecodedAudio> audio;
        bool pitchShift = false;
    };

private:
    // Decodes the whole file and puts it in the place of the head its voices play.
    QCoro::Task<> completeSource(AudioSourceId source, QString path);

    EngineError checkSource(AudioSourceId source) const;
    // Tells the output whether voices exist.
    void followVoices();
    static void audioCallback(void *userData, unsigned char *stream, int length);
    template <typename Change> EngineError changeVoice(VoiceHandle voice, Change change);
    MixerVoice *findVoice(VoiceHandle voice); // caller holds m_mutex
    const MixerVoice *findVoice(VoiceHandle voice) const;

    mutable std::mutex m_mutex; // guards m_mixer
    MixerState m_mixer;
    std::map<AudioSourceId, Source> m_sources; // event loop only
    bool m_initialised = false;
    SdlOutput m_output;
    int m_sampleRate = 44100;
    int m_bufferSize = 2048;
    AudioSourceId m_lastSource = 0;
    double m_headSeconds = defaultHeadSeconds;
    std::uint64_t m_run = 0; // moves on at every deinit: decodes from before are dropped
    // Gone with the engine: a decode that ends after it touches nothing.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    VoiceHandle m_lastVoice = 0;
    SpectrumAnalyzer m_analyzer;
    // The visualization data of the mix as last analysed, and which state of the mixer's
    // history it shows: the history changes once per device buffer, the reads come far
    // more often, and only new samples are worth a transform.
    VisualizationData m_analysed {};
    std::optional<std::uint64_t> m_analysedGeneration;
};
