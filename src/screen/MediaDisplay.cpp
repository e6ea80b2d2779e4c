#include "screen/MediaDisplay.h"

#include <cmath>

#include <QPainter>
#include <QPointer>
#include <QTimer>

#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "library/MediaKindFlags.h"
#include "models/DisplayLooks.h"
#include "models/MediaDisplayState.h"
#include "playback/MediaPlayer.h"
#include "playback/Messages.h"
#include "playback/QueueRunner.h"
#include "playback/SoundEffects.h"
#include "playback/TrackPlayer.h"
#include "screen/Easing.h"
#include "screen/MediaVideoView.h"
#include "screen/TapGesture.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinModels.h"

namespace {

const QString tag = QStringLiteral("[DISPLAY5]: 🎬");

QRect edges(const QRectF &rect)
{
    const QPoint topLeft(int(std::lround(rect.left())), int(std::lround(rect.top())));
    const QPoint bottomRight(int(std::lround(rect.right())), int(std::lround(rect.bottom())));
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

} // namespace

// The painted rectangle of the media display: its back colour and its content.
class MediaFrame : public QWidget
{
public:
    explicit MediaFrame(MediaDisplay *owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("mediaFrame"));
        setCursor(Qt::BlankCursor); // no pointer over the pictures
        // Zoomed over the whole screen, a tap (not half of a double tap, which zooms by
        // itself) puts the page back: what a player tries first to get out of it.
        auto *tap = new TapGesture(this);
        connect(tap, &TapGesture::tapped, this, [] { leaveMediaZoom(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_owner->paintFrame(painter);
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (m_owner->m_content) {
            m_owner->m_content->setGeometry(rect());
        }
    }

private:
    MediaDisplay *m_owner;
};

QRectF miniMediaDisplayRect()
{
    if (displayDefinitions.size() < 5) {
        return QRectF();
    }
    const DisplayDefinition &definition = displayDefinitions.at(4);
    const SkinScale scale = skinScale.value();
    return QRectF(QPointF(definition.x * scale.across, definition.y * scale.down),
        QPointF((definition.x + definition.w) * scale.across,
            (definition.y + definition.h) * scale.down));
}

MediaDisplay::MediaDisplay(QWidget *parent, MediaPlayer *player)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("mediaDisplay"));
    m_frame = new MediaFrame(this);
    m_frame->hide();
    if (!player) {
        player = trackPlayer;
    }
    m_content = new MediaVideoView(player ? player->videoFrames() : nullptr, m_frame);
    m_backColor = mediaDisplayBackColor.value();

    setUpProgress(m_move, moveMs, QEasingCurve(QEasingCurve::Linear));
    connect(&m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_frame->setGeometry(mixed(m_moveFrom, m_target, value.toDouble()));
        updateInputRegion();
    });
    setUpProgress(m_fade, fadeMs, QEasingCurve(QEasingCurve::Linear));
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = m_opacityFrom + (m_opacityTo - m_opacityFrom) * value.toDouble();
        setContentOpacity();
    });
    setUpProgress(m_colorFade, fadeMs, easeInOutCurve());
    connect(&m_colorFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_backColor = mixed(m_backFrom, m_backTo, value.toDouble());
        updateOpaqueArea();
        m_frame->update();
    });

    const auto changed = [this] { rebuild(); };
    m_listeners.followAll(changed, mediaDisplayBackColor, mediaDisplayVisible, mediaOpacity,
        mediaDisplayPosition, mediaDisplaySize, screenSaverReady, playerExpanded, skinScale);
    // What the content shows decides whether it covers the display (after the content has
    // followed it: its listener came first).
    m_listeners.follow(isVideoMedia, [this] { updateOpaqueArea(); });
    rebuild();

    // After this turn of the event loop (the display itself may never paint while hidden).
    QTimer::singleShot(0, this, [this] {
        startDetached(finishInitialisation(), QStringLiteral("The media display's start"));
    });
}

