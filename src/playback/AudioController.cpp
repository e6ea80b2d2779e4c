/*
 * Plays one audio file at a time on an engine and sends out player events and visualizer frames. A
 * new file name leads to loadFile(), which stops the old voice, loads a source and calls play();
 * that starts a voice and a poll timer, whose ticks follow position, output and track end and
 * compute the frames. Source and voice ids are optional members, empty when there is none.
 * Coroutines can be overtaken while suspended, so a load generation number cancels outdated loads,
 * and a disposed flag stops late work.
 */
#include "playback/AudioController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QTimer>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "playback/BeatDetector.h"
#include "playback/SdlAudioEngine.h"
#include "playback/SoundOutput.h"

// Milliseconds between poll ticks: 33 gives about 30 ticks a second, 4 gives 250. The controller
// copies the value at a file change, so a new setting does not alter a timer that is already
// running.
Observable<int> waveformPollInterval(33);
Observable<int> fftPollInterval(4);

namespace {

const QString tag = QStringLiteral("[Audio Controller]: 🎧");

// The caller builds the text whatever the log level is. The messages on the poll path that are
// computed for every frame pass a function to logAtLevel() instead.
void log5(const QString &text) { logAtLevel(tag + text, 5); }

QString quoted(const QString &text) { return u'"' + text + u'"'; }

// Rounds to the nearest microsecond: 1.2345678 s becomes 1,234,568.
AudioDuration fromSeconds(double seconds)
{
    return AudioDuration(std::llround(seconds * 1'000'000.0));
}

// Cuts off the fraction: 1,999,999 µs is still second 1. pollEvents() compares these values to
// notice a new second.
long long wholeSeconds(AudioDuration d) { return d.count() / 1'000'000; }

long long wholeMs(AudioDuration d) { return d.count() / 1'000; }

// Several states share one event kind. States not listed, such as transitioning, are reported as
// buffering.
PlayerEventType eventKindFor(PlayState state)
{
    switch (state) {
    case PlayState::nothingPlaying:
    case PlayState::stopped:
        return PlayerEventType::stopped;
    case PlayState::paused:
        return PlayerEventType::paused;
    case PlayState::playing:
        return PlayerEventType::playing;
    case PlayState::endTrack:
        return PlayerEventType::completed;
    case PlayState::ready:
        return PlayerEventType::idle;
    default:
        return PlayerEventType::buffering;
    }
}

QString optionalDurationText(std::optional<AudioDuration> d)
{
    return d ? QString::number(d->count()) + QStringLiteral("µs") : QStringLiteral("null");
}

} // namespace

QString AudioPlayerEvent::toString() const
{
    return QStringLiteral("Status: PlayerEventType.") + playerEventTypeName(kind)
        + QStringLiteral(", Position: ") + formatDuration(position) + QStringLiteral(", Duration: ")
        + formatDuration(duration) + QStringLiteral(", Volume: ") + QString::number(volume, 'f', 2)
        + QStringLiteral(", Rate: ") + QString::number(rate, 'f', 2);
}

// Does not touch the engine yet; init() does. The engine must outlive the controller.
AudioController::AudioController(AudioEngine &engine, AudioControllerInputs inputs)
    : m_engine(engine)
    , m_inputs(std::move(inputs))
    , m_pollIntervalMs(waveformPollInterval.value())
    , m_mode(visualizerMode.value())
{
}

AudioController::~AudioController() = default;

// Does its work once. A failing engine is only logged here, because loadFile() tries again as long
// as the engine is not initialised.
QCoro::Task<> AudioController::init()
{
    if (m_initialised) {
        log5(QStringLiteral(" Already initialised."));
        co_return;
    }
    m_initialised = true;
    if (!m_engine.isInitialised()) {
        initialiseEngine();
    }
    if (m_inputs.listenToAudioFile && !m_audioFileListener) {
        // Each change runs as a detached task, so a second file may arrive while the first still
        // loads; the generation number in loadFile() settles which one plays. dispose() drops this
        // handle.
        m_audioFileListener = m_inputs.listenToAudioFile([this](QString name) {
            startDetached(
                onAudioFileChanged(std::move(name)), tag + QStringLiteral(" file change"));
        });
    }
}

void AudioController::initialiseEngine()
{
    log5(QStringLiteral(" Initialisation in progress."));
    if (auto error = m_engine.init(sampleRate, channelCount, bufferSize)) {
        log5(QStringLiteral("❌ ERROR: Initialisation failed:\t") + quoted(*error));
    }
    log5(QStringLiteral(" Initialisation complete."));
}

QCoro::Task<> AudioController::onAudioFileChanged(QString name)
{
    if (name.isEmpty()) {
        log5(QStringLiteral(" Media filename empty."));
        co_return;
    }
    if (!m_inputs.isAudioMedia()) {
        log5(QStringLiteral("🚫 Media is not audio. Skipping loadFile."));
        co_return;
    }
    if (!m_inputs.visualizerEnabled()) {
        co_return; // the track player plays it
    }
    log5(QStringLiteral("💾 Media filename changed: ") + quoted(name));
    // A mode that is neither the waveform nor a spectrum keeps the interval already set.
    const VisualizerMode current = visualizerMode.value();
    if (current == VisualizerMode::waveform) {
        m_pollIntervalMs = waveformPollInterval.value();
        log5(QStringLiteral("⏱️ Setting polling interval for WAVEFORM data."));
    } else if (isSpectrumMode(current)) {
        m_pollIntervalMs = fftPollInterval.value();
        log5(QStringLiteral("⏱️ Setting polling interval for FFT data."));
    }
    // The task is made before the await: g++ 12 destroys temporaries of a co_await
    // expression twice when the awaited operation suspends.
    auto loading = loadFile(std::move(name));
    co_await loading;
}

// The path is taken by value because it is still read after the coroutine has been suspended. The
// order matters: stop the old voice, release the old source, decode, check that the request still
// counts, then play.
QCoro::Task<> AudioController::loadFile(QString path)
{
    if (!m_inputs.isAudioMedia()) {
        log5(QStringLiteral("💾 Cannot process non-audio file: ") + quoted(path));
        co_return;
    }
    log5(QStringLiteral("💾 Load File: ") + quoted(path));
    // Checked before the stop, so a missing file leaves the current track playing.
    if (!fileExists(path)) {
        log5(QStringLiteral("💾❌ File not found: ") + path);
        emitEvent(PlayerEventType::error);
        co_return;
    }
    if (!m_engine.isInitialised()) {
        log5(QStringLiteral(" (Re)initialising audioPlayer."));
        initialiseEngine();
        emitEvent(PlayerEventType::buffering);
    }
    // A file that cannot be played (no output device, a file the engine cannot decode) is
    // told to the listeners as an error: otherwise the queue would wait for the end of a
    // track that never started.
    const auto fail = [this](const QString &error) {
        log5(QStringLiteral("❌ loadfile:\tFailed to initialize audio: ") + error);
        emitError(error);
    };
    auto stopping = stop();
    if (auto error = co_await stopping) {
        fail(*error);
        co_return;
    }
    // Taken after the stop, which drops every load before it: a stop or a newer file
    // while this one decodes means it is never heard.
    const quint64 generation = ++m_loadGeneration;
    // Lives until the coroutine ends, so it covers the decoding, play() and each early return.
    // pause() asks isLoading() to tell a load from plain silence.
    const LoadInFlight inFlight(m_loadsInFlight);
    if (m_audioData) {
        log5(QStringLiteral("🚽 Disposing pre-existing audioData."));
        m_audioData.reset();
    }
    // stop() releases a source only together with its voice. A source left without one, after a
    // failed play() or a voice that ran out by itself, is released here.
    auto disposing = disposeSource();
    co_await disposing;
    log5(QStringLiteral(" Opening file: ") + quoted(path));
    auto loading = m_engine.loadFile(path); // not inside the co_await: see above
    auto loaded = co_await loading;
    // Tested before the result, so that after dispose() neither an error is reported nor a source
    // stored.
    if (m_disposed) {
        co_return; // the engine is gone, and with it the source
    }
    if (!loaded.ok()) {
        fail(loaded.error);
        co_return;
    }
    // If file A took generation 5 and file B arrives while A decodes, B's stop raises the number
    // to 6 and B itself takes 7. A then finds 5 != 7 and releases the source it has just loaded,
    // which no member refers to yet.
    if (generation != m_loadGeneration) {
        // A stop or a newer file came while this one decoded: only the last request plays.
        log5(QStringLiteral(" Stopped or replaced while loading; dropping ") + quoted(path) + u'.');
        auto dropping = m_engine.disposeSource(*loaded.value);
        co_await dropping;
        co_return;
    }
    m_source = *loaded.value;
    // Makes listeners hear buffering before playing, and keeps play() from taking a leftover
    // playing state for a running voice.
    m_state = PlayState::transitioning;
    emitStateChange();
    startVisualizationData();
    auto playing = play();
    if (auto error = co_await playing) {
        fail(*error);
    }
}

// Starts a voice for the loaded source. An empty result also covers the cases where nothing is
// started: no source, already playing, or a play() still under way. Only a refusal by the engine
// is returned as an error.
QCoro::Task<EngineError> AudioController::play()
{
    log5(QStringLiteral("▶️ Play requested."));
    if (m_playGuard) {
        log5(QStringLiteral(" Play called twice. Ignoring."));
        co_return std::nullopt;
    }
    m_playGuard = true;
    // Clears the guard on every return path, errors included; a guard left set would make each
    // later play() a no-op.
    struct GuardRelease
    {
        bool &guard;
        ~GuardRelease() { guard = false; }
    } release { m_playGuard };

    if (!m_source) {
        log5(QStringLiteral(" Play: NULL source."));
        m_state = PlayState::nothingPlaying;
        stopPolling();
        emitStateChange();
        co_return std::nullopt;
    }
    log5(QStringLiteral(" Play: Source is valid."));
    if (m_state == PlayState::playing) {
        log5(QStringLiteral(" Play: Already playing; no second voice."));
        co_return std::nullopt;
    }
    log5(QStringLiteral(" Play: Getting handle."));
    // The filter is switched on for the source before the voice starts; setPitch() below then sets
    // its parameter on the voice.
    if (auto error = m_engine.activatePitchShift(*m_source)) {
        co_return error;
    }
    // A pause that came while the file loaded holds: the voice starts paused.
    const bool startPaused = std::exchange(m_startPaused, false) || m_inputs.pauseHeld();
    // The exchange above has cleared m_startPaused, so a pause requested during the load holds
    // back this voice only and not the next track.
    auto voice = m_engine.play(*m_source, 1.0, 0.0, startPaused, false);
    if (!voice.ok()) {
        co_return voice.error;
    }
    // Must be stored before the settings below: setRate() and setPitch() do nothing to the engine
    // without a handle.
    m_handle = *voice.value;
    log5(QStringLiteral(" Play: Handle is valid. Playing."));
    setVolume(m_volume);
    const double rate = m_inputs.playbackRate();
    setRate(rate);
    // The pitch shifter cancels the pitch change of a changed play speed, so a faster
    // rate keeps the original key.
    setPitch(rate > 0.0 ? 1.0 / rate : 1.0);
    // No polling starts for a paused voice; resume() starts it.
    if (startPaused) {
        log5(QStringLiteral(" Play: Paused while loading; the voice waits for resume."));
        m_state = PlayState::paused;
        emitStateChange();
        co_return std::nullopt;
    }
    m_state = PlayState::playing;
    announcePlaying();
    log5(QStringLiteral(" Play: Starting event polling."));
    // Also needed while the announcement is still pending, because the poll ticks make it once the
    // output is ready.
    startPolling();
    co_return std::nullopt;
}

// True when the voice is paused now or will start paused. False when nothing plays, which includes
// a voice already paused, and when the engine refuses.
bool AudioController::pause()
{
    log5(QStringLiteral("⏸️ Pause."));
    if (!m_handle && isLoading()) {
        log5(QStringLiteral(" Pause while loading: the voice will start paused."));
        m_startPaused = true;
        return true;
    }
    if (!isPlaying()) {
        return false;
    }
    if (auto error = m_engine.setPause(*m_handle, true)) {
        logAtLevel(tag + QStringLiteral("❌ Pause failed: ") + *error, 1);
        return false;
    }
    m_state = PlayState::paused;
    emitStateChange();
    // The position stands still during a pause, so the poll timer gives way to the zero timer,
    // which lets the visualizer sink to rest.
    stopPolling();
    startZeroing();
    return true;
}

bool AudioController::resume()
{
    log5(QStringLiteral("⏯️ Resume."));
    // Takes back a pause requested during a load. There is no voice yet, so there is no state to
    // change or announce.
    if (!m_handle && m_startPaused) {
        m_startPaused = false; // the file that loads starts playing
        return true;
    }
    if (isPaused()) {
        if (auto error = m_engine.setPause(*m_handle, false)) {
            logAtLevel(tag + QStringLiteral("❌ Resume failed: ") + *error, 1);
            return false;
        }
        m_state = PlayState::playing;
        announcePlaying();
        // A zero timer left running would send frames of its own in between those of the poll
        // ticks.
        cancelZeroing();
        startPolling();
        return true;
    }
    m_state = PlayState::nothingPlaying;
    emitStateChange();
    return false;
}

// Needs a voice: stop() and reset() check m_handle before they call it. It leaves m_state alone,
// so that the caller decides whether this was a stop or the end of a track.
QCoro::Task<> AudioController::releaseVoice()
{
    auto stopping = m_engine.stop(*m_handle);
    if (auto error = co_await stopping) {
        // The voice is gone either way; a voice that already ended is no fault.
        logAtLevel(tag + QStringLiteral(" Stopping the voice: ") + *error, 5);
    }
    m_handle.reset();
    stopPolling();
    auto disposing = disposeSource();
    co_await disposing;
}

// The result is empty even if the engine reports an error, which releaseVoice() only logs. Without
// both a source and a voice the state stays as it is and no event goes out, but a load under way
// is still cancelled.
QCoro::Task<EngineError> AudioController::stop()
{
    log5(QStringLiteral("⏹️ Stop."));
    ++m_loadGeneration; // a file still loading is never played
    m_startPaused = false;
    startZeroing();
    if (m_source && m_handle) {
        auto releasing = releaseVoice();
        co_await releasing;
        m_state = PlayState::stopped;
        emitStateChange();
    }
    co_return std::nullopt;
}

// Releases the voice without announcing a stop. pollEvents() uses it at the end of a track and
// then reports endTrack itself.
QCoro::Task<> AudioController::reset()
{
    log5(QStringLiteral(" Reset."));
    if (!m_source) {
        logAtLevel(tag + QStringLiteral("❗ WARNING: Null source."), 2);
        m_state = PlayState::nothingPlaying;
        emitStateChange();
        co_return;
    }
    if (!m_handle) {
        logAtLevel(tag + QStringLiteral("❗ WARNING: Null handle."), 2);
        emitEvent(PlayerEventType::error);
        co_return;
    }
    auto releasing = releaseVoice();
    co_await releasing;
    startZeroing();
}

QCoro::Task<> AudioController::disposeSource()
{
    if (!m_source) {
        co_return;
    }
    log5(QStringLiteral("🗑️ Disposing Source."));
    // The id is copied and the member cleared before the await, so a call that comes in while the
    // engine is busy finds no source and cannot dispose of the same one twice.
    const AudioSourceId id = *m_source;
    m_source.reset();
    auto disposing = m_engine.disposeSource(id);
    if (auto error = co_await disposing) {
        logAtLevel(tag + QStringLiteral(" Disposing the source: ") + *error, 5);
    }
}

void AudioController::startPolling()
{
    log5(QStringLiteral(" Start event polling timer - will update every %1 milliseconds.")
             .arg(m_pollIntervalMs));
    // Replaces a running timer, so there is at most one and it uses the current interval.
    stopPolling();
    m_pollTimer = std::make_unique<QTimer>();
    // Qt's default coarse timers may be off by about 5 percent; precise ones aim at the
    // millisecond.
    m_pollTimer->setTimerType(Qt::PreciseTimer);
    m_pollTimer->setInterval(m_pollIntervalMs);
    // The timer is also the context of the connection, so destroying it ends the ticks.
    QObject::connect(m_pollTimer.get(), &QTimer::timeout, m_pollTimer.get(), [this] {
        static const QString what = tag + QStringLiteral(" poll"); // up to 250 times a second
        startDetached(pollEvents(), what);
    });
    m_pollTimer->start();
}

void AudioController::stopPolling()
{
    log5(QStringLiteral(" Stop event polling timer."));
    m_pollTimer.reset();
}

// One poll tick. m_polling turns away ticks that arrive while an earlier one is suspended in
// reset(), so each way out after it is set has to clear it again; otherwise polling would stand
// still for good.
QCoro::Task<> AudioController::pollEvents()
{
    if (m_polling || m_disposed) {
        co_return;
    }
    m_polling = true;
    if (!m_source) {
        m_polling = false;
        co_return;
    }
    if (!m_handle) {
        m_state = PlayState::nothingPlaying;
        stopPolling();
        emitStateChange();
    } else if (!m_engine.isValidVoiceHandle(*m_handle)) {
        // The engine no longer knows the voice, which is taken as the end of the track. The source
        // stays until the next load releases it.
        m_state = PlayState::endTrack;
        m_handle.reset();
        stopPolling();
        emitStateChange();
    } else {
        followOutput();
        const auto p = currentPosition();
        const auto d = trackLength();
        // Duration and position are sent only when their whole second changes. A position going
        // from 1,996,000 to 2,000,000 µs passes from second 1 to 2 and is sent; the ticks within
        // second 2 send nothing more, even at 250 a second.
        if (d && (!m_lastDuration || wholeSeconds(*m_lastDuration) != wholeSeconds(*d))) {
            m_lastDuration = d;
            emitEvent(PlayerEventType::duration, p, d);
        }
        if (p && (!m_lastPosition || wholeSeconds(*m_lastPosition) != wholeSeconds(*p))) {
            m_lastPosition = p;
            emitEvent(PlayerEventType::position, p, d);
        }
        // True only when both values are known, so p and d may be dereferenced inside.
        if (isAtTrackEnd(p, d)) {
            logAtLevel(tag
                    + QStringLiteral(" [Polling]: Track end detected at %1ms / %2ms")
                          .arg(wholeMs(*p))
                          .arg(wholeMs(*d)),
                4);
            // Voice and source are released before endTrack is announced, so a listener that
            // starts the next file finds no old voice in the way.
            auto resetting = reset();
            co_await resetting;
            m_state = PlayState::endTrack;
            emitStateChange();
        }
    }
    // Asked again because the branches above may have dropped the voice; after a track end no
    // frame is computed.
    if (m_source && m_handle) {
        if (auto error = computeFrame()) {
            logAtLevel(tag + QStringLiteral(" Polling timer error: ") + *error, 1);
        }
    }
    m_polling = false;
}

// Compares whole milliseconds. For a track of 180,000 ms, 179,924 is not yet the end (76 left) but
// 179,925 is (75 left). A position at or past the length also counts as the end, while an unknown
// position or length does not.
bool AudioController::isAtTrackEnd(
    std::optional<AudioDuration> position, std::optional<AudioDuration> duration) const
{
    if (!position || !duration) {
        logAtLevel(tag + QStringLiteral("🟪 isAtTrackEnd: Detected null track."), 1);
        return false;
    }
    const long long p = wholeMs(*position);
    const long long d = wholeMs(*duration);
    if (p < d) {
        const bool atEnd = d - p < 76;
        if (atEnd) {
            log5(QStringLiteral("🟪 isAtTrackEnd: Detected track end."));
        }
        return atEnd;
    }
    log5(QStringLiteral("🟪 isAtTrackEnd: Detected track over-run."));
    return true;
}

// Empty both without a voice and when the engine cannot tell, so callers treat the two alike.
std::optional<AudioDuration> AudioController::currentPosition() const
{
    if (!m_source || !m_handle) {
        return std::nullopt;
    }
    const auto seconds = m_engine.position(*m_handle);
    return seconds.ok() ? std::optional(fromSeconds(*seconds.value)) : std::nullopt;
}

// Needs only the source, not a voice.
std::optional<AudioDuration> AudioController::trackLength() const
{
    if (!m_source) {
        return std::nullopt;
    }
    const auto seconds = m_engine.length(*m_source);
    return seconds.ok() ? std::optional(fromSeconds(*seconds.value)) : std::nullopt;
}

void AudioController::setVolume(double volume)
{
    // Kept also without a voice: the saved volume arrives before the first track, and
    // play applies it to the voice it starts.
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_handle) {
        if (auto error = m_engine.setVolume(*m_handle, m_volume)) {
            logAtLevel(tag + QStringLiteral("❌ Error setting volume: ") + *error, 1);
        }
    }
    // Sent even without a voice or after an engine error, since the event carries the kept value.
    emitEvent(PlayerEventType::volume);
}

