#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "FakeAudioEngine.h"
#include "TestSupport.h"
#include "WavWriter.h"
#include "playback/AudioController.h"
#include "playback/AudioDecoder.h"
#include "playback/AudioMixer.h"
#include "playback/SdlAudioEngine.h"
#include "playback/SpectrumAnalyzer.h"

namespace {

std::shared_ptr<const DecodedAudio> audioOf(const wav::Samples &samples)
{
    auto audio = std::make_shared<DecodedAudio>();
    audio->samples = samples;
    return audio;
}

// Mixes the voice in device-sized blocks until it ends; returns the frames it lasted.
long long framesUntilEnd(MixerState &mixer)
{
    std::vector<float> out(2048 * 2);
    long long frames = 0;
    while (!mixer.voices.empty() && frames < 44100 * 10) {
        mixAudio(mixer, out.data(), 2048);
        frames += 2048;
    }
    return frames;
}

int peakBin(const float *bins) { return int(std::max_element(bins, bins + 256) - bins); }

TEST(AudioMixerTest, SpeedVolumeAndPitchShift)
{
    MixerState mixer;
    MixerVoice voice;
    voice.audio = audioOf(wav::sine(440, 1.0, 0.5));
    voice.handle = 1;
    voice.volume = 0.5f;
    mixer.voices.push_back(std::move(voice));
    std::vector<float> out(64 * 2);
    mixAudio(mixer, out.data(), 64);
    const float peak = *std::max_element(out.begin(), out.end());
    EXPECT_NEAR(peak, 0.25f, 0.01); // a 440 Hz crest lies within 64 frames

    // Twice the speed, half the playing time.
    mixer.voices.front().speed = 2.0;
    mixer.voices.front().position = 0.0;
    EXPECT_NEAR(double(framesUntilEnd(mixer)), 22050.0, 2048.0);

    // An octave up keeps the length: the shifter changes pitch, not tempo.
    MixerVoice shifted;
    shifted.audio = audioOf(wav::sine(440, 1.0, 0.5));
    shifted.setPitchFactor(2.0, 44100);
    mixer.voices.push_back(std::move(shifted));
    EXPECT_NEAR(double(framesUntilEnd(mixer)), 44100.0, 4096.0);
}

// Where the spectrum of a 1 kHz tone peaks, in Hz, once the shifter at factor has filled.
double shiftedPeakHz(double factor)
{
    MixerState mixer;
    MixerVoice voice;
    voice.audio = audioOf(wav::sine(1000, 1.0, 0.5));
    voice.setPitchFactor(factor, 44100);
    mixer.voices.push_back(std::move(voice));
    std::vector<float> out(2048 * 2);
    for (int block = 0; block < 10; ++block) { // past the shifter's latency
        mixAudio(mixer, out.data(), 2048);
    }
    std::array<float, SpectrumAnalyzer::size> mono;
    for (int i = 0; i < SpectrumAnalyzer::size; ++i) {
        mono[size_t(i)] = out[size_t(i) * 2];
    }
    float bins[SpectrumAnalyzer::bins];
    SpectrumAnalyzer().compute(mono, bins);
    return peakBin(bins) * 44100.0 / SpectrumAnalyzer::size;
}

TEST(AudioMixerTest, PitchShiftMovesTheSpectrumPeak)
{
    const double bin = 44100.0 / SpectrumAnalyzer::size; // 86 Hz
    EXPECT_NEAR(shiftedPeakHz(1.0), 1000.0, 1.5 * bin);
    EXPECT_NEAR(shiftedPeakHz(2.0), 2000.0, 1.5 * bin);
    EXPECT_NEAR(shiftedPeakHz(0.5), 500.0, 1.5 * bin);
}

TEST(AudioMixerTest, PausedVoicesAreSilentAndKeepTheirPlace)
{
    MixerState mixer;
    MixerVoice voice;
    voice.audio = audioOf(wav::sine(440, 0.5));
    voice.paused = true;
    mixer.voices.push_back(std::move(voice));
    std::vector<float> out(512 * 2, 1.0f);
    mixAudio(mixer, out.data(), 512);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
    EXPECT_EQ(mixer.voices.front().position, 0.0);
}

// A voice on the head of a file whose rest still decodes waits at the head's end in
// silence, keeping its place, instead of ending.
TEST(AudioMixerTest, AVoiceAwaitingTheRestOfItsFileWaitsAtTheEndOfItsHead)
{
    MixerState mixer;
    MixerVoice voice;
    voice.audio = audioOf(wav::sine(440, 0.1));
    voice.awaitingMore = true;
    mixer.voices.push_back(std::move(voice));
    std::vector<float> out(44100 * 2);
    mixAudio(mixer, out.data(), 44100); // a second: ten times the head
    ASSERT_EQ(mixer.voices.size(), 1u);
    const double waitingAt = mixer.voices.front().position;
    EXPECT_NEAR(waitingAt, 4410.0, 2.0);
    EXPECT_GT(*std::max_element(out.begin(), out.begin() + 4000 * 2), 0.5f);
    EXPECT_EQ(*std::max_element(out.begin() + 4500 * 2, out.end()), 0.0f);
    mixer.voices.front().awaitingMore = false;
    EXPECT_LT(framesUntilEnd(mixer), 4096); // the head was all there was: it ends
}

// Readers of the visualization data skip their work while the generation stands still, so
// it must move with every new block of samples and only then.
TEST(AudioMixerTest, HistoryGenerationMovesWithEveryVisualizedBlock)
{
    MixerState mixer;
    std::vector<float> out(256 * 2);
    mixAudio(mixer, out.data(), 256);
    EXPECT_EQ(mixer.historyGeneration, 0u); // visualization off: the history stays
    mixer.visualizationEnabled = true;
    mixAudio(mixer, out.data(), 256);
    mixAudio(mixer, out.data(), 256); // silence too is a new block
    EXPECT_EQ(mixer.historyGeneration, 2u);
    mixAudio(mixer, out.data(), 0);
    EXPECT_EQ(mixer.historyGeneration, 2u);
}

TEST(SpectrumAnalyzerTest, FullScaleSinePeaksNearOneInItsBin)
{
    SpectrumAnalyzer analyzer;
    const wav::Samples samples = wav::sine(1000, 0.1);
    std::array<float, 512> mono;
    for (int i = 0; i < 512; ++i) {
        mono[i] = samples[size_t(i) * 2] / 32768.0f;
    }
    float bins[256];
    analyzer.compute(mono, bins);
    const int bin = peakBin(bins);
    EXPECT_TRUE(bin == 11 || bin == 12) << bin; // 1000 Hz / 86.1 Hz per bin
    EXPECT_GT(bins[bin], 0.7f);
    EXPECT_LT(bins[bin], 1.05f);
}

class DecoderTest : public AppFolderTest
{
};

TEST_F(DecoderTest, DecodesWavAndRefusesBadInput)
{
    writeFileBytes(path("tone.wav"), wav::bytes(wav::sine(440, 1.0, 0.5, 22050), 22050));
    const auto decoded = decodeAudioFile(path("tone.wav"), 44100);
    ASSERT_TRUE(decoded.ok()) << decoded.error.toStdString();
    EXPECT_NEAR((*decoded.value)->seconds(), 1.0, 0.01); // resampled to the engine's rate

    writeFileBytes(path("empty.wav"), {});
    writeFileBytes(path("text.mp3"), "this is not audio at all, just some words");
    writeFileBytes(path("nodata.wav"), wav::bytes({}));
    for (const char *name : { "empty.wav", "text.mp3", "nodata.wav", "missing.wav" }) {
        const auto result = decodeAudioFile(path(name), 44100);
        EXPECT_FALSE(result.ok()) << name;
        EXPECT_FALSE(result.error.isEmpty()) << name;
    }
    const auto capped = decodeAudioFile(path("tone.wav"), 44100, 64 * 1024);
    ASSERT_FALSE(capped.ok());
    EXPECT_TRUE(capped.error.contains("too large")) << capped.error.toStdString();
}

// A mono file plays at its full level on both sides, as the track player and the sound
// server play it: as loud as a stereo file with the same sound on both channels.
TEST_F(DecoderTest, AMonoFileDecodesAtItsFullLevelOnBothSides)
{
    const QString tone = QStringLiteral("sine=frequency=440:duration=1");
    ASSERT_EQ(runFfmpeg(path(QString()), { "-f", "lavfi", "-i", tone, "mono.wav" }), QString());
    ASSERT_EQ(runFfmpeg(path(QString()),
                  { "-f", "lavfi", "-i", tone, "-af", "pan=stereo|c0=c0|c1=c0", "stereo.wav" }),
        QString());
    const auto sideLevels = [this](const char *name) {
        const auto decoded = decodeAudioFile(path(QString::fromLatin1(name)), 44100);
        EXPECT_TRUE(decoded.ok()) << name << ": " << decoded.error.toStdString();
        std::array<double, 2> sums {};
        std::array<double, 2> levels {};
        if (!decoded.ok()) {
            return levels;
        }
        const SampleBuffer &samples = (*decoded.value)->samples;
        for (size_t i = 0; i < samples.size(); ++i) {
            sums[i % 2] += double(samples.data()[i]) * samples.data()[i];
        }
        for (size_t side = 0; side < 2; ++side) {
            levels[side] = std::sqrt(sums[side] / double(samples.size() / 2));
        }
        return levels;
    };
    const auto mono = sideLevels("mono.wav");
    const auto stereo = sideLevels("stereo.wav");
    ASSERT_GT(stereo[0], 1000.0);
    for (size_t side = 0; side < 2; ++side) {
        EXPECT_NEAR(mono[side], stereo[side], stereo[side] * 0.01) << "side " << side;
    }
}

// The head of a file is its first samples exactly, so a voice that starts on the head goes
// on into the whole file without a seam; a file no longer than the head is whole.
TEST_F(DecoderTest, AHeadIsTheFirstSamplesOfTheWholeFile)
{
    const QString file = path("tone.mp3");
    ASSERT_EQ(runFfmpeg(path(QString()),
                  { "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:a", "libmp3lame",
                      "tone.mp3" }),
        QString());
    const auto whole = decodeAudioFile(file, 44100);
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    EXPECT_TRUE((*whole.value)->complete);
    for (const double seconds : { 1.0, 10.0 }) {
        SCOPED_TRACE(seconds);
        const auto head = decodeAudioHead(file, 44100, seconds);
        ASSERT_TRUE(head.ok()) << head.error.toStdString();
        const DecodedAudio &audio = **head.value;
        EXPECT_EQ(audio.complete, seconds > 3.0);
        EXPECT_NEAR(audio.expectedSeconds, 3.0, 0.1);
        EXPECT_NEAR(audio.seconds(), std::min(seconds, (*whole.value)->seconds()), 0.1);
        ASSERT_LE(audio.samples.size(), (*whole.value)->samples.size());
        EXPECT_TRUE(std::equal(
            audio.samples.begin(), audio.samples.end(), (*whole.value)->samples.begin()));
    }
}

// The real engine on the dummy SDL driver, which consumes audio at real-time speed.
class SdlEngineTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        openLog(5);
        ASSERT_FALSE(engine.init());
    }
    void TearDown() override
    {
        engine.deinit();
        AppFolderTest::TearDown();
    }
    static void waitUntil(const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
    }
    QString fixture(const wav::Samples &samples)
    {
        const QString file = path(QString("f%1.wav").arg(++m_count));
        writeFileBytes(file, wav::bytes(samples));
        return file;
    }
    VoiceHandle start(const QString &file, AudioSourceId *sourceOut = nullptr)
    {
        const auto source = runTask(engine.loadFile(file));
        EXPECT_TRUE(source.ok()) << source.error.toStdString();
        if (sourceOut) {
            *sourceOut = *source.value;
        }
        const auto voice = engine.play(*source.value, 1.0, 0.0, false, false);
        EXPECT_TRUE(voice.ok());
        return *voice.value;
    }
    // Milliseconds until the voice has played to its end.
    qint64 playingTime(VoiceHandle voice)
    {
        QElapsedTimer clock;
        clock.start();
        waitUntil([&] { return !engine.isValidVoiceHandle(voice); }, 4000);
        return clock.elapsed();
    }

    SdlAudioEngine engine;
    int m_count = 0;
};

