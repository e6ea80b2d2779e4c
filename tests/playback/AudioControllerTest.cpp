/*
 * Drives an AudioController against a fake engine and checks the events, log lines, engine state
 * and visualization frames that come out. The fixture gives the controller callbacks that read the
 * fixture's own flags, and it collects the controller's events in one list. Events are delivered
 * later through the Qt event loop, so the loop has to be drained before that list is read. Where
 * track time matters, the tests stop the controller's own polling, set the fake voice's position
 * and poll by hand. Loads can be held back in the engine, which lets a test put a stop, a pause or
 * a second load in the middle of one.
 */
#include <QCoreApplication>
#include <QElapsedTimer>

#include "FakeAudioEngine.h"
#include "TestSupport.h"
#include "playback/AudioController.h"
#include "playback/BeatDetector.h"

using namespace std::chrono_literals;
using K = PlayerEventType;

namespace {

// Runs the event loop twice, so that work queued by a handler during the first pass gets its turn
// as well.
void drainEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class AudioControllerTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        openLog(5);
        AudioControllerInputs inputs;
        // The callbacks read the members at each call, so a test can flip a flag after the
        // controller is built and the next file change sees it.
        inputs.visualizerEnabled = [this] { return visualizerOn; };
        inputs.isAudioMedia = [this] { return audioMedia; };
        // Keeps the controller's listener so that tests can announce a new media file by calling
        // it. Ending the subscription clears it again, which is how the dispose test sees that the
        // controller let go.
        inputs.listenToAudioFile = [this](std::function<void(QString)> listener) {
            fileListener = std::move(listener);
            return Subscription([this] { fileListener = nullptr; });
        };
        controller = std::make_unique<AudioController>(engine, inputs);
        // Subscribed before init(), so an event raised during start-up would show up in the first
        // list a test reads.
        eventsListening = controller->events().subscribe(
            [this](const AudioPlayerEvent &e) { events.push_back(e); });
        trackA = path("a.wav");
        trackB = path("b.wav");
        // The files have to exist, because loadFile() reports a missing path as an error before it
        // gets to the engine.
        writeFileBytes(trackA, "RIFF");
        writeFileBytes(trackB, "RIFF");
        runTask(controller->init());
    }
    void TearDown() override
    {
        // The controller goes first, while the test folder and the engine are still there.
        controller.reset();
        AppFolderTest::TearDown();
    }

    // Delivers what is pending, then returns the kinds and empties the list, so each call covers
    // only what happened since the last one. A test that needs positions, durations or error texts
    // has to read events before calling this.
    std::vector<K> kinds()
    {
        drainEvents();
        std::vector<K> result;
        for (const auto &e : events) {
            result.push_back(e.kind);
        }
        events.clear();
        return result;
    }
    // Leaves a playing track with no timer running and with the start sequence already removed
    // from the event list.
    void playTrack(const QString &file)
    {
        runTask(controller->loadFile(file));
        ASSERT_TRUE(controller->isPlaying());
        controller->stopPolling(); // tests drive the ticks themselves
        kinds();
    }
    // Needs a current voice: the handle is dereferenced without a check, and at() throws if the
    // engine no longer has that voice.
    FakeAudioEngine::Voice &voice() { return engine.voices.at(*controller->handle()); }
    // Does the work of one timer tick at a chosen track time, so thinning and track end can be
    // tested without waiting.
    void tickAt(double seconds)
    {
        voice().position = seconds;
        runTask(controller->pollEvents());
    }

    FakeAudioEngine engine;
    std::unique_ptr<AudioController> controller;
    std::vector<AudioPlayerEvent> events;
    Subscription eventsListening;
    std::function<void(QString)> fileListener;
    bool visualizerOn = true;
    bool audioMedia = true;
    QString trackA, trackB;
};