// Unlike the volume, the rate is not kept without a voice; play() reads it from the inputs for
// each voice it starts. Values outside 0.25 to 4 are clamped, so 5 becomes 4.
void AudioController::setRate(double rate)
{
    if (!m_handle) {
        emitEvent(PlayerEventType::buffering);
        logAtLevel(tag + QStringLiteral("❌ Error setting playback rate: Invalid handle."), 1);
        return;
    }
    log5(QStringLiteral(" Setting playback rate: ") + QString::number(rate) + u'.');
    m_rate = std::clamp(rate, 0.25, 4.0);
    if (auto error = m_engine.setRelativePlaySpeed(*m_handle, m_rate)) {
        logAtLevel(tag + QStringLiteral("❌ Error setting playback rate: ") + *error, 1);
    }
    emitEvent(PlayerEventType::rate);
}

// Pitch 1 gives (0 + 1) / 2 = 0.5, pitch 2 gives 1 and pitch 0.5 gives 0. For a rate of 2, play()
// asks for 1 / 2 = 0.5 and so arrives at parameter 0. Pitches outside 0.5 to 2 end at the nearer
// limit.
void AudioController::setPitch(double pitch)
{
    if (!m_handle) {
        return;
    }
    m_pitch = std::clamp(pitch, 0.1, 4.0);
    // The filter's parameter spans two octaves, 0.5 being the natural pitch.
    const double parameter = std::clamp((std::log2(m_pitch) + 1.0) / 2.0, 0.0, 1.0);
    if (auto error = m_engine.setFilterParameter(*m_handle, pitchShiftParameter, parameter)) {
        log5(QStringLiteral(" Pitch not changed: ") + *error);
    }
    emitEvent(PlayerEventType::pitch);
}