TEST_F(SdlEngineTest, OneSecondFileCompletesExactlyOnceThroughTheController)
{
    AudioController controller(
        engine, AudioControllerInputs { [] { return true; }, [] { return true; } });
    runTask(controller.init());
    int completed = 0;
    const Subscription listening = controller.events().subscribe(
        [&](const AudioPlayerEvent &e) { completed += e.kind == PlayerEventType::completed; });
    runTask(controller.loadFile(fixture(wav::sine(440, 1.0, 0.5))));
    ASSERT_TRUE(controller.isPlaying());
    waitUntil([&] { return completed > 0; }, 3000);
    runEventsFor(200); // a late second completion would show now
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(controller.state(), PlayState::endTrack);
    controller.dispose();
}

TEST_F(SdlEngineTest, SineOfOneKilohertzPeaksInItsBin)
{
    ASSERT_FALSE(engine.setVisualizationEnabled(true));
    start(fixture(wav::sine(1000, 1.0)));
    VisualizationData data {};
    waitUntil(
        [&] {
            engine.readVisualization(data);
            return *std::max_element(data.begin(), data.begin() + 256) > 0.5f;
        },
        1000);
    const int bin = peakBin(data.data());
    EXPECT_TRUE(bin == 11 || bin == 12) << bin;
    EXPECT_GT(*std::max_element(data.begin() + 256, data.end()), 0.5f); // the waveform half

    ASSERT_FALSE(engine.setVisualizationEnabled(false));
    EXPECT_TRUE(engine.readVisualization(data)); // refused while off
}

