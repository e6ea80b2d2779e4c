/*
 * Stands in for the audio engine with plain maps of sources and voices, which tests may read and
 * change directly. Control runs as with a real engine: init, then loadFile for a source id, then
 * play for a voice handle that the remaining voice calls take. No time passes here, so a position
 * changes only when a test writes it. Failures come back as error texts, for stale ids and handles
 * as well as for those a test asks for.
 */
#pragma once

#include <map>
#include <set>

#include <QString>

#include "core/Async.h"
#include "playback/AudioEngine.h"

// An audio engine whose voices move only when a test says so. Loads complete at once
// unless a test holds them back with holdLoads, and a path can be set to fail.
class FakeAudioEngine : public AudioEngine
{
public:
    struct Voice
    {
        AudioSourceId source = 0;
        double position = 0.0;
        double volume = 1.0;
        double speed = 1.0;
        double pitchParameter = 0.5;
        bool paused = false;
    };

    bool initFails = false;
    int initCount = 0;
    int deinitCount = 0;
    // Read when a load starts, so changing it while that load is held back affects only later
    // loads.
    double nextLength = 10.0; // seconds, for the next loaded source
    std::map<QString, QString> loadErrors; // path -> error text
    bool holdLoads = false; // loads wait for releaseLoad
    std::map<AudioSourceId, double> sources;
    std::set<AudioSourceId> pitchShifted;
    std::vector<AudioSourceId> disposedSources;
    // An entry exists exactly as long as its handle is valid; stop, endVoice, deinit and disposing
    // of its source remove it.
    std::map<VoiceHandle, Voice> voices;
    bool visualizationOn = false;
    VisualizationData data {};
    std::optional<QString> noOutput; // the reason the voices play into no output

    void releaseLoad(const QString &path) { gate(path).complete(); }
    // Plays the voice to its end the way the engine would: the handle goes invalid.
    void endVoice(VoiceHandle voice) { voices.erase(voice); }