void AudioController::announcePlaying()
{
    // The voice plays once its output is open: only then is it heard (or known to play
    // into no output). Until then the poll ticks look again.
    m_playingUnannounced = !m_engine.outputReady();
    // m_state is already playing here; only the event is held back.
    if (m_playingUnannounced) {
        return;
    }
    // A missing output is reported, but playing is announced all the same.
    if (const auto missing = m_engine.missingOutput()) {
        reportNoSoundOutput(QStringLiteral("audio engine"), *missing);
    }
    emitStateChange();
}

// Called on each poll tick that finds a live voice. A loss is reported on change only: one log
// line and one entry in m_outputChanges when the output goes, and one of each when it returns,
// however many ticks lie between.
void AudioController::followOutput()
{
    if (m_playingUnannounced && m_state == PlayState::playing) {
        announcePlaying();
    }
    const std::optional<QString> lost = m_engine.lostOutput();
    if (lost.has_value() == m_outputLost) {
        return;
    }
    m_outputLost = lost.has_value();
    if (m_outputLost) {
        logAtLevel(tag + QStringLiteral("🔇 The sound output was lost (") + *lost
                + QStringLiteral("). The title waits until it is back."),
            1);
    } else {
        logAtLevel(tag + QStringLiteral("🔊 The sound output is back; the title plays on."), 1);
    }
    m_outputChanges.add(m_outputLost);
}

