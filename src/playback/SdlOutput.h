#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QString>

#include "playback/AudioEngine.h"

// The audio engine's SDL output, opened and closed on a thread of its own. A sound server
// can take the better part of a second to open or close a stream, and a new stream on an
// idle server may wait up to two seconds before it takes its first samples: the event loop
// never waits for either, and the device is not closed between two titles.
//
// The device opens while voices exist (playing or paused: a paused voice feeds the stream
// silence, so its resume is heard at once) and closes once none has existed for the
// linger time. Where no output opens, SDL's dummy output takes the sound at real-time
// speed, and missing says why. An output that worked and went away (the sound server was
// stopped or restarted) is lost: the mix then holds its voices where they are, and the
// output is opened again every second until it comes back.
//
// Only the worker thread calls SDL's audio functions; the event loop sets the demand and
// reads the status, and the SDL audio thread reads holding().
class SdlOutput
{
public:
    using Callback = void (*)(void *userData, unsigned char *stream, int length);

    struct Status
    {
        bool open = false;
        bool lost = false; // an output that worked is gone; voices wait for it
        std::optional<QString> missing; // why the sound goes to the silent output
        QString lostReason;
    };

    static constexpr std::chrono::milliseconds defaultLinger { 3000 };

    SdlOutput(Callback callback, void *userData);
    ~SdlOutput();
    SdlOutput(const SdlOutput &) = delete;
    SdlOutput &operator=(const SdlOutput &) = delete;

    // Starts SDL's audio on the worker (the system's output, else the silent one); returns
    // once that is known.
    EngineError start(int sampleRate, int bufferFrames);
    // Closes the device and SDL's audio, and ends the worker.
    void stop();
    bool isStarted() const { return m_worker.joinable(); }

    // Whether voices exist; the worker opens or (after the linger time) closes the device.
    void setDemand(bool voicesExist);
    void setLinger(std::chrono::milliseconds linger);
    Status status() const;
    // The mix holds its voices: the output they played into is gone. Read on the audio
    // thread.
    bool holding() const { return m_lost.load(std::memory_order_acquire); }
    // Waits until the device is open exactly when voices exist (the linger included); for
    // tests.
    bool waitUntilSettled(int timeoutMs) const;

private:
    using Clock = std::chrono::steady_clock;

    void run(int sampleRate, int bufferFrames);
    bool startAudio(bool silent);
    void stopAudio();
    void openDevice();
    void closeDevice();
    void checkDevice();

    Callback m_callback;
    void *m_userData;
    std::thread m_worker;

    mutable std::mutex m_mutex; // guards what follows up to m_lost
    mutable std::condition_variable m_changed;
    bool m_quit = false;
    bool m_wanted = false;
    std::optional<Clock::time_point> m_closeAt;
    std::chrono::milliseconds m_linger = defaultLinger;
    std::optional<EngineError> m_startResult;
    Status m_status;

    std::atomic<bool> m_lost { false };

    // The worker's own.
    std::uint32_t m_device = 0;
    bool m_audioStarted = false;
    bool m_onSilentOutput = false; // SDL runs its dummy driver because no output opened
    bool m_outputWorked = false; // a system output was open in this run
    QByteArray m_workingDriver; // the SDL driver of that output
    Clock::time_point m_nextRetry {};
    int m_sampleRate = 44100;
    int m_bufferFrames = 2048;
};
