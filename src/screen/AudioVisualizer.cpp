/*
 * Builds the column of widgets that shows the playing audio: nothing, a spinner while the
 * controller is not initialised, or the canvas with its optional rows. The constructor subscribes
 * to the player events and builds at once, while finishSetup waits for the main screen before it
 * follows visualizerMode. Mode changes and the control row's callback both lead to rebuild, which
 * drops the whole body and makes a new one from the global settings. The last event, the pause
 * state and the opacity live outside the body, so they carry over to the next one.
 */
#include "screen/AudioVisualizer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/Async.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "core/StartupSignals.h"
#include "library/MediaKindFlags.h"
#include "playback/BeatDetector.h"
#include "screen/BandLabelRow.h"
#include "screen/GroupOpacity.h"
#include "screen/VisualizerCanvas.h"
#include "screen/VisualizerControlRow.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"

Observable<bool> visualizerControlsVisible(false);
Observable<bool> visualizerBandLabelsVisible(true);
bool visualizationActive = true;

namespace {

const StartValues toggleStartValues { visualizerControlsVisible, visualizerBandLabelsVisible,
    visualizationActive };

} // namespace

void resetVisualizerTogglesForTesting() { toggleStartValues.restore(); }

namespace {

const QString tag = QStringLiteral("[Audio Visualizer]: 🌊");

// The labels describe the drawn bands: those are formed from the engine's 256 spectrum
// bins, the half of a 512-value transform.
constexpr int bandLabelFftLength = 2 * visualizationBins;
// The labels assume this rate whatever is playing. One bin is then 44100 / 512, about 86 Hz wide.
constexpr int bandLabelSampleRate = 44100;
constexpr int beatDotGap = 8;

// A dot that grows to 40 units in red while a beat is detected and shrinks to an
// invisible 20 units otherwise, over 100 ms.
class BeatDot : public QWidget
{
public:
    explicit BeatDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(40, 40);
        m_animation.setDuration(100);
        connect(
            &m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                m_progress = value.toDouble();
                update();
            });
        m_listener = beatDetected.subscribe([this](bool on) { animateTo(on ? 1.0 : 0.0); });
        // Taken directly, so a dot built during a beat starts at full size.
        m_progress = beatDetected.value() ? 1.0 : 0.0;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_progress <= 0.0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = QColor::fromRgba(0xFFFF5252);
        colour.setAlphaF(float(m_progress));
        // Progress drives size and opacity together: at 0.5 the circle is 30 units wide, from 5 to
        // 35 in the 40-unit square, and half transparent.
        const double diameter = 20.0 + 20.0 * m_progress;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QRectF(20.0 - diameter / 2, 20.0 - diameter / 2, diameter, diameter));
    }

private:
    void animateTo(double target)
    {
        // start() does nothing on a running animation, so it is stopped first. The new run begins
        // at the progress now shown, so a beat that ends halfway shrinks from there without a
        // jump.
        m_animation.stop();
        m_animation.setStartValue(m_progress);
        m_animation.setEndValue(target);
        m_animation.start();
    }

    QVariantAnimation m_animation;
    double m_progress = 0.0;
    // Declared last and so destroyed first, before the animation its callback uses.
    Subscription m_listener;
};

} // namespace

AudioVisualizer::AudioVisualizer(AudioController &controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    QPalette palette = this->palette();
    // Child widgets inherit the palette, so their text is white too.
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);
    m_eventSubscription = m_controller.events().subscribe(
        [this](const AudioPlayerEvent &event) { onAudioEvent(event); });
    rebuild();
    // After the first frame has gone out; the set-up then waits for the main screen.
    QPointer<AudioVisualizer> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            startDetached(self->finishSetup(), QStringLiteral("The audio visualizer set-up"));
        }
    });
}

AudioVisualizer::~AudioVisualizer()
{
    logAtLevel(tag + QStringLiteral("🗑️ Disposing."), 5);
    // From here on onAudioEvent returns without touching the widgets.
    m_disposed = true;
}

QCoro::Task<> AudioVisualizer::finishSetup()
{
    // The wait can outlast the widget. The guarded pointer lives in the coroutine's own frame and
    // must be tested before any member is read, m_disposed included.
    QPointer<AudioVisualizer> self(this);
    auto ready = mainUiReady().wait();
    co_await ready;
    if (!self || m_disposed) {
        co_return;
    }
    logAtLevel(tag + QStringLiteral(" Initializing."), 5);
    m_modeListener
        = visualizerMode.subscribe([this](VisualizerMode mode) { onVisualizerModeChanged(mode); });
    m_setUp = true;
    // The signal is shared by the whole program, and a later visualizer must not complete it
    // again.
    if (!visualizerReady().isCompleted()) {
        visualizerReady().complete();
        logAtLevel(tag + QStringLiteral("🟢 Ready."), 5);
    }
}

