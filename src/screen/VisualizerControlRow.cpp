/*
 * Builds a column of controls once, in the constructor, taking its starting state from the
 * arguments and the visualizer settings. User input flows outwards from there: handlers write the
 * settings or call the controller, and two of them then ask for a rebuild. Play state flows back
 * only through followEvent and showPaused, so the row shows what it was last told and does not
 * query the controller. Whether the channel slider exists is decided at construction, so a row
 * never gains or loses it when the mode changes.
 */
#include "screen/VisualizerControlRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/Async.h"
#include "screen/AudioVisualizer.h"
#include "screen/TapGesture.h"
#include "settings/VisualizerMode.h"

namespace {

constexpr int iconSize = 48;
constexpr int channelStep = 16;
constexpr int minChannels = 16;
constexpr int maxChannels = 256;

QString twoDigits(long long value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Fractions of a second are cut off and minutes wrap at the hour: 3725 s is 62 minutes and 5
// seconds, shown as "02:05".
QString minutesAndSeconds(AudioDuration d)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(d).count();
    return twoDigits((seconds / 60) % 60) + u':' + twoDigits(seconds % 60);
}

// Gives play and stop the result-less task type that startDetached is handed here. The returned
// EngineError is dropped, while an exception would still pass through the co_await.
QCoro::Task<> discardResult(QCoro::Task<EngineError> task) { co_await task; }

QToolButton *iconButton(QWidget *parent, QStyle::StandardPixmap icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // On the jukebox's screen: a long press here opens the options menu and runs nothing.
    TapGesture::clickOnTapOnly(button);
    return button;
}

} // namespace

QString visualizerTimeText(const AudioPlayerEvent &event)
{
    return minutesAndSeconds(event.position) + QStringLiteral(" / ")
        + minutesAndSeconds(event.duration);
}

// The controller is kept by reference and must outlive the row. The rebuild callback must not be
// empty, since calling an empty std::function throws.
VisualizerControlRow::VisualizerControlRow(AudioController &controller,
    const AudioPlayerEvent &lastEvent, bool paused, std::function<void()> rebuild, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_rebuild(std::move(rebuild))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_time = new QLabel(visualizerTimeText(lastEvent), this);
    QFont timeFont = m_time->font();
    timeFont.setPixelSize(18);
    timeFont.setWeight(QFont::Medium);
    m_time->setFont(timeFont);
    m_time->setContentsMargins(12, 12, 12, 12);
    column->addWidget(m_time, 0, Qt::AlignHCenter);

    auto *modes = new QComboBox(this);
    for (VisualizerMode mode : { VisualizerMode::waveform, VisualizerMode::bars,
             VisualizerMode::zoned, VisualizerMode::zonedLED, VisualizerMode::none }) {
        // The mode travels as item data, so the order of the list need not match the enum's
        // values.
        modes->addItem(visualizerModeName(mode), int(mode));
    }
    modes->setCurrentIndex(modes->findData(int(visualizerMode.value())));
    // QComboBox emits activated only for a user's choice, so selecting the current mode in code
    // writes nothing back.
    connect(modes, &QComboBox::activated, this,
        [modes](int index) { visualizerMode.set(VisualizerMode(modes->itemData(index).toInt())); });
    auto *modeBox = new QWidget(this);
    auto *modeLayout = new QHBoxLayout(modeBox);
    modeLayout->setContentsMargins(16, 16, 16, 16);
    modeLayout->addWidget(modes);
    column->addWidget(modeBox, 0, Qt::AlignHCenter);

    auto *active = new QCheckBox(QStringLiteral("Visualization Active"), this);
    // Set before the connection is made; otherwise an active start would run the handler and ask
    // for a rebuild during construction.
    active->setChecked(visualizationActive);
    connect(active, &QCheckBox::toggled, this, [this](bool on) {
        visualizationActive = on;
        if (on) {
            m_controller.startVisualizationData();
        } else {
            m_controller.engine().setVisualizationEnabled(false);
        }
        m_rebuild();
    });
    column->addWidget(active, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    auto *restart = iconButton(this, QStyle::SP_BrowserReload, QStringLiteral("Restart"));
    m_pauseButton = iconButton(this, QStyle::SP_MediaPause, QStringLiteral("Pause"));
    auto *stop = iconButton(this, QStyle::SP_MediaStop, QStringLiteral("Stop"));
    connect(restart, &QToolButton::clicked, this, [this] {
        startDetached(
            discardResult(m_controller.play()), QStringLiteral("The visualizer's restart"));
    });
    connect(m_pauseButton, &QToolButton::clicked, this, [this] {
        // m_paused is not flipped here. It changes only in showPaused, so until the new state is
        // reported a second click repeats the same request.
        if (m_paused) {
            m_controller.resume();
        } else {
            m_controller.pause();
        }
    });
    connect(stop, &QToolButton::clicked, this, [this] {
        startDetached(discardResult(m_controller.stop()), QStringLiteral("The visualizer's stop"));
    });
    for (QToolButton *button : { restart, m_pauseButton, stop }) {
        buttons->addStretch(1);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Needs m_pauseButton to exist already, and replaces the pause icon and tip it was created
    // with.
    showPaused(paused);

    if (isSpectrumMode(visualizerMode.value())) {
        auto *sliderRow = new QHBoxLayout;
        auto *slider = new QSlider(Qt::Horizontal, this);
        // The slider counts steps of 16 channels, so it runs from 1 to 16; position 8 means 128
        // channels.
        slider->setRange(minChannels / channelStep, maxChannels / channelStep);
        slider->setValue(
            qBound(1, visualizerChannels.value() / channelStep, maxChannels / channelStep));
        auto *count = new QLabel(
            QString::number(visualizerChannels.value()) + QStringLiteral(" channels"), this);
        const auto apply = [this, slider] {
            visualizerChannels.set(slider->value() * channelStep);
            m_rebuild();
        };
        // While the handle is dragged only the count follows; the release applies it.
        connect(slider, &QSlider::valueChanged, this, [count, slider, apply](int step) {
            count->setText(QString::number(step * channelStep) + QStringLiteral(" channels"));
            // Keys and the wheel move the slider without holding the handle down, so no release
            // follows and the value is applied at once.
            if (!slider->isSliderDown()) {
                apply();
            }
        });
        connect(slider, &QSlider::sliderReleased, this, apply);
        sliderRow->addWidget(slider, 1);
        sliderRow->addWidget(count);
        column->addLayout(sliderRow);
    }
}

void VisualizerControlRow::followEvent(const AudioPlayerEvent &event)
{
    m_time->setText(visualizerTimeText(event));
}

void VisualizerControlRow::showPaused(bool paused)
{
    // The flag picks what the next click does, and the icon and tip name that action rather than
    // the current state.
    m_paused = paused;
    m_pauseButton->setIcon(
        style()->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause));
    m_pauseButton->setToolTip(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
}

QString VisualizerControlRow::timeText() const { return m_time->text(); }

QString VisualizerControlRow::pauseButtonTip() const { return m_pauseButton->toolTip(); }