    bool isInitialised() const override { return m_initialised; }
    EngineError init(int, int, int) override
    {
        // Counted before the failure check, so failed attempts are included.
        ++initCount;
        if (initFails) {
            return QStringLiteral("no output device");
        }
        m_initialised = true;
        return std::nullopt;
    }
    void deinit() override
    {
        ++deinitCount;
        m_initialised = false;
        // Ids keep counting up across a deinit, so an id from before it cannot match a source or
        // voice made after the next init. The records of disposed sources, pitch shifts and loaded
        // paths stay too.
        sources.clear();
        voices.clear();
    }
    // The path is taken by value because it is used again after the wait, when a caller's string
    // could be gone.
    QCoro::Task<EngineResult<AudioSourceId>> loadFile(QString path) override
    {
        if (!m_initialised) {
            co_return EngineResult<AudioSourceId>::failure(QStringLiteral("not initialised"));
        }
        const double length = nextLength;
        if (holdLoads) {
            auto opened = gate(path).wait();
            co_await opened;
        }
        // Checked a second time because deinit may run while the load is held; without this a
        // source would appear in an engine that is already closed.
        if (!m_initialised) {
            co_return EngineResult<AudioSourceId>::failure(QStringLiteral("not initialised"));
        }
        // Looked up after the wait, so a test can still make a held load fail before releasing it.
        if (auto it = loadErrors.find(path); it != loadErrors.end()) {
            co_return EngineResult<AudioSourceId>::failure(it->second);
        }
        // Ids start at 1, so 0 is never handed out.
        const AudioSourceId id = ++m_lastSource;
        sources[id] = length;
        loadedPaths[id] = path;
        co_return EngineResult<AudioSourceId> { id, {} };
    }
    QCoro::Task<EngineError> disposeSource(AudioSourceId source) override
    {
        // The erase both tests for the source and removes it, so a second disposal fails and is
        // not recorded twice.
        if (!m_initialised || !sources.erase(source)) {
            co_return QStringLiteral("invalid source");
        }
        disposedSources.push_back(source);
        // Voices end with their source, so their handles turn invalid in the same call.
        std::erase_if(
            voices, [source](const auto &entry) { return entry.second.source == source; });
        co_return std::nullopt;
    }
    EngineResult<VoiceHandle> play(
        AudioSourceId source, double volume, double, bool paused, bool) override
    {
        if (!m_initialised || !sources.count(source)) {
            return EngineResult<VoiceHandle>::failure(QStringLiteral("invalid source"));
        }
        // One source may have several voices, each with its own handle. The unnamed arguments are
        // ignored.
        voices[++m_lastVoice] = Voice { source, 0.0, volume, 1.0, 0.5, paused };
        return { m_lastVoice, {} };
    }
    EngineError setPause(VoiceHandle voice, bool paused) override
    {
        return change(voice, [paused](Voice &v) { v.paused = paused; });
    }
    QCoro::Task<EngineError> stop(VoiceHandle voice) override
    {
        co_return voices.erase(voice) ? std::nullopt : EngineError(QStringLiteral("invalid voice"));
    }
    bool isValidVoiceHandle(VoiceHandle voice) override { return voices.count(voice) > 0; }
    std::optional<QString> missingOutput() const override { return noOutput; }
    EngineResult<double> position(VoiceHandle voice) const override
    {
        auto it = voices.find(voice);
        if (it == voices.end()) {
            return EngineResult<double>::failure(QStringLiteral("invalid voice"));
        }
        return { it->second.position, {} };
    }
    EngineResult<double> length(AudioSourceId source) const override
    {
        auto it = sources.find(source);
        if (it == sources.end()) {
            return EngineResult<double>::failure(QStringLiteral("invalid source"));
        }
        return { it->second, {} };
    }
    EngineError setVolume(VoiceHandle voice, double volume) override
    {
        return change(voice, [volume](Voice &v) { v.volume = volume; });
    }
    EngineError setRelativePlaySpeed(VoiceHandle voice, double speed) override
    {
        return change(voice, [speed](Voice &v) { v.speed = speed; });
    }
    EngineError activatePitchShift(AudioSourceId source) override
    {
        if (!sources.count(source)) {
            return QStringLiteral("invalid source");
        }
        pitchShifted.insert(source);
        return std::nullopt;
    }
    EngineError setFilterParameter(VoiceHandle voice, int parameter, double value) override
    {
        // Both ends of the range are accepted: 1.0 is stored, 1.01 is refused. This comes before
        // the voice lookup, so a bad value on an invalid voice reports "refused".
        if (parameter != pitchShiftParameter || value < 0.0 || value > 1.0) {
            return QStringLiteral("refused");
        }
        return change(voice, [value](Voice &v) { v.pitchParameter = value; });
    }
    EngineError setVisualizationEnabled(bool enabled) override
    {
        if (!m_initialised) {
            return QStringLiteral("not initialised");
        }
        visualizationOn = enabled;
        return std::nullopt;
    }
    EngineError readVisualization(VisualizationData &out) override
    {
        // visualizationOn survives a deinit, so both conditions are needed. On failure the
        // caller's data is left as it was.
        if (!m_initialised || !visualizationOn) {
            return QStringLiteral("visualization off");
        }
        out = data;
        return std::nullopt;
    }

    std::map<AudioSourceId, QString> loadedPaths;

private:
    template <typename F> EngineError change(VoiceHandle voice, F f)
    {
        // Uses find, since operator[] would create a voice for an unknown handle and make it
        // valid.
        auto it = voices.find(voice);
        if (it == voices.end()) {
            return QStringLiteral("invalid voice");
        }
        f(it->second);
        return std::nullopt;
    }
    CompletionSignal &gate(const QString &path)
    {
        // Made by whichever asks first, the load or the release, and never removed, so the
        // reference stays good while a load waits on it. Loads of the same path share one signal.
        auto &slot = m_gates[path];
        if (!slot) {
            slot = std::make_unique<CompletionSignal>();
        }
        return *slot;
    }

    bool m_initialised = false;
    AudioSourceId m_lastSource = 0;
    VoiceHandle m_lastVoice = 0;
    std::map<QString, std::unique_ptr<CompletionSignal>> m_gates;
};