MediaDisplay::~MediaDisplay()
{
    m_listeners.clear();
    logAtLevel(tag + QStringLiteral("🗑️ Cleaning up resources."), 5);
    logAtLevel(
        tag + QStringLiteral("🗑️ Cleaning up \"Media Playback\" display resources..."), 5);
    m_geometryListeners.clear();
    logAtLevel(tag + QStringLiteral("🗑️ Resources cleaned up."), 5);
}

QCoro::Task<> MediaDisplay::finishInitialisation()
{
    logAtLevel(tag + QStringLiteral(" Initializing."), 5);
    QPointer<MediaDisplay> self(this);
    if (!mainUiReady().isCompleted()) {
        auto ui = mainUiReady().wait();
        co_await ui;
    }
    if (!self) {
        co_return;
    }
    m_geometryListeners.follow(secondaryArea, [this] { logGeometry(); });
    m_geometryListeners.follow(skinScale, [this] { logGeometry(); });
    m_ready = true;
    logAtLevel(tag + QStringLiteral("🟢 Ready."), 5);
}

void MediaDisplay::logGeometry()
{
    logAtLevel(tag + QStringLiteral("📐 Updating player geometry."), 5);
    const bool multi = displayWatcher().isMultiScreenActive();
    if (multi) {
        logAtLevel(tag + QStringLiteral("📐 Multi-screen."), 5);
    } else {
        logAtLevel(tag + QStringLiteral("📐 Single screen."), 5);
        logAtLevel(
            tag + QStringLiteral("🪟 Media Window: ") + describeRect(secondaryArea.value()), 5);
    }
    const QSizeF size = (multi ? secondaryArea.value() : primaryArea.value()).size();
    logAtLevel(tag + QStringLiteral("📏 Size: ") + QString::number(size.width())
            + QStringLiteral(" x ") + QString::number(size.height()),
        5);
}

QRect MediaDisplay::displayRect() const { return m_frame->geometry(); }

bool MediaDisplay::onStage() const { return !m_frame->isHidden(); }

void MediaDisplay::rebuild()
{
    if (homeDisposing) {
        m_frame->hide();
        updateInputRegion();
        return;
    }
    const bool visible = mediaDisplayVisible.value();
    const QRect target = singleScreenActive && !playerExpanded.value()
        ? edges(miniMediaDisplayRect())
        : edges(QRectF(mediaDisplayPosition.value(), mediaDisplaySize.value()));
    const bool offstage = (screenSaverReady.value() && singleScreenActive) || !visible;
    const double opacity = clampedOpacity(mediaOpacity.value());
    if (offstage) {
        logAtLevel(tag + QStringLiteral("🏗️ Offstage during screensaver."), 5);
    } else {
        logAtLevel(tag + QStringLiteral("🏗️ \t") + describeRect(target) + u'\t', 5);
        logAtLevel(tag + QStringLiteral("🏗️ Offstage: false\tOpacity: ")
                + QString::number(opacity) + QStringLiteral("\tisVisible: true\t"),
            5);
    }

    // The rectangle moves while on stage and off (an offstage display is laid out).
    if (!m_built) {
        m_target = target;
        m_frame->setGeometry(target);
    } else if (target != m_target) {
        m_move.stop();
        m_move.setDuration(visible ? moveMs : hiddenMoveMs);
        m_moveFrom = m_frame->geometry();
        m_target = target;
        m_move.start();
    }
    // The opacity and the back colour fade from where they are.
    if (!m_built) {
        m_opacity = m_opacityTo = opacity;
    } else if (opacity != m_opacityTo) {
        m_fade.stop();
        m_opacityFrom = m_opacity;
        m_opacityTo = opacity;
        m_fade.start();
    }
    const QColor back = mediaDisplayBackColor.value();
    if (!m_built) {
        m_backColor = m_backTo = back;
    } else if (back != m_backTo) {
        m_colorFade.stop();
        m_backFrom = m_backColor;
        m_backTo = back;
        m_colorFade.start();
    }
    m_built = true;
    m_frame->setVisible(!offstage);
    setContentOpacity();
    updateInputRegion();
}

void MediaDisplay::setContentOpacity()
{
    // The content shows through the display's fade and once more at the target opacity.
    m_content->setContentOpacity(m_opacity * m_opacityTo);
    updateOpaqueArea();
    m_frame->update();
}

