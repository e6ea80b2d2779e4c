#include "playback/SdlOutput.h"

#include <SDL.h>

#include "playback/SoundOutput.h"

namespace {

// How often an open device is checked for a lost stream, and a lost one tried again.
constexpr std::chrono::milliseconds checkInterval { 100 };
constexpr std::chrono::milliseconds retryInterval { 1000 };

QString sdlError() { return QString::fromUtf8(SDL_GetError()); }

} // namespace

SdlOutput::SdlOutput(Callback callback, void *userData)
    : m_callback(callback)
    , m_userData(userData)
{
}

SdlOutput::~SdlOutput() { stop(); }

EngineError SdlOutput::start(int sampleRate, int bufferFrames)
{
    if (isStarted()) {
        return std::nullopt;
    }
    {
        std::lock_guard lock(m_mutex);
        m_quit = false;
        m_wanted = false;
        m_closeAt.reset();
        m_startResult.reset();
        m_status = Status {};
    }
    m_lost.store(false, std::memory_order_release);
    m_worker = std::thread([this, sampleRate, bufferFrames] { run(sampleRate, bufferFrames); });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_startResult.has_value(); });
    const EngineError result = *m_startResult;
    lock.unlock();
    if (result) {
        m_worker.join();
    }
    return result;
}

void SdlOutput::stop()
{
    if (!isStarted()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_worker.join();
    m_lost.store(false, std::memory_order_release);
    std::lock_guard lock(m_mutex);
    m_status = Status {};
}

void SdlOutput::setDemand(bool voicesExist)
{
    {
        std::lock_guard lock(m_mutex);
        if (voicesExist == m_wanted) {
            return;
        }
        m_wanted = voicesExist;
        if (voicesExist) {
            m_closeAt.reset();
        } else {
            m_closeAt = Clock::now() + m_linger;
        }
    }
    m_changed.notify_all();
}

void SdlOutput::setLinger(std::chrono::milliseconds linger)
{
    std::lock_guard lock(m_mutex);
    m_linger = linger;
}

SdlOutput::Status SdlOutput::status() const
{
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool SdlOutput::waitUntilSettled(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
        [this] { return m_quit || (m_status.open == m_wanted) || (m_wanted && m_status.lost); });
}

bool SdlOutput::startAudio(bool silent)
{
    stopAudio();
    // Audio only: the window belongs to Qt.
    if (silent) {
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    } else if (!m_workingDriver.isEmpty()) {
        // The output that worked before, not whatever SDL finds first while it is away.
        SDL_SetHintWithPriority(
            SDL_HINT_AUDIODRIVER, m_workingDriver.constData(), SDL_HINT_OVERRIDE);
    }
    m_audioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (silent || !m_workingDriver.isEmpty()) {
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    m_onSilentOutput = silent && m_audioStarted;
    return m_audioStarted;
}

void SdlOutput::stopAudio()
{
    if (m_audioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_audioStarted = false;
        m_onSilentOutput = false;
    }
}

void SdlOutput::openDevice()
{
    SDL_AudioSpec wanted {};
    wanted.freq = m_sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = Uint16(m_bufferFrames);
    wanted.callback = m_callback;
    wanted.userdata = m_userData;
    SDL_AudioSpec obtained {};
    const auto open = [&] {
        return (m_audioStarted || startAudio(false))
            ? SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0)
            : SDL_AudioDeviceID(0);
    };
    SDL_AudioDeviceID device = open();
    std::optional<QString> missing;
    QString lostReason;
    // Another player may have played into the system's output while this one had no
    // title: the first title of the engine waits for it as well.
    const bool worked = m_outputWorked || systemOutputWorked();
    if (device == 0 && worked) {
        // The output played in this run and is away: the voices wait for it rather than
        // play their titles unheard into the silent one.
        lostReason = sdlError();
        startAudio(false); // SDL looks for the server afresh at the next try
        m_nextRetry = Clock::now() + retryInterval;
    } else if (device == 0 && !m_onSilentOutput) {
        const QString error = sdlError();
        if (startAudio(true)) {
            device = open();
        }
        if (device != 0) {
            missing = error;
        }
    }
    if (device != 0 && !m_onSilentOutput) {
        m_outputWorked = true;
        if (const char *driver = SDL_GetCurrentAudioDriver()) {
            m_workingDriver = driver;
        }
        if (m_workingDriver != "dummy" && m_workingDriver != "disk") {
            noteSystemOutputWorked();
        }
    }
    m_device = device;
    const bool lost = device == 0 && worked;
    m_lost.store(lost, std::memory_order_release);
    if (device != 0) {
        SDL_PauseAudioDevice(device, 0);
    }
    std::lock_guard lock(m_mutex);
    m_status.open = device != 0;
    m_status.lost = lost;
    if (lost) {
        m_status.lostReason = lostReason;
    }
    if (device != 0) {
        m_status.missing = m_onSilentOutput ? (missing ? missing : m_status.missing) : std::nullopt;
    }
}

void SdlOutput::closeDevice()
{
    if (m_device == 0) {
        return;
    }
    // Closing waits for a running callback, so nothing touches the mix afterwards.
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    if (m_onSilentOutput) {
        // The next voice looks for the system's outputs again: a sound server may have
        // come up meanwhile.
        startAudio(false);
    }
    std::lock_guard lock(m_mutex);
    m_status.open = false;
}

void SdlOutput::checkDevice()
{
    if (m_device == 0 || m_onSilentOutput
        || SDL_GetAudioDeviceStatus(m_device) != SDL_AUDIO_STOPPED) {
        return;
    }
    // SDL goes on calling back at real-time speed once a stream is gone: the voices would
    // run through their titles unheard. They are held from here on.
    m_lost.store(true, std::memory_order_release);
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    startAudio(false);
    m_nextRetry = Clock::now() + retryInterval;
    std::lock_guard lock(m_mutex);
    m_status.open = false;
    m_status.lost = true;
    m_status.lostReason = QStringLiteral("the audio stream was closed by the sound server");
}

void SdlOutput::run(int sampleRate, int bufferFrames)
{
    m_sampleRate = sampleRate;
    m_bufferFrames = bufferFrames;
    m_outputWorked = false;
    m_workingDriver.clear();
    EngineError result;
    std::optional<QString> missing;
    if (!startAudio(false)) {
        const QString error = sdlError();
        if (startAudio(true)) {
            missing = error;
        } else {
            result = error;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_status.missing = missing;
        m_startResult = result;
    }
    m_changed.notify_all();
    if (result) {
        return;
    }

    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        const bool wanted = m_wanted;
        const auto now = Clock::now();
        const bool closeDue = !wanted && m_device != 0 && (!m_closeAt || now >= *m_closeAt);
        const bool lost = m_lost.load(std::memory_order_acquire);
        lock.unlock();
        if (wanted && m_device == 0 && (!lost || now >= m_nextRetry)) {
            openDevice();
        } else if (closeDue) {
            closeDevice();
        } else {
            checkDevice();
        }
        lock.lock();
        m_changed.notify_all();
        if (m_quit || m_wanted != wanted) {
            continue;
        }
        Clock::time_point until = Clock::now() + std::chrono::hours(1);
        if (m_device != 0) {
            until = Clock::now() + checkInterval;
            if (!m_wanted && m_closeAt) {
                until = std::min(until, *m_closeAt);
            }
        } else if (m_wanted && m_lost.load(std::memory_order_acquire)) {
            until = m_nextRetry;
        }
        m_changed.wait_until(lock, until, [&] { return m_quit || m_wanted != wanted; });
    }
    lock.unlock();
    closeDevice();
    stopAudio();
}
