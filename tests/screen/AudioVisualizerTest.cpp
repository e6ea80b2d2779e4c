// The audio visualizer view over a controller with a fake engine: what it shows, how the
// canvas follows the frames, its set-up after the main screen and its control row.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include "../playback/FakeAudioEngine.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "library/MediaKindFlags.h"
#include "playback/AudioController.h"
#include "playback/BeatDetector.h"
#include "screen/AudioVisualizer.h"
#include "screen/BandLabelRow.h"
#include "screen/GroupOpacity.h"
#include "screen/MediaVideoView.h"
#include "screen/VisualizerCanvas.h"
#include "screen/VisualizerControlRow.h"
#include "screen/VisualizerPainters.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"

namespace {

using namespace std::chrono_literals;

// One pass can leave behind events that its own handlers posted, such as a repaint after a layout,
// so the loop runs three times. It does not wait for anything still to come; tests that depend on
// such work use waitUntil.
void drainEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

// Each test gets its own fake engine and a controller that has finished init. Views are locals of
// the test body, so they are destroyed before TearDown drops the controller they were built on.
class AudioVisualizerTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // Set for each test, because some tests switch it off and do not switch it back on.
        visualizerEnabled = true;
        controller = std::make_unique<AudioController>(engine);
        runTask(controller->init());
    }
    void TearDown() override
    {
        // The controller goes first, while the base fixture's set-up and the engine it was built
        // on still exist.
        controller.reset();
        AppFolderTest::TearDown();
    }

    // The size is set before showing and the events are drained after it, so callers can rely on
    // the canvas geometry and on the first paints being over.
    std::unique_ptr<AudioVisualizer> makeView()
    {
        auto view = std::make_unique<AudioVisualizer>(*controller);
        view->resize(320, 240);
        view->show();
        drainEvents(); // lays the content out
        return view;
    }

    static QImage render(QWidget *widget)
    {
        QImage image(widget->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. Starting from transparent lets a test read alpha 0
        // as "nothing was painted here".
        image.fill(Qt::transparent);
        widget->render(&image);
        return image;
    }

    // Declared before the controller, so that it is constructed earlier and destroyed later than
    // the object that refers to it.
    FakeAudioEngine engine;
    std::unique_ptr<AudioController> controller;
};

TEST_F(AudioVisualizerTest, ShowsTheVisualizerOnlyWhileItIsOnForAudioWithoutASaver)
{
    using C = AudioVisualizer::Content;
    // The first row is the one state that shows the visualizer; each other row changes a single
    // condition of it, so a failure points at that condition.
    struct Case
    {
        const char *name;
        bool enabled;
        bool video;
        bool saver;
        C content;
    } cases[] = {
        { "audio", true, false, false, C::visualizer },
        { "visualizer off", false, false, false, C::nothing },
        { "a video plays", true, true, false, C::nothing },
        { "a screen saver shows", true, false, true, C::nothing },
    };
    for (const Case &c : cases) {
        visualizerEnabled = c.enabled;
        isVideoMedia.reset(c.video);
        screenSaverReady.reset(c.saver);
        auto view = makeView();
        EXPECT_EQ(view->content(), c.content) << c.name;
        // The canvas must be absent, not merely hidden, whenever the content is something else.
        EXPECT_EQ(view->canvas() != nullptr, c.content == C::visualizer) << c.name;
    }

    // A controller that has not reported itself initialised: a spinner, until a rebuild.
    FakeAudioEngine otherEngine;
    AudioController uninitialised(otherEngine);
    // The last row left the saver flag on. All three conditions are put back to favourable values,
    // so that the missing init is the only reason for the spinner.
    visualizerEnabled = true;
    isVideoMedia.reset(false);
    screenSaverReady.reset(false);
    AudioVisualizer waiting(uninitialised);
    EXPECT_EQ(waiting.content(), C::spinner);
    runTask(uninitialised.init());
    EXPECT_EQ(waiting.content(), C::spinner);
    waiting.rebuild();
    EXPECT_EQ(waiting.content(), C::visualizer);
}