TEST_F(SdlEngineTest, PauseStopsThePosition)
{
    const VoiceHandle voice = start(fixture(wav::silence(1.0)));
    waitUntil([&] { return *engine.position(voice).value > 0.1; }, 1000);
    ASSERT_FALSE(engine.setPause(voice, true));
    runEventsFor(60); // let a block already in the mixer finish
    const double paused = *engine.position(voice).value;
    runEventsFor(200);
    EXPECT_EQ(*engine.position(voice).value, paused);
    ASSERT_FALSE(engine.setPause(voice, false));
    runEventsFor(200);
    EXPECT_GT(*engine.position(voice).value, paused);
}

TEST_F(SdlEngineTest, DoubleSpeedHalvesThePlayingTimeAndPitchShiftKeepsIt)
{
    const VoiceHandle fast = start(fixture(wav::sine(440, 1.0, 0.3)));
    ASSERT_FALSE(engine.setRelativePlaySpeed(fast, 2.0));
    const qint64 fastMs = playingTime(fast);
    EXPECT_GT(fastMs, 350);
    EXPECT_LT(fastMs, 750);

    AudioSourceId source = 0;
    const QString file = fixture(wav::sine(440, 1.0, 0.3));
    const auto loaded = runTask(engine.loadFile(file));
    source = *loaded.value;
    ASSERT_FALSE(engine.activatePitchShift(source));
    ASSERT_FALSE(engine.activatePitchShift(source)); // a second activation is harmless
    const VoiceHandle shifted = *engine.play(source, 1.0, 0.0, false, false).value;
    EXPECT_TRUE(engine.setFilterParameter(shifted, pitchShiftParameter, 1.5)); // out of range
    ASSERT_FALSE(engine.setFilterParameter(shifted, pitchShiftParameter, 1.0));
    const qint64 shiftedMs = playingTime(shifted);
    EXPECT_GT(shiftedMs, 850);
    EXPECT_LT(shiftedMs, 1400);
}