TEST_F(AudioControllerTest, TrackEndRuleCountsWholeMilliseconds)
{
    struct Case
    {
        std::optional<AudioDuration> position, duration;
        bool atEnd;
    };
    // A track counts as ended once 75 ms or less remain. 1924999 µs is cut to 1924 ms, which
    // leaves 76 ms; rounding it to 1925 would have ended the track. If either value is missing
    // there is no end.
    const Case cases[] = {
        { 1925ms, 2000ms, true }, // 75 ms left
        { 1924ms, 2000ms, false }, // 76 ms left
        { AudioDuration(1924999), 2000ms, false }, // the fraction is dropped
        { 2000ms, 2000ms, true }, // over-run
        { 2500ms, 2000ms, true },
        { std::nullopt, 2000ms, false },
        { 1000ms, std::nullopt, false },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(controller->isAtTrackEnd(c.position, c.duration), c.atEnd)
            << (c.position ? c.position->count() : -1);
    }
}

TEST_F(AudioControllerTest, PlayingAFileEmitsTheStartSequenceAndKeepsTheSavedVolume)
{
    // No voice exists yet, so the controller has to remember the value and give it to the voice
    // that the load below creates.
    controller->setVolume(0.4); // start-up applies the saved volume before any voice
    EXPECT_EQ(kinds(), (std::vector<K> { K::volume }));
    runTask(controller->loadFile(trackA));
    drainEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(kinds(), (std::vector<K> { K::buffering, K::volume, K::rate, K::pitch, K::playing }));
    EXPECT_DOUBLE_EQ(voice().volume, 0.4);
    EXPECT_DOUBLE_EQ(voice().pitchParameter, 0.5); // natural pitch at rate 1
    EXPECT_EQ(controller->state(), PlayState::playing);
    EXPECT_TRUE(controller->isPolling());
    EXPECT_EQ(controller->pollIntervalMs(), 33);
    EXPECT_TRUE(engine.visualizationOn);
}

TEST_F(AudioControllerTest, FileChangesFollowTheSettingsAndChooseThePollPeriod)
{
    visualizerMode = VisualizerMode::bars;
    // Calling the captured listener is what a media change looks like to the controller; the load
    // it starts finishes while events are drained.
    fileListener(trackA);
    drainEvents();
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_EQ(controller->pollIntervalMs(), 4);

    visualizerMode = VisualizerMode::none; // keeps the period it had
    fileListener(trackB);
    drainEvents();
    EXPECT_EQ(controller->pollIntervalMs(), 4);
    EXPECT_EQ(engine.loadedPaths.at(*controller->source()), trackB);

    // The map gains an entry for each load, so an unchanged size proves that none of the three
    // notifications below reached the engine.
    const auto loadsBefore = engine.loadedPaths.size();
    visualizerOn = false;
    fileListener(trackA);
    audioMedia = false;
    // Switched on again so that only the audio check can turn this file away.
    visualizerOn = true;
    fileListener(trackA);
    // audioMedia is still false here, yet the empty name gets its own log line, so it is noticed
    // whatever the kind of media.
    fileListener(QString());
    drainEvents();
    EXPECT_EQ(engine.loadedPaths.size(), loadsBefore);
    EXPECT_TRUE(logText().contains("🚫 Media is not audio. Skipping loadFile."));
    EXPECT_TRUE(logText().contains("Media filename empty."));
}

TEST_F(AudioControllerTest, BadFilesAreReportedAndLoadNothing)
{
    runTask(controller->loadFile(path("missing.mp3")));
    EXPECT_EQ(kinds(), (std::vector<K> { K::error }));
    EXPECT_TRUE(logText().contains("💾❌ File not found: " + path("missing.mp3")));

    // A file the engine cannot play is an error too, with the engine's reason, so the
    // queue does not wait for the end of a track that never started.
    engine.loadErrors[trackA] = "no audio stream";
    runTask(controller->loadFile(trackA));
    drainEvents();
    // Exactly one event: a failed load must not send any part of the start sequence, not even
    // buffering.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().kind, K::error);
    EXPECT_EQ(events.front().error, QStringLiteral("no audio stream"));
    EXPECT_FALSE(controller->source());
    EXPECT_TRUE(logText().contains("loadfile:\tFailed to initialize audio: no audio stream"));
}