TEST_F(AudioVisualizerTest, BandLabelsStandUnderTheSpectrumModesOnly)
{
    visualizerMode.reset(VisualizerMode::waveform);
    EXPECT_EQ(makeView()->bandLabels(), nullptr);
    visualizerMode.reset(VisualizerMode::zonedLED);
    auto view = makeView();
    ASSERT_NE(view->bandLabels(), nullptr);
    // The drawn bands come from the engine's 256 bins: the labels of a 512-value transform.
    EXPECT_EQ(view->bandLabels()->labelTexts().front(), QStringLiteral("86–172 Hz"));
    // At 44100 Hz a bin of a 512-value transform is about 86.13 Hz wide. The first label spans
    // bins 1 to 2, the last one bins 215 to 256: 18518 to 22050 Hz, rounded to 18.5 and 22.1 kHz.
    EXPECT_EQ(view->bandLabels()->labelTexts().back(), QStringLiteral("18.5–22.1 kHz"));
    // The mode is still zonedLED here, so only the setting can take the labels away.
    visualizerBandLabelsVisible.reset(false);
    EXPECT_EQ(makeView()->bandLabels(), nullptr);
}

TEST_F(AudioVisualizerTest, TheCanvasPaintsTheNewestFrameWithTheControllersMode)
{
    // Without the label row the canvas fills the whole view, which the size check and the pixel
    // positions below depend on.
    visualizerBandLabelsVisible.reset(false);
    controller->setVisualizerMode(VisualizerMode::bars);
    auto view = makeView();
    VisualizerCanvas *canvas = view->canvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_FALSE(canvas->hasFrame());
    ASSERT_EQ(canvas->size(), QSize(320, 240));
    EXPECT_EQ(qAlpha(render(canvas).pixel(40, 120)), 0); // nothing before the first frame

    // Four bands over 320 pixels are 80 wide each, so x = 40 and x = 280 are the middles of the
    // first and the last. At level 1.0 both bars must reach from the top (y = 1) to the bottom (y
    // = 238).
    controller->frames().add(VisualizationFrame { FloatList(256, 0.0f), FloatList(4, 1.0f) });
    ASSERT_TRUE(waitUntil([&] { return canvas->hasFrame(); }));
    QImage image = render(canvas);
    EXPECT_EQ(image.size(), QSize(320, 240)); // the whole area
    EXPECT_EQ(image.pixel(40, 1), VisualizerColors::green);
    EXPECT_EQ(image.pixel(280, 238), VisualizerColors::green);

    // The controller's mode decides, not the setting.
    visualizerMode.reset(VisualizerMode::bars);
    controller->setVisualizerMode(VisualizerMode::none);
    // Rendering paints on demand, so the new mode shows without another frame being added.
    image = render(canvas);
    EXPECT_EQ(qAlpha(image.pixel(40, 120)), 0);
}

TEST_F(AudioVisualizerTest, ABurstOfFramesGivesOneRepaint)
{
    controller->setVisualizerMode(VisualizerMode::bars);
    auto view = makeView();
    VisualizerCanvas *canvas = view->canvas();
    // Taken after makeView has drained its events, so the paints caused by showing the view do not
    // count.
    const int before = canvas->paintCount();
    for (int i = 0; i < 30; ++i) {
        controller->frames().add(
            VisualizationFrame { FloatList(256, 0.0f), FloatList(32, i / 30.0f) });
    }
    drainEvents();
    // The repaint may not have come yet, so zero is accepted here as well as one. The wait below
    // then rules out that the burst was never painted.
    EXPECT_LE(canvas->paintCount() - before, 1);
    EXPECT_TRUE(waitUntil([&] { return canvas->paintCount() > before; }));
}