TEST_F(SdlEngineTest, PitchShiftParameterMovesTheSpectrumPeak)
{
    ASSERT_FALSE(engine.setVisualizationEnabled(true));
    const QString file = fixture(wav::sine(1000, 2.0));
    const double binHz = 44100.0 / 512;
    // The filter's parameter: 1 is one octave up, 0 one octave down.
    for (const auto &[parameter, expected] :
        { std::pair { 1.0, 2000.0 }, std::pair { 0.0, 500.0 } }) {
        const double hz = expected; // a lambda may not capture a structured binding in C++20
        const auto loaded = runTask(engine.loadFile(file));
        ASSERT_TRUE(loaded.ok());
        ASSERT_FALSE(engine.activatePitchShift(*loaded.value));
        const VoiceHandle voice = *engine.play(*loaded.value, 1.0, 0.0, false, false).value;
        ASSERT_FALSE(engine.setFilterParameter(voice, pitchShiftParameter, parameter));
        VisualizationData data {};
        int bin = -1;
        waitUntil(
            [&] {
                engine.readVisualization(data);
                bin = *std::max_element(data.begin(), data.begin() + 256) > 0.2f
                    ? peakBin(data.data())
                    : -1;
                return std::abs(bin * binHz - hz) < 1.5 * binHz;
            },
            1500);
        EXPECT_NEAR(bin * binHz, hz, 1.5 * binHz) << parameter;
        runTask(engine.stop(voice));
        runTask(engine.disposeSource(*loaded.value));
    }
}

