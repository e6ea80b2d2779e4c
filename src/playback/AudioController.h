#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/BroadcastStream.h"
#include "core/Observable.h"
#include "playback/AudioEngine.h"
#include "playback/PlayState.h"
#include "playback/VisualizerProcessing.h"
#include "settings/VisualizerMode.h"

class QTimer;

using AudioDuration = std::chrono::microseconds;

// One event of the controller's event stream. Equality ignores volume and rate.
struct AudioPlayerEvent
{
    PlayerEventType kind = PlayerEventType::idle;
    AudioDuration position { 0 };
    AudioDuration duration { 0 };
    double volume = 1.0;
    double rate = 1.0;
    // Why an error event was raised, when the controller knows; empty otherwise.
    QString error {};

    bool operator==(const AudioPlayerEvent &other) const
    {
        return kind == other.kind && position == other.position && duration == other.duration;
    }
    QString toString() const;
};

// One picture of the visualizer: 256 waveform values and the spectrum (256 bins or the
// configured number of bands).
struct VisualizationFrame
{
    FloatList wave;
    FloatList fft;
};

// A view of a stream that passes only the items a test accepts.
template <typename T> class FilteredStream
{
public:
    FilteredStream(BroadcastStream<T> &parent, std::function<bool(const T &)> accepts)
        : m_parent(&parent)
        , m_accepts(std::move(accepts))
    {
    }
    [[nodiscard]] Subscription subscribe(typename BroadcastStream<T>::Listener listener)
    {
        return m_parent->subscribe(
            [accepts = m_accepts, listener = std::move(listener)](const T &item) {
                if (accepts(item)) {
                    listener(item);
                }
            });
    }

private:
    BroadcastStream<T> *m_parent;
    std::function<bool(const T &)> m_accepts;
};

using AudioEventStream = FilteredStream<AudioPlayerEvent>;

// The event stream split by kind (pitch, buffering and idle have no stream of their own).
struct AudioEventStreams
{
    AudioEventStream playlist, playing, paused, stopped, completed, position, duration, volume,
        rate, buffer, subtitle, error;
};

// The configured visualizer mode; [Settings] VisualiserMode and the visualizer's own
// controls set it.
extern Observable<int> waveformPollInterval; // ms, 33
extern Observable<int> fftPollInterval; // ms, 4

// What the controller reads from the settings and the rest of the playback engine. The
// start-up wires these; left alone, the visualizer counts as off and nothing plays here.
struct AudioControllerInputs
{
    std::function<bool()> visualizerEnabled = [] { return false; };
    std::function<bool()> isAudioMedia = [] { return false; };
    std::function<double()> playbackRate = [] { return 1.0; };
    // A pause holds while the next title is on its way: its voice starts paused.
    std::function<bool()> pauseHeld = [] { return false; };
    // Registers the listener of the current audio file (told on every setting, also of
    // the same path) while the returned handle lives.
    std::function<Subscription(std::function<void(QString)>)> listenToAudioFile {};
};