// The canvas repaints only what the old and the new picture cover; what reaches the
// screen must still equal a whole new picture.
TEST_F(AudioVisualizerTest, RepaintingOnlyTheChangedColumnsLeavesNoTraceOfTheOldPicture)
{
    visualizerBandLabelsVisible.reset(false);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    // An opaque black background matches the black that the expected image starts from.
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(320, 300);
    // The window owns the view and deletes it at the end of the test body, before the controller
    // goes.
    auto *view = new AudioVisualizer(*controller, &window);
    view->resize(320, 300);
    window.show();
    drainEvents();
    VisualizerCanvas *canvas = view->canvas();
    // Reads the pixels back from the screen. Rendering the widget into an image would paint it
    // whole and hide remains that a partial repaint had left.
    const auto screenImage = [&] {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The reference is painted from scratch by the same painter, in the same size and pixel
    // format, so the images can be compared for equality.
    const auto expected = [&](VisualizerMode mode, const VisualizationFrame &frame) {
        QImage image(320, 300, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painterForMode(mode, frame)->paint(painter, QSizeF(320, 300));
        return image;
    };
    for (VisualizerMode mode : { VisualizerMode::bars, VisualizerMode::zoned,
             VisualizerMode::zonedLED, VisualizerMode::waveform }) {
        // The canvas is kept across modes, so the first picture of a mode must also wipe out the
        // last one of the mode before.
        controller->setVisualizerMode(mode);
        // Big jumps, then small steps where most of each column stays as it was.
        const std::vector<FloatList> pictures { { 1.0f, 0.2f, 0.9f, 0.0f },
            { 0.1f, 0.8f, 0.0f, 0.5f }, { 0.0f, 0.0f, 0.3f, 0.05f }, { 0.5f, 0.52f, 0.6f, 0.3f },
            { 0.53f, 0.5f, 0.58f, 0.32f }, { 0.5f, 0.55f, 0.58f, 0.29f } };
        for (const FloatList &values : pictures) {
            FloatList wave(64);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                // The four values repeat over the 64 samples at a tenth of their size, 1.0
                // becoming 0.1, so the waveform mode also gets a different picture for each entry.
                wave[i] = values[i % values.size()] * 0.1f;
            }
            const VisualizationFrame frame { wave, values };
            // The count is read before the frame is added; otherwise a quick repaint could be
            // missed and the wait would run out.
            const int painted = canvas->paintCount();
            controller->frames().add(frame);
            ASSERT_TRUE(waitUntil([&] { return canvas->paintCount() > painted; }));
            drainEvents();
            const QImage shown = screenImage();
            ASSERT_EQ(shown.size(), QSize(320, 300));
            EXPECT_EQ(shown, expected(mode, frame)) << visualizerModeName(mode).toStdString();
        }
    }
}

// At an opacity below 1 the media display's view shows the visualizer as the toolkit's
// opacity effect showed it, the whole picture blended at the opacity as one: the canvas
// (repainting only what changed between frames), the beat dot and the band labels alike.
TEST_F(AudioVisualizerTest, AtAnOpacityTheViewLooksAsThroughAnOpacityEffect)
{
    beatDetectionEnabled.reset(true);
    beatDetected.reset(true);
    isVideoMedia.reset(false);
    // The media view gets its visualizer from this factory, which here ties it to the fixture's
    // controller. It has to be in place before the view creates one.
    MediaVideoView::visualizerFactory()
        = [this](QWidget *parent) { return new AudioVisualizer(*controller, parent); };
    QWidget window;
    QPalette palette = window.palette();
    // A coloured background shows through at 0.6, so a part blended twice or not at all gives a
    // different colour.
    palette.setColor(QPalette::Window, QColor(20, 40, 160));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(340, 320);
    auto *view = new MediaVideoView(nullptr, &window);
    view->setGeometry(10, 10, 320, 300);
    constexpr double opacity = 0.6;
    view->setContentOpacity(opacity);
    window.show();
    drainEvents();
    auto *visualizer = qobject_cast<AudioVisualizer *>(view->visualizer());
    ASSERT_NE(visualizer, nullptr);
    EXPECT_EQ(visualizer->graphicsEffect(), nullptr); // no off-screen pass of the whole view
    const auto screenImage = [&] {
        drainEvents();
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // The same frame with the view painting at full opacity under an opacity effect.
    const auto throughAnEffect = [&] {
        // The view's own opacity goes to 1 before the effect is applied, or the picture would be
        // blended twice, at 0.6 x 0.6 = 0.36. Both are put back afterwards, so the next frame is
        // again painted by the view's own blending.
        visualizer->setContentOpacity(1.0);
        setGroupOpacity(visualizer, opacity);
        const QImage image = screenImage();
        setGroupOpacity(visualizer, 1.0);
        visualizer->setContentOpacity(opacity);
        drainEvents();
        return image;
    };
    for (VisualizerMode mode :
        { VisualizerMode::bars, VisualizerMode::zonedLED, VisualizerMode::waveform }) {
        controller->setVisualizerMode(mode);
        visualizer->rebuild();
        const std::vector<FloatList> pictures { { 1.0f, 0.2f, 0.9f, 0.0f },
            { 0.5f, 0.52f, 0.6f, 0.3f }, { 0.53f, 0.5f, 0.58f, 0.32f } };
        for (const FloatList &values : pictures) {
            // Fetched anew for each picture instead of being kept across the rebuild, which may
            // replace the canvas.
            VisualizerCanvas *canvas = visualizer->canvas();
            ASSERT_NE(canvas, nullptr);
            FloatList wave(64);
            for (std::size_t i = 0; i < wave.size(); ++i) {
                wave[i] = values[i % values.size()] * 0.1f;
            }
            const int painted = canvas->paintCount();
            controller->frames().add(VisualizationFrame { wave, values });
            ASSERT_TRUE(waitUntil([&] { return canvas->paintCount() > painted; }));
            // Must be grabbed before throughAnEffect runs, since changing the opacity there
            // repaints the view and would cover up faults of the partial repaint.
            const QImage shown = screenImage();
            EXPECT_EQ(shown, throughAnEffect()) << visualizerModeName(mode).toStdString();
        }
    }
}

TEST_F(AudioVisualizerTest, SetUpWaitsForTheMainScreenAndCompletesReadyOnce)
{
    openLog(5);
    auto first = makeView();
    drainEvents();
    EXPECT_FALSE(first->isSetUp());
    EXPECT_FALSE(visualizerReady().isCompleted());

    mainUiReady().complete();
    ASSERT_TRUE(waitUntil([&] { return first->isSetUp(); }));
    EXPECT_TRUE(visualizerReady().isCompleted());
    // Disposed of before the second view exists, so the log holds exactly one disposal when it is
    // read; the second view is still alive then.
    first.reset();

    auto second = makeView();
    ASSERT_TRUE(waitUntil([&] { return second->isSetUp(); }));
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("[Audio Visualizer]: 🌊 Initializing.")), 2);
    // Both views initialise, but the ready signal was already completed by the first, so the
    // second does not report it again.
    EXPECT_EQ(log.count(QStringLiteral("[Audio Visualizer]: 🌊🟢 Ready.")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[Audio Visualizer]: 🌊🗑️ Disposing.")), 1);
}

TEST_F(AudioVisualizerTest, ModeChangesReachTheControllerOnceSetUp)
{
    openLog(5);
    mainUiReady().complete();
    auto view = makeView();
    // The mode listener is part of the set-up, so a change made before this point might not reach
    // the controller.
    ASSERT_TRUE(waitUntil([&] { return view->isSetUp(); }));

    visualizerMode.set(VisualizerMode::zoned);
    EXPECT_EQ(controller->mode(), VisualizerMode::zoned);
    EXPECT_NE(view->bandLabels(), nullptr); // rebuilt for a spectrum mode
    EXPECT_TRUE(logText().contains(
        QStringLiteral("[Audio Visualizer]: 🌊 Visualizer mode set to: VisualizerMode.zoned")));

    // With the visualizer off the controller is told none.
    visualizerEnabled = false;
    visualizerMode.set(VisualizerMode::bars);
    EXPECT_EQ(controller->mode(), VisualizerMode::none);
    EXPECT_EQ(view->content(), AudioVisualizer::Content::nothing);

    // A removed view listens to nothing any more.
    const int modeListeners = visualizerMode.listenerCount();
    view.reset();
    EXPECT_EQ(visualizerMode.listenerCount(), modeListeners - 1);
}

TEST_F(AudioVisualizerTest, EventsDriveTheControlRowAndNothingElse)
{
    visualizerControlsVisible.reset(true);
    // Read before the view exists, so the last check shows that the view took all its event
    // listeners with it.
    const int listenersBefore = controller->events().listenerCount();
    auto view = makeView();
    VisualizerControlRow *row = view->controlRow();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->timeText(), QStringLiteral("00:00 / 00:00"));
    EXPECT_EQ(row->pauseButtonTip(), QStringLiteral("Pause"));

    const auto send = [&](PlayerEventType kind, AudioDuration position, AudioDuration duration) {
        controller->events().add(AudioPlayerEvent { kind, position, duration });
        drainEvents();
    };
    // 3725 s is 1 h 2 min 5 s and 4000 s is 1 h 6 min 40 s; only minutes and seconds are shown.
    send(PlayerEventType::paused, 3'725'000ms, 4'000'000ms);
    EXPECT_TRUE(view->paused.value());
    EXPECT_EQ(row->pauseButtonTip(), QStringLiteral("Resume"));
    EXPECT_EQ(row->timeText(), QStringLiteral("02:05 / 06:40")); // the hour is dropped
    // A position event by itself ends the paused state; no separate resume event is sent.
    send(PlayerEventType::position, 61s, 200s);
    EXPECT_FALSE(view->paused.value());
    EXPECT_EQ(row->pauseButtonTip(), QStringLiteral("Pause"));
    EXPECT_EQ(row->timeText(), QStringLiteral("01:01 / 03:20"));

    // A rebuilt row starts from the newest event.
    view->rebuild();
    // The row is asked for again, because the pointer taken before the rebuild may no longer be
    // valid.
    EXPECT_EQ(view->controlRow()->timeText(), QStringLiteral("01:01 / 03:20"));

    view.reset();
    EXPECT_EQ(controller->events().listenerCount(), listenersBefore);
}

} // namespace