bool AudioController::isPlaying() const { return m_handle && m_state == PlayState::playing; }

bool AudioController::isPaused() const { return m_handle && m_state == PlayState::paused; }

// Setting m_state tells no one; this call does. It compares states, not event kinds, so stopped
// followed by nothingPlaying sends the stopped event twice.
void AudioController::emitStateChange()
{
    if (m_lastState && *m_lastState == m_state) {
        return;
    }
    m_lastState = m_state;
    emitEvent(eventKindFor(m_state));
}

// Missing values go out as 0: a volume event in the middle of a track carries position 0 and
// duration 0. Listeners must take the position from position events.
void AudioController::emitEvent(PlayerEventType kind, std::optional<AudioDuration> position,
    std::optional<AudioDuration> duration)
{
    if (m_disposed || m_events.isClosed()) {
        return;
    }
    logAtLevel(6, [&] {
        return QStringLiteral("[DEBUG] ") + tag + QStringLiteral("📡 Emitting: ")
            + playerEventTypeName(kind) + QStringLiteral(" Position: ")
            + optionalDurationText(position) + QStringLiteral(" Duration: ")
            + optionalDurationText(duration);
    });
    m_events.add(AudioPlayerEvent { kind, position.value_or(AudioDuration { 0 }),
        duration.value_or(AudioDuration { 0 }), m_volume, m_rate });
}