TEST_F(AudioControllerTest, FailedEngineStartIsRetriedByTheNextLoad)
{
    // A separate engine, because the fixture's own has already started successfully in SetUp().
    FakeAudioEngine failing;
    failing.initFails = true;
    AudioController other(
        failing, AudioControllerInputs { [] { return true; }, [] { return true; } });
    runTask(other.init());
    // True although the engine did not start: it tells that init() has run, not that sound is
    // available.
    EXPECT_TRUE(other.initialised());
    EXPECT_TRUE(logText().contains("Initialisation failed:\t\"no output device\""));
    failing.initFails = false;
    runTask(other.loadFile(trackA));
    // One failed attempt in init() and one more from loadFile(), which starts the engine itself
    // when it is not running.
    EXPECT_EQ(failing.initCount, 2);
    EXPECT_TRUE(other.isPlaying());
    other.dispose();
}

TEST_F(AudioControllerTest, PositionAndDurationEventsAreThinnedToWholeSeconds)
{
    playTrack(trackA);
    // Only a change of whole second is reported. 0.1 and 0.5 are still in second 0, 1.2 enters
    // second 1, 1.9 adds nothing, 2.0 enters second 2 and 2.3 adds nothing. The first tick also
    // reports the duration, at position 100 ms.
    for (double t : { 0.1, 0.5, 1.2, 1.9, 2.0, 2.3 }) {
        tickAt(t);
    }
    drainEvents();
    std::vector<std::pair<K, long long>> seen;
    for (const auto &e : events) {
        // Positions count microseconds, so 1200000 becomes 1200 ms.
        seen.emplace_back(e.kind, e.position.count() / 1000);
    }
    const std::vector<std::pair<K, long long>> expected
        = { { K::duration, 100 }, { K::position, 1200 }, { K::position, 2000 } };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(events.front().duration, 10s);
    events.clear();

    // A second track of the same whole length gives no duration event, and its first
    // position event waits for a whole second other than the last one reported.
    engine.nextLength = 10.4;
    playTrack(trackB);
    // 2.5 lies in second 2, which the first track reported last, so it stays silent; only 3.0
    // gives an event. The length of 10.4 s is 10 whole seconds, as before.
    tickAt(2.5);
    tickAt(3.0);
    EXPECT_EQ(kinds(), (std::vector<K> { K::position }));
}

TEST_F(AudioControllerTest, TrackEndCompletesOnceAndReleasesTheSource)
{
    playTrack(trackA);
    // Copied now, because the controller has no source any more once the track has ended.
    const auto source = *controller->source();
    tickAt(9.925); // 75 ms left
    EXPECT_EQ(controller->state(), PlayState::endTrack);
    runTask(controller->pollEvents()); // no voice and no source: nothing more
    const auto seen = kinds();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), K::completed), 1);
    EXPECT_FALSE(controller->handle());
    EXPECT_FALSE(controller->source());
    EXPECT_EQ(engine.disposedSources, std::vector<AudioSourceId> { source });
    EXPECT_FALSE(controller->isPolling());
    EXPECT_TRUE(controller->isZeroing());
}

TEST_F(AudioControllerTest, VoiceGoneEndsTheTrackAndTheSourceCanPlayAgain)
{
    playTrack(trackA);
    // The voice ends inside the engine, far from the end by position, so the poll can only notice
    // it by the handle no longer being valid.
    engine.endVoice(*controller->handle());
    runTask(controller->pollEvents());
    EXPECT_EQ(kinds(), (std::vector<K> { K::completed }));
    EXPECT_TRUE(controller->source()); // stays until the next load

    // Playing the same source again must not trip over its already active pitch filter.
    EXPECT_FALSE(runTask(controller->play()));
    EXPECT_TRUE(controller->isPlaying());
    EXPECT_EQ(engine.voices.size(), 1u);
}

