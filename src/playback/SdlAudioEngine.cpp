/*
 * Plays decoded audio files as voices mixed into one stereo float stream. loadFile decodes the
 * head of a file on a worker thread and registers it as a source, completeSource later swaps in
 * the whole file, and play adds a voice that shares the source's samples. The output calls
 * audioCallback, which mixes the voices in m_mixer; m_mutex guards that state against the methods
 * here. m_sources stays out of the mixer's reach, since each voice carries its own reference to
 * its samples. init must succeed before sources and voices can be used, and deinit drops them all.
 */
#include "playback/SdlAudioEngine.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

#include <QtConcurrent/QtConcurrent>

#include "core/Async.h"

#include <qcoro/qcorofuture.h>

namespace {
const QString notInitialised = QStringLiteral("audio engine not initialised");
const QString invalidVoice = QStringLiteral("invalid voice handle");
const QString invalidSource = QStringLiteral("invalid audio source");
} // namespace

// The output gets this object's address as the callback's user data, so the engine must stay where
// it was built.
SdlAudioEngine::SdlAudioEngine()
    : m_output(&SdlAudioEngine::audioCallback, this)
{
}

SdlAudioEngine::~SdlAudioEngine() { deinit(); }

bool SdlAudioEngine::isInitialised() const { return m_initialised; }

EngineError SdlAudioEngine::init(int sampleRate, int channels, int bufferSize)
{
    // A second call changes nothing and reports success, even when it asks for another rate or
    // buffer size.
    if (m_initialised) {
        return std::nullopt;
    }
    if (channels != 2 || sampleRate <= 0 || bufferSize <= 0) {
        return QStringLiteral("unsupported output format");
    }
    {
        // The scratch room, two samples per frame, is sized before the output starts and can call
        // for a mix.
        std::lock_guard lock(m_mutex);
        m_mixer.scratch.resize(size_t(mixerMaxBlockFrames) * 2);
    }
    m_sampleRate = sampleRate;
    m_bufferSize = std::min(bufferSize, 32768);
    if (auto error = m_output.start(m_sampleRate, m_bufferSize)) {
        return error;
    }
    // Set only once the output has started, so after a failure init can be called again.
    m_initialised = true;
    return std::nullopt;
}

std::optional<QString> SdlAudioEngine::missingOutput() const { return m_output.status().missing; }

std::optional<QString> SdlAudioEngine::lostOutput() const
{
    const SdlOutput::Status status = m_output.status();
    return status.lost ? std::optional(status.lostReason) : std::nullopt;
}

void SdlAudioEngine::followVoices()
{
    bool voices = false;
    {
        std::lock_guard lock(m_mutex);
        voices = !m_mixer.voices.empty();
    }
    // Passed on after the lock is released, so the audio thread is not kept from the mixer while
    // the output acts on it.
    m_output.setDemand(voices);
}

void SdlAudioEngine::deinit()
{
    if (!m_initialised) {
        return;
    }
    // The output stops before the voices and sources it plays from are cleared, and before m_mutex
    // is taken, which the callback needs to finish a block.
    m_output.stop();
    m_initialised = false;
    // Tells a decode still running that its engine run is over. The initialised flag alone would
    // not do: after a deinit and a new init it is true again.
    ++m_run;
    std::lock_guard lock(m_mutex);
    m_mixer.voices.clear();
    m_mixer.visualizationEnabled = false;
    m_mixer.history.fill(0.0f);
    // The cleared history counts as new data, so the next readVisualization does not return the
    // analysis of the old sound.
    ++m_mixer.historyGeneration;
    m_sources.clear();
}

void SdlAudioEngine::audioCallback(void *userData, unsigned char *stream, int length)
{
    auto *engine = static_cast<SdlAudioEngine *>(userData);
    // length is in bytes and a frame is two floats: 4096 bytes are 512 frames.
    const int frames = length / int(sizeof(float) * 2);
    if (engine->m_output.holding()) {
        // The stream this device fed is gone: the voices wait where they are.
        std::fill_n(reinterpret_cast<float *>(stream), size_t(frames) * 2, 0.0f);
        return;
    }
    std::lock_guard lock(engine->m_mutex);
    mixAudio(engine->m_mixer, reinterpret_cast<float *>(stream), frames);
}