// The device is opened and closed on the output's own thread: it stays open while voices
// exist, paused ones too (a resume is then heard at once, and the next title does not wait
// for a new stream), and closes once none has existed for the linger time, so an idle
// jukebox keeps no stream open on the sound server.
TEST_F(SdlEngineTest, TheOutputStaysOpenWhileVoicesExistAndClosesAfterTheLinger)
{
    engine.setOutputLinger(std::chrono::milliseconds(150));
    EXPECT_FALSE(engine.outputOpen()); // initialised, nothing plays
    AudioSourceId source = 0;
    const VoiceHandle voice = start(fixture(wav::sine(440, 0.6)), &source);
    struct Step
    {
        const char *what;
        std::function<void()> action;
        bool open;
    };
    const std::vector<Step> steps = {
        { "a voice plays", [] {}, true },
        { "paused", [&] { ASSERT_FALSE(engine.setPause(voice, true)); }, true },
        { "resumed", [&] { ASSERT_FALSE(engine.setPause(voice, false)); }, true },
        { "played to its end", [&] { playingTime(voice); }, false },
        { "another voice", [&] { ASSERT_TRUE(engine.play(source, 1.0, 0.0, false, false).ok()); },
            true },
        { "its source freed", [&] { ASSERT_FALSE(runTask(engine.disposeSource(source))); }, false },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        ASSERT_TRUE(engine.waitForOutput(5000));
        EXPECT_EQ(engine.outputOpen(), step.open);
    }
    // A voice that comes within the linger time finds the device still open.
    engine.setOutputLinger(std::chrono::seconds(30));
    const VoiceHandle first = start(fixture(wav::silence(0.2)));
    ASSERT_TRUE(engine.waitForOutput(5000));
    ASSERT_FALSE(runTask(engine.stop(first)));
    start(fixture(wav::silence(0.2)));
    EXPECT_TRUE(engine.outputOpen());
    EXPECT_FALSE(engine.missingOutput());
    EXPECT_FALSE(engine.lostOutput());
}

// Where no output opens, the voices play on a silent output at real-time speed, so a title
// still runs its length, and the engine says why.
TEST_F(SdlEngineTest, WithoutAWorkingOutputVoicesPlayInSilenceAndTheReasonIsKept)
{
    engine.deinit();
    const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
    qputenv("SDL_AUDIODRIVER", "no-such-output");
    const EngineError initialised = engine.init();
    qputenv("SDL_AUDIODRIVER", driver);
    ASSERT_FALSE(initialised);
    engine.setOutputLinger(std::chrono::milliseconds(100));
    const VoiceHandle voice = start(fixture(wav::silence(0.5)));
    ASSERT_TRUE(engine.waitForOutput(5000));
    ASSERT_TRUE(engine.missingOutput());
    EXPECT_TRUE(engine.missingOutput()->contains("no-such-output"))
        << engine.missingOutput()->toStdString();
    EXPECT_FALSE(engine.lostOutput()); // it never worked: nothing to wait for
    const qint64 ms = playingTime(voice);
    EXPECT_GT(ms, 350);
    EXPECT_LT(ms, 2000);
    ASSERT_TRUE(engine.waitForOutput(5000));
    EXPECT_FALSE(engine.outputOpen());

    // The next voice looks for an output again, and finds the one there is now.
    start(fixture(wav::silence(0.2)));
    ASSERT_TRUE(engine.waitForOutput(5000));
    EXPECT_FALSE(engine.missingOutput());
}

// A file longer than its head starts on the head and plays its whole length, the rest put
// in place while it plays; its length is the container's until then.
TEST_F(SdlEngineTest, ALongFilePlaysWholeFromItsHeadOn)
{
    engine.setHeadSeconds(0.3);
    const QString file = fixture(wav::sine(440, 1.5, 0.5));
    AudioSourceId source = 0;
    const VoiceHandle voice = start(file, &source);
    EXPECT_NEAR(*engine.length(source).value, 1.5, 0.05);
    EXPECT_GT(playingTime(voice), 1300); // not the head's 0.3 s
    EXPECT_FALSE(engine.isValidVoiceHandle(voice)); // and it ended
    EXPECT_NEAR(*engine.length(source).value, 1.5, 0.01);
}

TEST_F(SdlEngineTest, OperationsFailCleanlyWithoutTheEngine)
{
    AudioSourceId source = 0;
    const VoiceHandle voice = start(fixture(wav::silence(0.2)), &source);
    engine.deinit();
    EXPECT_FALSE(engine.isValidVoiceHandle(voice));
    EXPECT_FALSE(engine.length(source).ok());
    EXPECT_TRUE(engine.setVolume(voice, 0.5));
    EXPECT_FALSE(runTask(engine.loadFile(path("f1.wav"))).ok());
    ASSERT_FALSE(engine.init());
    EXPECT_EQ(engine.sourceCount(), 0); // deinit freed every source
    const auto broken = runTask(engine.loadFile(fixture({})));
    EXPECT_FALSE(broken.ok());
}

} // namespace