TEST_F(AudioControllerTest, PlayTwiceAndResumeWhilePlaying)
{
    playTrack(trackA);
    EXPECT_FALSE(runTask(controller->play()));
    EXPECT_EQ(engine.voices.size(), 1u);
    EXPECT_EQ(kinds(), std::vector<K> {});

    // Resume outside a pause only reports nothing playing; the voice goes on.
    EXPECT_FALSE(controller->resume());
    // The state changes although the voice is still in the engine, so here the state alone does
    // not tell whether sound is playing.
    EXPECT_EQ(controller->state(), PlayState::nothingPlaying);
    EXPECT_EQ(kinds(), (std::vector<K> { K::stopped }));
    EXPECT_EQ(engine.voices.size(), 1u);
}

TEST_F(AudioControllerTest, PauseResumeAndStop)
{
    playTrack(trackA);
    EXPECT_TRUE(controller->pause());
    EXPECT_TRUE(voice().paused);
    EXPECT_TRUE(controller->isZeroing());
    EXPECT_FALSE(controller->isPolling());
    // A second pause is refused and adds no event, as the single paused entry in the list below
    // confirms.
    EXPECT_FALSE(controller->pause());
    EXPECT_TRUE(controller->resume());
    EXPECT_FALSE(voice().paused);
    EXPECT_FALSE(controller->isZeroing());
    // Polling had been stopped by playTrack() and again by the pause, so it is the resume that
    // started it.
    EXPECT_TRUE(controller->isPolling());
    EXPECT_FALSE(runTask(controller->stop()));
    EXPECT_EQ(kinds(), (std::vector<K> { K::paused, K::playing, K::stopped }));
    EXPECT_TRUE(engine.voices.empty());
    EXPECT_TRUE(engine.sources.empty());
    EXPECT_EQ(controller->state(), PlayState::stopped);
}

TEST_F(AudioControllerTest, RateWithoutVoiceAndClamps)
{
    controller->setRate(2.0);
    controller->setPitch(2.0); // nothing without a voice
    // Without a voice a rate change is announced as buffering, while a pitch change is dropped
    // silently.
    EXPECT_EQ(kinds(), (std::vector<K> { K::buffering }));
    playTrack(trackA);
    controller->setRate(9.0);
    controller->setVolume(-1.0);
    // Out-of-range values are clamped, not refused: rate 9 becomes 4 and volume -1 becomes 0, and
    // each still sends its event.
    EXPECT_DOUBLE_EQ(voice().speed, 4.0);
    EXPECT_DOUBLE_EQ(voice().volume, 0.0);
    controller->setPitch(2.0);
    EXPECT_DOUBLE_EQ(voice().pitchParameter, 1.0); // one octave up
    EXPECT_EQ(kinds(), (std::vector<K> { K::rate, K::volume, K::pitch }));
}

TEST_F(AudioControllerTest, OverlappingLoadsPlayOnlyTheNewestAndReleaseTheRest)
{
    // Both finishing orders are tried, because the newest request has to win whether its file is
    // ready last or first.
    for (bool newestFirst : { false, true }) {
        SCOPED_TRACE(newestFirst);
        engine.holdLoads = true;
        // Each round uses its own names, so that a load is released and identified by a path no
        // earlier round has used.
        const QString older = path(newestFirst ? "c.wav" : "a2.wav");
        const QString newer = path(newestFirst ? "d.wav" : "b2.wav");
        writeFileBytes(older, "x");
        writeFileBytes(newer, "x");
        // Started without waiting: runTask() would wait for a load that the engine is holding
        // back.
        startDetached(controller->loadFile(older), "older");
        startDetached(controller->loadFile(newer), "newer");
        // Lets both loads reach the engine before either is released.
        drainEvents();
        if (newestFirst) {
            engine.releaseLoad(newer);
            drainEvents();
            engine.releaseLoad(older);
        } else {
            engine.releaseLoad(older);
            drainEvents();
            engine.releaseLoad(newer);
        }
        drainEvents();
        // The overtaken load also produced a source, which must be disposed of and not just left
        // unplayed.
        ASSERT_EQ(engine.sources.size(), 1u);
        ASSERT_EQ(engine.voices.size(), 1u);
        EXPECT_EQ(engine.loadedPaths.at(engine.sources.begin()->first), newer);
        EXPECT_TRUE(controller->isPlaying());
        engine.holdLoads = false;
        // Empties the engine, so that the next round's counts of one start from zero.
        runTask(controller->stop());
    }
}