void AudioVisualizer::onAudioEvent(const AudioPlayerEvent &event)
{
    if (m_disposed) {
        return;
    }
    // Kept even when there is no control row, because rebuild hands it to the next row it makes.
    m_lastEvent = event;
    paused.set(event.kind == PlayerEventType::paused);
    if (m_controlRow) {
        m_controlRow->followEvent(event);
        m_controlRow->showPaused(paused.value());
    }
}

void AudioVisualizer::onVisualizerModeChanged(VisualizerMode mode)
{
    // The controller gets the mode before the rebuild, so the new canvas is made with the
    // controller already switched.
    m_controller.setVisualizerMode(visualizerEnabled ? mode : VisualizerMode::none);
    rebuild();
    logAtLevel(
        tag + QStringLiteral(" Visualizer mode set to: VisualizerMode.") + visualizerModeName(mode),
        5);
}

void AudioVisualizer::clearContent()
{
    // Deleted later: a rebuild may start inside a signal of one of the old controls.
    if (m_body) {
        m_layout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // The canvas, labels and control row are descendants of the body and are deleted with it.
    // Clearing the pointers keeps later events and opacity changes away from widgets that only
    // wait for deletion.
    m_body = nullptr;
    m_canvas = nullptr;
    m_bandLabels = nullptr;
    m_controlRow = nullptr;
}

void AudioVisualizer::rebuild()
{
    clearContent();
    // m_body stays null in this case, which applyContentOpacity allows for. These conditions are
    // read once, so a change shows only at the next rebuild.
    if (!visualizerEnabled || isVideoMedia.value() || screenSaverReady.value()) {
        m_content = Content::nothing;
        return;
    }
    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_layout->addWidget(m_body);
    if (!m_controller.initialised()) {
        // The spinner stays until rebuild is called again after the controller has been
        // initialised.
        m_content = Content::spinner;
        auto *spinner = new QProgressBar(m_body);
        spinner->setRange(0, 0); // indeterminate
        spinner->setTextVisible(false);
        spinner->setFixedWidth(120);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        applyContentOpacity();
        m_body->show();
        return;
    }
    logAtLevel(tag + QStringLiteral("🏗️ Setting up..."), 5);
    m_content = Content::visualizer;
    m_canvas = new VisualizerCanvas(m_controller, m_body);
    column->addWidget(m_canvas, 1);
    if (visualizerControlsVisible.value()) {
        // The callback can run from inside the row's own signal, and the rebuild then discards
        // that same row; this relies on the deferred deletion in clearContent.
        m_controlRow = new VisualizerControlRow(
            m_controller, m_lastEvent, paused.value(), [this] { rebuild(); }, m_body);
        column->addWidget(m_controlRow);
    }
    // The beat dot belongs to this block, so without the labels there is no dot either.
    if (visualizerBandLabelsVisible.value() && isSpectrumMode(visualizerMode.value())) {
        auto *block = new QWidget(m_body);
        auto *blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(0);
        if (beatDetectionEnabled.value()) {
            blockColumn->addWidget(new BeatDot(block), 0, Qt::AlignHCenter);
        }
        blockColumn->addSpacing(beatDotGap);
        m_bandLabels = new BandLabelRow(
            bandLabelFftLength, bandLabelSampleRate, visualizerChannels.value(), block);
        blockColumn->addWidget(m_bandLabels);
        column->addWidget(block);
    }
    // Needs the finished body: it reaches only the parts that exist when it runs.
    applyContentOpacity();
    // Qt keeps a child added to an already visible parent hidden until it is shown.
    m_body->show();
}

void AudioVisualizer::setContentOpacity(double opacity)
{
    if (opacity != m_opacity) {
        m_opacity = opacity;
        applyContentOpacity();
    }
}

void AudioVisualizer::applyContentOpacity()
{
    if (!m_body) {
        return;
    }
    // Direct children only, because a part's opacity covers what is inside it. Setting 0.5 on the
    // label block and again on the labels would show them at 0.25.
    for (QWidget *part : m_body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (part == m_canvas) {
            m_canvas->setPaintOpacity(m_opacity);
        } else {
            setGroupOpacity(part, m_opacity);
        }
    }
}