// The one wrapper of the audio engine: plays audio files as one voice while the
// visualizer is on, reports what happens as player events, detects the end of a track
// and broadcasts a visualization frame on every poll tick.
class AudioController
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int channelCount = 2;
    // Frames a callback of the output mixes: 70 ms. The sound server keeps about one such
    // block queued, so the output outlasts a late wake-up on a busy machine (at 46 ms a
    // machine busy on every core dropped a block now and then), and a resume is still
    // heard within about a tenth of a second.
    static constexpr int bufferSize = 3072;

    explicit AudioController(AudioEngine &engine, AudioControllerInputs inputs = {});
    ~AudioController();
    AudioController(const AudioController &) = delete;
    AudioController &operator=(const AudioController &) = delete;

    void setInputs(AudioControllerInputs inputs) { m_inputs = std::move(inputs); }

    QCoro::Task<> init();
    QCoro::Task<> onAudioFileChanged(QString name);
    QCoro::Task<> loadFile(QString path);
    // Gives the engine's error when starting the voice failed.
    QCoro::Task<EngineError> play();
    bool pause();
    bool resume();
    QCoro::Task<EngineError> stop();
    QCoro::Task<> reset();
    QCoro::Task<> disposeSource();
    void startPolling();
    void stopPolling();
    QCoro::Task<> pollEvents();
    bool isAtTrackEnd(
        std::optional<AudioDuration> position, std::optional<AudioDuration> duration) const;
    std::optional<AudioDuration> currentPosition() const;
    std::optional<AudioDuration> trackLength() const;
    void setVolume(double volume);
    void setRate(double rate);
    void setPitch(double pitch);
    bool isPlaying() const;
    bool isPaused() const;
    // A file is being decoded for a voice (a stop or a newer file drops it).
    bool isLoading() const { return m_loadsInFlight > 0; }
    // A pause came while the file loaded: its voice starts paused.
    bool startsPaused() const { return m_startPaused; }
    // The voice plays into no output, because none of the system's outputs opened.
    bool soundOutputMissing() const { return m_engine.missingOutput().has_value(); }
    // The output that played in this run is gone; the voice waits for it. Followed on each
    // poll tick, with a log line at every change, and told on outputChanges.
    bool outputLost() const { return m_outputLost; }
    BroadcastStream<bool> &outputChanges() { return m_outputChanges; }
    void startVisualizationData();
    void setVisualizerMode(VisualizerMode mode);
    void dispose();

    // The frame of one poll or zeroing tick; an error when the engine refuses its data.
    EngineError computeFrame(bool zeroing = false);
    void startZeroing();
    void cancelZeroing();

    BroadcastStream<AudioPlayerEvent> &events() { return m_events; }
    BroadcastStream<VisualizationFrame> &frames() { return m_frames; }
    BroadcastStream<VisualizerMode> &modes() { return m_modes; }
    AudioEventStreams eventStreams();
    AudioEngine &engine() { return m_engine; }

    PlayState state() const { return m_state; }
    VisualizerMode mode() const { return m_mode; }
    bool initialised() const { return m_initialised; }
    bool disposed() const { return m_disposed; }
    double volume() const { return m_volume; }
    double rate() const { return m_rate; }
    double pitch() const { return m_pitch; }
    int pollIntervalMs() const { return m_pollIntervalMs; }
    int zeroIntervalMs() const { return m_zeroIntervalMs; }
    // Shorter zeroing periods let tests watch a whole decay quickly.
    void setZeroIntervalMs(int milliseconds) { m_zeroIntervalMs = milliseconds; }
    bool isPolling() const { return m_pollTimer != nullptr; }
    bool isZeroing() const { return m_zeroTimer != nullptr; }
    std::optional<AudioSourceId> source() const { return m_source; }
    std::optional<VoiceHandle> handle() const { return m_handle; }
    bool hasAudioData() const { return m_audioData != nullptr; }

private:
    void initialiseEngine();
    void emitStateChange();
    void emitError(const QString &error);
    void emitEvent(PlayerEventType kind, std::optional<AudioDuration> position = std::nullopt,
        std::optional<AudioDuration> duration = std::nullopt);
    void zeroingTick();
    void followOutput();
    void announcePlaying();
    QCoro::Task<> releaseVoice();

    // Counts the loads that decode, for as long as one lives.
    struct LoadInFlight
    {
        explicit LoadInFlight(int &count)
            : m_count(count)
        {
            ++m_count;
        }
        ~LoadInFlight() { --m_count; }
        LoadInFlight(const LoadInFlight &) = delete;
        LoadInFlight &operator=(const LoadInFlight &) = delete;

    private:
        int &m_count;
    };

    AudioEngine &m_engine;
    AudioControllerInputs m_inputs;
    BroadcastStream<AudioPlayerEvent> m_events;
    BroadcastStream<VisualizationFrame> m_frames;
    BroadcastStream<VisualizerMode> m_modes;
    std::optional<AudioSourceId> m_source;
    std::optional<VoiceHandle> m_handle;
    std::unique_ptr<VisualizationData> m_audioData;
    PlayState m_state = PlayState::nothingPlaying;
    std::unique_ptr<QTimer> m_pollTimer;
    int m_pollIntervalMs;
    bool m_polling = false;
    double m_volume = 1.0;
    double m_rate = 1.0;
    double m_pitch = 1.0;
    std::optional<AudioDuration> m_lastPosition { AudioDuration { 0 } };
    std::optional<AudioDuration> m_lastDuration { AudioDuration { 0 } };
    std::optional<PlayState> m_lastState { PlayState::nothingPlaying };
    VisualizerMode m_mode;
    bool m_initialised = false;
    bool m_disposed = false;
    bool m_playGuard = false;
    std::unique_ptr<QTimer> m_zeroTimer;
    int m_zeroIntervalMs = 250;
    Subscription m_audioFileListener;
    // Moves on at every load and every stop, so a load overtaken by either drops what it
    // loaded.
    quint64 m_loadGeneration = 0;
    int m_loadsInFlight = 0;
    bool m_startPaused = false;
    bool m_outputLost = false;
    bool m_playingUnannounced = false; // playing, told once the output is open
    BroadcastStream<bool> m_outputChanges;
};

// The process's one controller, created on first use with the real engine.
AudioController &audioController();

// Restores the mode and poll globals to their start values.
void resetAudioControllerGlobalsForTesting();