// The last request wins while a file decodes: a stop means it is never heard, a pause
// means its voice starts paused (and a resume before it loaded lets it play).
TEST_F(AudioControllerTest, AStopOrAPauseWhileAFileLoadsHolds)
{
    engine.holdLoads = true;
    startDetached(controller->loadFile(trackA), "stopped while loading");
    drainEvents();
    // Makes sure that the stop below really falls into the load; otherwise the test would only
    // repeat an ordinary stop.
    ASSERT_TRUE(controller->isLoading());
    runTask(controller->stop());
    engine.releaseLoad(trackA);
    drainEvents();
    EXPECT_TRUE(engine.voices.empty());
    EXPECT_TRUE(engine.sources.empty()); // released again
    EXPECT_FALSE(controller->isLoading());
    // Discards the events of the stopped load, so that the cases below see only their own.
    kinds();

    struct Case
    {
        const char *what;
        bool resumeBeforeLoaded;
        PlayState state;
    };
    for (const Case &c : { Case { "paused", false, PlayState::paused },
             Case { "paused, then resumed", true, PlayState::playing } }) {
        SCOPED_TRACE(c.what);
        startDetached(controller->loadFile(trackB), "paused while loading");
        drainEvents();
        EXPECT_TRUE(controller->pause());
        if (c.resumeBeforeLoaded) {
            // Accepted although no voice exists yet: resuming takes back the pause that was noted
            // for the loading file.
            EXPECT_TRUE(controller->resume());
        }
        engine.releaseLoad(trackB);
        drainEvents();
        ASSERT_EQ(engine.voices.size(), 1u);
        EXPECT_EQ(engine.voices.begin()->second.paused, c.state == PlayState::paused);
        EXPECT_EQ(controller->state(), c.state);
        const std::vector<K> told = kinds();
        // Only the last event is compared, since the events of the load itself come before it.
        EXPECT_EQ(told.back(), c.state == PlayState::paused ? K::paused : K::playing);
        runTask(controller->stop());
    }
}

TEST_F(AudioControllerTest, DisposeTwiceAndNothingAfterwards)
{
    playTrack(trackA);
    controller->dispose();
    controller->dispose();
    EXPECT_EQ(engine.deinitCount, 1);
    EXPECT_FALSE(fileListener);
    controller->setVolume(0.5);
    // A poll that arrives late, after disposal, must do nothing.
    runTask(controller->pollEvents());
    EXPECT_EQ(kinds(), std::vector<K> {});
    EXPECT_EQ(logText().count("🗑️ Disposed."), 1);
}

TEST_F(AudioControllerTest, EventTextAndEqualityIgnoreVolumeAndRate)
{
    // The fields are kind, position, duration, volume and rate; the two events differ only in the
    // last two.
    const AudioPlayerEvent a { K::position, 61s, 0s, 0.5, 1.0 };
    const AudioPlayerEvent b { K::position, 61s, 0s, 1.0, 2.0 };
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.toString(),
        "Status: PlayerEventType.position, Position: 01:01, Duration: 00:00, "
        "Volume: 0.50, Rate: 1.00");
}

TEST_F(AudioControllerTest, EventStreamsFilterByKindAndDeliverLater)
{
    auto streams = controller->eventStreams();
    int completed = 0;
    int volumes = 0;
    const Subscription completedListening
        = streams.completed.subscribe([&](const AudioPlayerEvent &) { ++completed; });
    const Subscription volumeListening
        = streams.volume.subscribe([&](const AudioPlayerEvent &) { ++volumes; });
    playTrack(trackA);
    // This one comes from the start sequence, in which a new voice is given its volume.
    EXPECT_EQ(volumes, 1);
    controller->setVolume(0.3);
    EXPECT_EQ(volumes, 1); // not inside the call that added it
    drainEvents();
    EXPECT_EQ(volumes, 2);
    EXPECT_EQ(completed, 0);
}