// Call with m_mutex held and drop the pointer before releasing it: the audio thread and other
// methods change the list. Gives nullptr for a handle that is not in the list.
MixerVoice *SdlAudioEngine::findVoice(VoiceHandle voice)
{
    auto it = std::find_if(m_mixer.voices.begin(), m_mixer.voices.end(),
        [voice](const MixerVoice &v) { return v.handle == voice; });
    return it == m_mixer.voices.end() ? nullptr : &*it;
}

const MixerVoice *SdlAudioEngine::findVoice(VoiceHandle voice) const
{
    return const_cast<SdlAudioEngine *>(this)->findVoice(voice);
}

// Reads m_sources without the lock, as the audio callback works on m_mixer and never looks a
// source up.
EngineError SdlAudioEngine::checkSource(AudioSourceId source) const
{
    if (!isInitialised()) {
        return notInitialised;
    }
    if (!m_sources.count(source)) {
        return invalidSource;
    }
    return std::nullopt;
}

QCoro::Task<EngineResult<AudioSourceId>> SdlAudioEngine::loadFile(QString path)
{
    using Result = EngineResult<AudioSourceId>;
    if (!isInitialised()) {
        co_return Result::failure(notInitialised);
    }
    // The values the decode needs are copied here, so the worker thread never touches the engine,
    // which may be gone before the decode ends.
    const int rate = m_sampleRate;
    const std::uint64_t run = m_run;
    const std::weak_ptr<int> alive = m_lifetime;
    // Built before the await: g++ 12 destroys temporaries of a co_await expression twice
    // when the awaited operation suspends.
    const double head = m_headSeconds;
    auto decoding
        = QtConcurrent::run([path, rate, head]() { return decodeAudioHead(path, rate, head); });
    auto decoded = co_await decoding;
    // Comes first after the wait: it reads only this coroutine's own frame, while the checks below
    // read members that no longer exist once the engine is destroyed.
    if (alive.expired()) {
        co_return Result::failure(notInitialised);
    }
    if (!decoded.ok()) {
        co_return Result::failure(decoded.error);
    }
    if (!isInitialised() || run != m_run) { // deinitialised while decoding
        co_return Result::failure(notInitialised);
    }
    const AudioSourceId id = ++m_lastSource;
    // Registered before completeSource starts, which looks the source up by this id. Ids go on
    // counting through deinit, so an old id never names a newer source.
    m_sources[id] = Source { *decoded.value, false };
    if (!(*decoded.value)->complete) {
        startDetached(completeSource(id, path), QStringLiteral("The audio engine's decode"));
    }
    co_return Result { id, {} };
}

// Decodes the file again from its start and replaces the head in the source and in the voices
// playing it. The source may be disposed of, or the engine stopped or destroyed, during the
// decode; the result is then dropped.
QCoro::Task<> SdlAudioEngine::completeSource(AudioSourceId source, QString path)
{
    const int rate = m_sampleRate;
    const std::uint64_t run = m_run;
    const std::weak_ptr<int> alive = m_lifetime;
    auto decoding = QtConcurrent::run([path, rate]() { return decodeAudioFile(path, rate); });
    auto decoded = co_await decoding;
    if (alive.expired()) {
        co_return;
    }
    auto it = m_sources.find(source);
    if (!isInitialised() || run != m_run || it == m_sources.end()) {
        co_return; // freed meanwhile; the decoded samples go with this frame
    }
    std::shared_ptr<const DecodedAudio> whole;
    if (decoded.ok()) {
        whole = *decoded.value;
    } else {
        // A file that fails further on plays as far as its head goes.
        auto head = std::make_shared<DecodedAudio>();
        // The head is const and may be shared with voices, so its samples are copied into a new
        // object instead of being moved.
        head->sampleRate = it->second.audio->sampleRate;
        head->samples = std::span<const std::int16_t>(
            it->second.audio->samples.data(), it->second.audio->samples.size());
        whole = std::move(head);
    }
    std::shared_ptr<const DecodedAudio> head = std::move(it->second.audio);
    // From here on play hands out the new samples; the voices that already run are switched below.
    it->second.audio = whole;
    std::vector<std::shared_ptr<const DecodedAudio>> replaced;
    {
        // Samples and awaitingMore change under one lock, so the mixer never sees one without the
        // other.
        std::lock_guard lock(m_mutex);
        for (MixerVoice &voice : m_mixer.voices) {
            if (voice.source == source && voice.audio) {
                // The whole file begins with the head's samples: the voice plays on from
                // its place.
                replaced.push_back(std::exchange(voice.audio, whole));
                voice.awaitingMore = false;
            }
        }
    }
    // The head's memory is freed here, outside the lock, never on the audio thread.
    replaced.clear();
    head.reset();
}