// Does what emitEvent() does for the error kind, but adds the text, which emitEvent() has no
// parameter for.
void AudioController::emitError(const QString &error)
{
    if (m_disposed || m_events.isClosed()) {
        return;
    }
    AudioPlayerEvent event { PlayerEventType::error, AudioDuration { 0 }, AudioDuration { 0 },
        m_volume, m_rate };
    event.error = error;
    m_events.add(event);
}

AudioEventStreams AudioController::eventStreams()
{
    const auto only = [this](PlayerEventType kind) {
        return AudioEventStream(
            m_events, [kind](const AudioPlayerEvent &e) { return e.kind == kind; });
    };
    using K = PlayerEventType;
    // The entries are filters over the one m_events stream and are assigned by position. They
    // share a type, so a swapped pair would still compile; the order has to follow the members of
    // AudioEventStreams.
    return AudioEventStreams { only(K::playlist), only(K::playing), only(K::paused),
        only(K::stopped), only(K::completed), only(K::position), only(K::duration), only(K::volume),
        only(K::rate), only(K::buffer), only(K::subtitle), only(K::error) };
}

// Gives each loaded file a fresh buffer. A refusal by the engine is only logged, since the sound
// does not depend on the frames.
void AudioController::startVisualizationData()
{
    if (auto error = m_engine.setVisualizationEnabled(true)) {
        logAtLevel(tag + QStringLiteral(" Visualization data not available: ") + *error, 5);
    }
    m_audioData = std::make_unique<VisualizationData>();
}