// Frames: waveform smoothing while playing, the pause decay and the final zero frame.
TEST_F(AudioControllerTest, PauseDecaysTheWaveformThenSendsOneZeroFrame)
{
    std::vector<VisualizationFrame> frames;
    const Subscription listening
        = controller->frames().subscribe([&](const VisualizationFrame &f) { frames.push_back(f); });
    playTrack(trackA);
    engine.data.fill(0.0f);
    // The first 256 values are the spectrum and the next 256 the waveform, so this is a silent
    // spectrum with a full-scale wave.
    std::fill(engine.data.begin() + 256, engine.data.end(), 1.0f);
    tickAt(0.2);
    drainEvents();
    ASSERT_EQ(frames.size(), 1u);
    // Smoothing keeps 0.82 of the old value and adds 0.18 of the new one; from 0 towards 1 the
    // first step gives 0.18.
    EXPECT_FLOAT_EQ(frames[0].wave[0], 0.18f);
    EXPECT_EQ(frames[0].fft, FloatList(256, 0.0f));

    // One decay step per millisecond keeps the test short, since the fade runs on a real timer.
    controller->setZeroIntervalMs(1);
    controller->pause();
    QElapsedTimer clock;
    clock.start();
    // The time limit keeps a fade that never finishes from hanging the test; the assertion after
    // the loop then fails.
    while (controller->isZeroing() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    drainEvents();
    ASSERT_FALSE(controller->isZeroing());
    ASSERT_GT(frames.size(), 3u);
    // The last frame is left out because it is an exact zero and not 0.82 of the one before.
    for (size_t i = 2; i + 1 < frames.size(); ++i) {
        EXPECT_NEAR(frames[i].wave[0], frames[i - 1].wave[0] * 0.82f, 1e-6f);
    }
    EXPECT_EQ(frames.back().wave, FloatList(256, 0.0f));
    EXPECT_EQ(frames.back().fft, FloatList(32, 0.0f));
    // The fade goes on until the value is below 1e-6, so the jump to zero cannot be seen. Starting
    // from 0.18 that takes 61 factors of 0.82.
    EXPECT_LT(std::abs(frames[frames.size() - 2].wave[0]), 1e-6f);
}

TEST_F(AudioControllerTest, SpectrumModeAndModeNoneFrames)
{
    std::vector<VisualizationFrame> frames;
    const Subscription listening
        = controller->frames().subscribe([&](const VisualizationFrame &f) { frames.push_back(f); });
    // Stops the timer as well, so each tick below accounts for at most one frame.
    playTrack(trackA);
    engine.data.fill(0.0f);
    engine.data[100] = 1.0f; // one loud bin
    visualizerMode = VisualizerMode::zoned;
    tickAt(0.1);
    visualizerMode = VisualizerMode::none;
    tickAt(0.2);
    engine.visualizationOn = false; // the engine refuses its data: no frame, logged
    tickAt(0.3);
    drainEvents();
    // Three ticks but two frames: the refused read is logged and skipped, and nothing is sent in
    // its place.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].wave, FloatList(256, 0.0f));
    ASSERT_EQ(frames[0].fft.size(), 32u);
    EXPECT_FLOAT_EQ(frames[0].fft[26], 0.025f); // band 26 holds bin 100, normalised to 1
    // Mode none still sends a frame, all zeros and 256 values long instead of the 32 bands of the
    // zoned mode.
    EXPECT_EQ(frames[1].fft, FloatList(256, 0.0f));
    EXPECT_TRUE(logText().contains("Polling timer error: visualization off"));
}

TEST_F(AudioControllerTest, VisualizerModeChangesAreBroadcastOnce)
{
    std::vector<VisualizerMode> modes;
    const Subscription listening
        = controller->modes().subscribe([&](VisualizerMode m) { modes.push_back(m); });
    controller->setVisualizerMode(VisualizerMode::bars);
    // The same mode again must not reach the listeners, so the three calls give two entries.
    controller->setVisualizerMode(VisualizerMode::bars);
    controller->setVisualizerMode(VisualizerMode::waveform);
    drainEvents();
    EXPECT_EQ(
        modes, (std::vector<VisualizerMode> { VisualizerMode::bars, VisualizerMode::waveform }));
}

} // namespace