// Removes the source along with the voices playing it, which end at once. A decode still running
// for it finds no entry in m_sources and drops its samples.
QCoro::Task<EngineError> SdlAudioEngine::disposeSource(AudioSourceId source)
{
    if (!isInitialised()) {
        co_return notInitialised;
    }
    auto it = m_sources.find(source);
    if (it == m_sources.end()) {
        co_return invalidSource;
    }
    std::vector<MixerVoice> removed;
    {
        std::lock_guard lock(m_mutex);
        // Moves the source's voices to the back and keeps the others in order, so the tail can be
        // taken out in one piece.
        auto split = std::stable_partition(m_mixer.voices.begin(), m_mixer.voices.end(),
            [source](const MixerVoice &v) { return v.source != source; });
        std::move(split, m_mixer.voices.end(), std::back_inserter(removed));
        m_mixer.voices.erase(split, m_mixer.voices.end());
    }
    // The sample memory is freed here, outside the lock, never on the audio thread.
    removed.clear();
    m_sources.erase(it);
    followVoices();
    co_return std::nullopt;
}

// Starts a new voice on the source; several voices can play one source at the same time, each with
// its own position and settings. Volume and pan outside their ranges are clamped, not refused.
EngineResult<VoiceHandle> SdlAudioEngine::play(
    AudioSourceId source, double volume, double pan, bool paused, bool looping)
{
    using Result = EngineResult<VoiceHandle>;
    if (auto error = checkSource(source)) {
        return Result::failure(*error);
    }
    auto it = m_sources.find(source);
    MixerVoice voice;
    voice.handle = ++m_lastVoice;
    voice.source = source;
    voice.audio = it->second.audio;
    voice.volume = float(std::clamp(volume, 0.0, 1.0));
    voice.pan = float(std::clamp(pan, -1.0, 1.0));
    voice.paused = paused;
    voice.looping = looping;
    // Marks a voice that has only the head so far; completeSource clears the mark when it swaps in
    // the rest.
    voice.awaitingMore = !voice.audio->complete;
    // Kept aside because the voice is moved into the list before its handle is returned.
    const VoiceHandle handle = voice.handle;
    {
        std::lock_guard lock(m_mutex);
        m_mixer.voices.push_back(std::move(voice));
    }
    followVoices();
    return Result { handle, {} };
}

// Finds the voice and applies change to it with m_mutex held, so the mixer sees the voice before
// or after the change, never halfway. The audio thread waits meanwhile, so change must be short.
template <typename Change> EngineError SdlAudioEngine::changeVoice(VoiceHandle voice, Change change)
{
    if (!isInitialised()) {
        return notInitialised;
    }
    std::lock_guard lock(m_mutex);
    MixerVoice *v = findVoice(voice);
    if (!v) {
        return invalidVoice;
    }
    change(*v);
    return std::nullopt;
}

EngineError SdlAudioEngine::setPause(VoiceHandle voice, bool paused)
{
    // The output stays open while the voice is paused: a pause and its resume never wait
    // for the device.
    return changeVoice(voice, [paused](MixerVoice &v) { v.paused = paused; });
}

EngineError SdlAudioEngine::setVolume(VoiceHandle voice, double volume)
{
    const float level = float(std::clamp(volume, 0.0, 1.0));
    return changeVoice(voice, [level](MixerVoice &v) { v.volume = level; });
}

EngineError SdlAudioEngine::setRelativePlaySpeed(VoiceHandle voice, double speed)
{
    // Written as a negation so that NaN is refused too.
    if (!(speed > 0.0)) {
        return QStringLiteral("play speed must be above 0");
    }
    return changeVoice(voice, [speed](MixerVoice &v) { v.speed = speed; });
}

QCoro::Task<EngineError> SdlAudioEngine::stop(VoiceHandle voice)
{
    if (!isInitialised()) {
        co_return notInitialised;
    }
    // Declared outside the locked block, so that what the voice holds is released after the mutex.
    MixerVoice removed;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_mixer.voices.begin(), m_mixer.voices.end(),
            [voice](const MixerVoice &v) { return v.handle == voice; });
        if (it == m_mixer.voices.end()) {
            co_return invalidVoice;
        }
        // Once out of the mixer's list, the audio thread never plays the voice again.
        removed = std::move(*it);
        m_mixer.voices.erase(it);
    }
    followVoices();
    co_return std::nullopt;
}