// Announces the mode on m_modes when it differs from the last one. computeFrame() does not read
// m_mode but the shared visualizerMode.
void AudioController::setVisualizerMode(VisualizerMode mode)
{
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    m_modes.add(mode);
}

// Final, and harmless when repeated. The flag is set first so that suspended coroutines and the
// emit methods stop at their checks, and the raised generation drops loads under way. The streams
// close before the engine goes down. The voice and source ids are merely forgotten, because the
// engine takes both with it.
void AudioController::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    stopPolling();
    cancelZeroing();
    m_playGuard = false;
    m_startPaused = false;
    ++m_loadGeneration;
    m_events.close();
    m_outputChanges.close();
    m_frames.close();
    m_modes.close();
    m_audioData.reset();
    m_handle.reset();
    m_source.reset();
    m_lastDuration.reset();
    m_lastPosition.reset();
    m_lastState.reset();
    m_engine.deinit();
    m_audioFileListener.reset();
    log5(QStringLiteral("🗑️ Disposed."));
}

// Sends one frame, or none when nothing plays and no zeroing is asked for. An empty result covers
// both; only a failed read from the engine is an error.
EngineError AudioController::computeFrame(bool zeroing)
{
    if (m_disposed || m_frames.isClosed()) {
        return std::nullopt;
    }
    static const FloatList zeros(visualizationBins, 0.0f);
    VisualizationData zeroData {};
    // Points at zeros until a buffer can be read, so the code below needs no null check.
    const VisualizationData *data = &zeroData;
    if (m_audioData && m_engine.isInitialised()) {
        if (auto error = m_engine.readVisualization(*m_audioData)) {
            return error;
        }
        data = m_audioData.get();
    } else {
        logAtLevel(6, [&] {
            return tag + QStringLiteral(" Raw visualization data is null / invalid length.");
        });
    }

    FloatList wave;
    FloatList fft;
    if (m_state == PlayState::playing) {
        // The first visualizationBins values are the spectrum, the rest the wave. The beat
        // detector gets the raw spectrum in each mode, before any smoothing.
        const FloatList spectrum(data->begin(), data->begin() + visualizationBins);
        detectBeat(spectrum);
        const VisualizerMode current = visualizerMode.value();
        if (current == VisualizerMode::waveform) {
            wave = smoothWave(FloatList(data->begin() + visualizationBins, data->end()));
            // The curve not shown is filled with zeros, so a frame carries both lists in each
            // mode.
            fft = zeros;
        } else if (isSpectrumMode(current)) {
            wave = zeros;
            if (fftPostProcessing.value()) {
                logAtLevel(6, [&] { return tag + QStringLiteral(" Post-processing FFT data."); });
                fft = postProcessSpectrum(spectrum);
            } else {
                fft = smoothSpectrum(spectrum);
            }
        } else {
            wave = zeros;
            fft = zeros;
        }
    } else if (zeroing) {
        // Zeros go through the same smoothing as real data, so the picture sinks over several
        // ticks instead of dropping at once.
        wave = smoothWave(zeros);
        fft = smoothSpectrum(zeros);
    } else {
        return std::nullopt;
    }
    if (m_disposed || m_frames.isClosed()) {
        return std::nullopt;
    }
    m_frames.add(VisualizationFrame { std::move(wave), std::move(fft) });
    return std::nullopt;
}