bool MediaDisplay::paintsOpaque() const
{
    if (!onStage() || m_frame->geometry().isEmpty()) {
        return false;
    }
    const bool backCovers = m_opacity >= 1.0 && m_backColor.alpha() == 255;
    return backCovers || m_content->paintsOpaque();
}

void MediaDisplay::updateOpaqueArea()
{
    // The display and its layer lie over the main layer with a mask of the display's
    // rectangle; declared opaque there, a new video picture or visualizer frame repaints
    // only the display, not the wallpaper and the skin's parts beneath it.
    const bool opaque = paintsOpaque();
    for (QWidget *widget : { static_cast<QWidget *>(this), parentWidget() }) {
        if (widget && widget->testAttribute(Qt::WA_OpaquePaintEvent) != opaque) {
            widget->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
        }
    }
}

void MediaDisplay::paintFrame(QPainter &painter)
{
    if (m_opacity <= 0.0 || m_backColor.alpha() == 0) {
        return;
    }
    painter.setOpacity(m_opacity);
    painter.fillRect(m_frame->rect(), m_backColor);
}

void MediaDisplay::updateInputRegion()
{
    // Only the display's rectangle takes the pointer; around it the pointer reaches the
    // screen beneath (on one monitor the area lies over the main layer).
    const bool shown = onStage() && !m_frame->geometry().isEmpty();
    for (QWidget *widget : { static_cast<QWidget *>(this), parentWidget() }) {
        if (!widget) {
            continue;
        }
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
        if (shown) {
            widget->setMask(QRegion(m_frame->geometry()));
        } else {
            widget->clearMask();
        }
    }
    updateOpaqueArea();
}

namespace {

// Expands the mini display to the whole area, or puts it back (one monitor only).
void flipMediaZoom()
{
    playerExpanded.set(!playerExpanded.value());
    if (playerExpanded.value()) {
        logAtLevel(
            QStringLiteral("\tSetting player window to full-screen and blocking Screensaver."), 4);
        holdScreenSaver(SaverBlocker::mediaZoom);
        mediaOpacity.set(1.0);
        // The display's rectangle is relative to the area: the whole area starts at (0, 0).
        const QRectF area = secondaryArea.value();
        mediaDisplayPosition.set(QPointF(0, 0));
        mediaDisplaySize.set(area.size());
        logAtLevel(QStringLiteral("[MINI-DISPLAY]: ⛶\t") + describeRect(area) + u'\t', 5);
        showNowPlayingNotice();
    } else {
        logAtLevel(QStringLiteral(
                       "\tRestoring player window to mini-display size and allowing Screensaver."),
            4);
        // Only this hold goes: another blocker (the options menu) keeps the saver away.
        releaseScreenSaver(SaverBlocker::mediaZoom);
        const QRectF mini = miniMediaDisplayRect();
        mediaDisplayPosition.set(mini.topLeft());
        mediaDisplaySize.set(mini.size());
        logAtLevel(QStringLiteral("[MINI-DISPLAY]: ⛶\t") + describeRect(mini) + u'\t', 5);
        if (isPlayerIdle()) {
            queueDisplay().opacity.set(1.0);
            mediaOpacity.set(0.0);
        } else {
            mediaOpacity.set(visualisationTransparency / 100.0);
            logAtLevel(QStringLiteral("\tPlayer is not idle. Mini-display mode transparency set: ")
                    + QString::number(visualisationTransparency / 100.0) + u'.',
                4);
        }
    }
}

} // namespace

QCoro::Task<> toggleMediaZoom()
{
    auto sound = playSound(currentMessageName);
    co_await sound;
    if (!singleScreenActive) {
        logAtLevel(QStringLiteral("\tMini-display mode is disabled, Zoom ignored."), 4);
        co_return;
    }
    flipMediaZoom();
}

bool mediaZoomed() { return singleScreenActive && playerExpanded.value(); }

bool leaveMediaZoom()
{
    if (!mediaZoomed()) {
        return false;
    }
    startDetachedSound(QStringLiteral("BTN_ZOOM"));
    flipMediaZoom();
    return true;
}