// More than a query: a caller asking about a voice that has ended also brings the output's demand
// up to date. followVoices locks m_mutex itself, so it is called after the block.
bool SdlAudioEngine::isValidVoiceHandle(VoiceHandle voice)
{
    if (!isInitialised()) {
        return false;
    }
    bool valid = false;
    {
        std::lock_guard lock(m_mutex);
        valid = findVoice(voice) != nullptr;
    }
    if (!valid) {
        // The voice played to its end on the audio thread; the device may go with it.
        followVoices();
    }
    return valid;
}

EngineResult<double> SdlAudioEngine::position(VoiceHandle voice) const
{
    using Result = EngineResult<double>;
    if (!isInitialised()) {
        return Result::failure(notInitialised);
    }
    std::lock_guard lock(m_mutex);
    const MixerVoice *v = findVoice(voice);
    if (!v) {
        return Result::failure(invalidVoice);
    }
    // The position counts frames at the output rate: 96000 frames at 48000 Hz are 2 seconds.
    return Result { v->position / double(m_sampleRate), {} };
}

EngineResult<double> SdlAudioEngine::length(AudioSourceId source) const
{
    using Result = EngineResult<double>;
    if (auto error = checkSource(source)) {
        return Result::failure(*error);
    }
    const DecodedAudio &audio = *m_sources.at(source).audio;
    // The answer can change once completeSource is done. With a head of 10 seconds and
    // m_headSeconds 10, an expected length of 240 gives 240, and an expected length of 0 gives 20.
    if (!audio.complete) {
        // The head of a file still decoding: the length its container gives, or, where it
        // gives none, one the head cannot reach before the rest is there.
        return Result { std::max(audio.expectedSeconds, audio.seconds() + m_headSeconds), {} };
    }
    return Result { audio.seconds(), {} };
}

EngineError SdlAudioEngine::activatePitchShift(AudioSourceId source)
{
    if (auto error = checkSource(source)) {
        return error;
    }
    // The flag belongs to the source and is looked up when a parameter is set, so it also covers
    // voices already playing. Without it setFilterParameter refuses the voice.
    m_sources.at(source).pitchShift = true;
    return std::nullopt;
}

EngineError SdlAudioEngine::setFilterParameter(VoiceHandle voice, int parameter, double value)
{
    if (parameter != pitchShiftParameter) {
        return QStringLiteral("unknown filter parameter %1").arg(parameter);
    }
    // The negated test refuses NaN as well as values outside the range.
    if (!(value >= 0.0 && value <= 1.0)) {
        return QStringLiteral("filter parameter value %1 out of range 0 to 1").arg(value);
    }
    if (!isInitialised()) {
        return notInitialised;
    }
    std::lock_guard lock(m_mutex);
    MixerVoice *v = findVoice(voice);
    if (!v) {
        return invalidVoice;
    }
    auto it = m_sources.find(v->source);
    if (it == m_sources.end() || !it->second.pitchShift) {
        return QStringLiteral("no pitch-shift filter on this voice");
    }
    // Maps the value to one octave either way: 0 gives factor 0.5, 0.5 gives 1 and 1 gives 2.
    v->setPitchFactor(std::exp2(2.0 * value - 1.0), m_sampleRate);
    return std::nullopt;
}

EngineError SdlAudioEngine::setVisualizationEnabled(bool enabled)
{
    if (!isInitialised()) {
        return notInitialised;
    }
    std::lock_guard lock(m_mutex);
    m_mixer.visualizationEnabled = enabled;
    return std::nullopt;
}

// Copies the history under the lock and analyses it afterwards, so the audio thread waits for the
// copy alone. While the generation is unchanged, the last analysis is returned again.
EngineError SdlAudioEngine::readVisualization(VisualizationData &out)
{
    if (!isInitialised()) {
        return notInitialised;
    }
    std::array<float, MixerState::historySize> history;
    std::uint64_t generation = 0;
    bool fresh = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_mixer.visualizationEnabled) {
            return QStringLiteral("visualization data is off");
        }
        generation = m_mixer.historyGeneration;
        fresh = generation != m_analysedGeneration;
        if (fresh) {
            m_mixer.copyHistory(history);
        }
    }
    if (fresh) {
        m_analyzer.compute(history, m_analysed.data());
        // The last visualizationBins samples of the history go into the second part of the result,
        // behind the analyzer's output.
        std::copy(history.end() - visualizationBins, history.end(),
            m_analysed.begin() + visualizationBins);
        m_analysedGeneration = generation;
    }
    out = m_analysed;
    return std::nullopt;
}
