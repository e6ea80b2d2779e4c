#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/Subscription.h"
#include "screen/AsyncCleanupState.h"
#include "screen/Browsing.h"
#include "screen/InteractionDetector.h"

class CursorAutoHide;
class HomePage;
class MainLayer;
class MediaDisplay;
class MultiNotifierBuilder;
class QKeyEvent;
class ScreenAreaTracker;

// The idle timer of the screen savers, which lives above the screen and plugs in
// through homeHooks().createIdleTimer.
class HomeIdleTimer
{
public:
    virtual ~HomeIdleTimer() = default;
    // Starts following the saver switches; the timer runs while the saver is enabled
    // and allowed.
    virtual void attach() = 0;
    virtual void dispose() = 0;
    // One input event of the kind named ("keyboard", "mouse hover", "pointer down" ...).
    virtual void reportActivity(const QString &activity) = 0;
};

// What the home page calls on the parts that come from elsewhere. An unset hook is
// skipped.
struct HomeHooks
{
    std::function<QCoro::Task<>()> startGamepadPolling;
    std::function<void()> stopGamepadPolling;
    // Given the page, its activation (show the saver overlay) and reset callbacks.
    std::function<std::unique_ptr<HomeIdleTimer>(
        HomePage &, std::function<void()>, std::function<void()>)>
        createIdleTimer;
};
HomeHooks &homeHooks();

// The canvas of the home page: from the window's origin to the far edges of both areas,
// at least 1920 x 1080.
QSizeF homeCanvasSize(const QRectF &primary, const QRectF &secondary);

// The jukebox screen. It covers the window and holds a canvas with the primary area
// (the main layer: wallpaper, skin parts) and the secondary area (the media display),
// each clipped to its area; an overlay for the screen saver lies over everything. After
// its first frame it runs the screen's start-up, which ends with mainUiReady. It is also
// what a screenshot captures.
class HomePage : public QWidget, public AsyncCleanupState
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    // The initialisation: registers for the clean-up, listens to the window and the
    // lifecycle, creates the idle timer and runs the start-up after the first frame.
    void start();

    ScreenAreaTracker *screenAreas() const { return m_areas.get(); }
    MainLayer *mainLayer() const { return m_mainLayer; }
    QWidget *canvas() const { return m_canvas; }
    QWidget *primaryLayer() const { return m_primaryLayer; }
    QWidget *secondaryLayer() const { return m_secondaryLayer; }
    // Where the media display goes: fills the secondary area.
    QWidget *mediaDisplayPlace() const { return m_secondaryLayer; }
    MediaDisplay *mediaDisplay() const { return m_mediaDisplay; }
    // Where the screen saver's host goes: over the whole page, shown while a saver runs.
    QWidget *saverOverlay() const { return m_saverOverlay; }
    void showSaverOverlay();
    void hideSaverOverlay();
    HomeIdleTimer *idleTimer() const { return m_idleTimer.get(); }
    InteractionDetector *interactionDetector() const { return m_detector; }
    CursorAutoHide *cursorAutoHide() const { return m_cursorAutoHide; }
    // What a tap, a long press, a right click and every other interaction do: a double
    // tap zooms the media display, a long press or right click opens the options menu,
    // and each counts as user activity.
    void handleInteraction(InteractionType type, std::optional<QPointF> position);
    // On screen and not being cleaned up.
    bool isOnScreen() const { return mounted() && isVisible(); }

    // Switches the notifications off at once or on again 100 ms later; a later switch
    // off cancels a pending switch on. Nothing changes while notifications are
    // disabled in the settings.
    void setSnackbarNotifications(bool enabled);
    bool startupComplete() const { return m_startupDone; }

    QCoro::Task<> asyncCleanup() override;
    QString typeName() const override { return QStringLiteral("HomePageState"); }

    static constexpr int notificationsResumeMs = 100;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void startPointerHandling();
    void handleHomeKey(QKeyEvent *event);
    // Pointer input anywhere on the window (the page's parts, the second monitor's area,
    // the notification layer over them) counts as user activity; the saver's own
    // overlay is its host's.
    void handlePointerEvent(QWidget *widget, QEvent *event);
    bool inSaverOverlay(const QWidget *widget) const;
    void reportActivityLater(const QString &activity);
    QCoro::Task<> runHomeStartup();
    void buildCanvas();
    void buildPrimaryLayer();
    void buildSecondaryLayer();
    void placeDisplays();
    void requestFocusAfterFrame();
    bool mounted() const;

    QWidget *m_canvas = nullptr;
    QWidget *m_primaryLayer = nullptr;
    QWidget *m_secondaryLayer = nullptr;
    MainLayer *m_mainLayer = nullptr;
    MediaDisplay *m_mediaDisplay = nullptr;
    QWidget *m_saverOverlay = nullptr;
    MultiNotifierBuilder *m_canvasBuilder = nullptr;
    MultiNotifierBuilder *m_primaryBuilder = nullptr;
    MultiNotifierBuilder *m_secondaryBuilder = nullptr;
    std::unique_ptr<ScreenAreaTracker> m_areas;
    std::unique_ptr<HomeIdleTimer> m_idleTimer;
    QTimer m_notificationsResume;
    WheelPageLimiter m_wheelLimiter;
    WheelNotches m_wheelNotches;
    QMetaObject::Connection m_lifecycle;
    Subscription m_windowListener;
    bool m_started = false;
    bool m_startupDone = false;
    bool m_focusRequestPending = false;
    InteractionDetector *m_detector = nullptr;
    CursorAutoHide *m_cursorAutoHide = nullptr;
};