// Replaces a zero timer that is already running, so repeated stops do not add up to several
// timers.
void AudioController::startZeroing()
{
    cancelZeroing();
    log5(QStringLiteral("➖ Zeroing visualizer."));
    m_zeroTimer = std::make_unique<QTimer>();
    m_zeroTimer->setInterval(m_zeroIntervalMs);
    QObject::connect(
        m_zeroTimer.get(), &QTimer::timeout, m_zeroTimer.get(), [this] { zeroingTick(); });
    m_zeroTimer->start();
}

void AudioController::cancelZeroing() { m_zeroTimer.reset(); }

void AudioController::zeroingTick()
{
    if (m_disposed) {
        return;
    }
    if (auto error = computeFrame(true)) {
        logAtLevel(tag + QStringLiteral(" Zeroing timer error: ") + *error, 1);
        // The timer keeps running, so the next tick tries again.
        return;
    }
    // Only the wave decides whether the picture is at rest. An empty wave counts as resting,
    // because all_of() is true for an empty range.
    const bool atRest = std::all_of(smoothedWave.begin(), smoothedWave.end(),
        [](float v) { return std::abs(v) < waveRestThreshold; });
    if (atRest) {
        cancelZeroing();
        // The last frame holds exact zeros, so no remainder below the threshold stays on screen.
        // The channel count is held at 0 or more before the cast, since a negative one would turn
        // into a huge size.
        m_frames.add(VisualizationFrame { FloatList(visualizationBins, 0.0f),
            FloatList(size_t(std::max(0, visualizerChannels.value())), 0.0f) });
    }
}

// Both objects are built at the first call, the engine first. Statics are destroyed in reverse
// order, so the engine is still there when the controller goes.
AudioController &audioController()
{
    static SdlAudioEngine engine;
    static AudioController controller(engine);
    return controller;
}

namespace {

// Stands after the two intervals because objects of one source file are constructed from top to
// bottom, and these must exist before they are handed over.
const StartValues startValues { waveformPollInterval, fftPollInterval };

} // namespace

// Puts back the mode and the two intervals only; the controller from audioController() keeps its
// state.
void resetAudioControllerGlobalsForTesting()
{
    visualizerMode.reset(VisualizerMode::waveform);
    startValues.restore();
}
