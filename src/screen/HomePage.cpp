/*
 * Builds the home page from a canvas with a primary and a secondary layer, and leads keys, pointer
 * input and display changes to the code that answers them. The constructor makes the widgets
 * hidden; start() connects the listeners, and after the first frame runHomeStartup waits for the
 * viewport, measures the screens and brings up polling, the idle timer and notifications in turn.
 * Changes of primaryArea and secondaryArea rebuild just the parts that depend on them. m_started
 * and homeDisposing together tell callbacks whether they may still act, and asyncCleanup takes the
 * connections down again.
 */
#include "screen/HomePage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "models/CardDeckPlacement.h"
#include "models/ShutdownRequests.h"
#include "models/Snackbar.h"
#include "models/TitlePages.h"
#include "platform/WindowService.h"
#include "screen/Browsing.h"
#include "screen/CursorAutoHide.h"
#include "screen/FirstFrame.h"
#include "screen/KeyHandling.h"
#include "screen/MainLayer.h"
#include "screen/MediaDisplay.h"
#include "screen/MultiNotifierBuilder.h"
#include "screen/OptionsMenu.h"
#include "screen/PaintByRects.h"
#include "screen/SelectorEntry.h"
#include "screen/SkinTextDisplay.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"

namespace {

const QString homeTag = QStringLiteral("[HOME]: 🏠");
// The page colour where neither the wallpaper nor the media display draws: black, so the
// second monitor is a dark stage for videos and the visualizer, not a grey page.
const QColor pageBackground(Qt::black);

// Keeps a decimal point in whole numbers: 1920 becomes 1920.0, while 1536.5 stays as it is.
QString real(qreal v)
{
    QString text = QString::number(v, 'g', 15);
    return text.contains(u'.') ? text : text + QStringLiteral(".0");
}

// An area with either side zero or negative counts as not there, even if it has a position.
bool isZero(const QRectF &rect) { return rect.isNull() || rect.isEmpty(); }

// Escape and Backspace back out of what lies over the page (the options menu, else the
// media display zoomed over the screen), and then do nothing else.
bool backOut(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_Escape && event.key() != Qt::Key_Backspace) {
        return false;
    }
    // The menu is tried first, so one press closes one thing: a zoomed media display behind the
    // menu stays until the next press.
    if (OptionsMenu *menu = openOptionsMenu()) {
        closeOptionsMenu(menu);
        return true;
    }
    return leaveMediaZoom();
}

} // namespace

// One shared set, made at the first call and handed out by reference so that its functions can be
// assigned. The page tests each hook before calling it, so an unset one skips its step.
HomeHooks &homeHooks()
{
    static HomeHooks hooks;
    return hooks;
}

// A primary area of 1920 x 1080 at the origin with a secondary of 2560 x 1440 at (1920, 0) gives
// 4480 x 1440. Smaller areas still get a canvas of 1920 x 1080.
QSizeF homeCanvasSize(const QRectF &primary, const QRectF &secondary)
{
    const QRectF both = rectsBoundingRect({ primary, secondary });
    // The edges, not the size: the canvas always starts at the window's origin.
    return QSizeF(std::max<qreal>(both.right(), 1920.0), std::max<qreal>(both.bottom(), 1080.0));
}

HomePage::HomePage(QWidget *parent)
    : QWidget(parent)
    , m_wheelLimiter(keyRepeatRate)
{
    registerForCleanup();
    setFocusPolicy(Qt::StrongFocus);

    m_canvas = new QWidget(this);
    m_canvas->setObjectName(QStringLiteral("homeCanvas"));
    m_primaryLayer = new QWidget(m_canvas);
    m_primaryLayer->setObjectName(QStringLiteral("primaryAreaLayer"));
    m_secondaryLayer = new QWidget(m_canvas);
    m_secondaryLayer->setObjectName(QStringLiteral("secondaryAreaLayer"));
    m_mainLayer = new MainLayer(m_primaryLayer);
    placeDisplays();
    // A sibling of the canvas, made after it and so stacked above it; hiding the canvas leaves the
    // overlay alone.
    m_saverOverlay = new QWidget(this);
    m_saverOverlay->setObjectName(QStringLiteral("saverOverlay"));
    m_saverOverlay->hide();
    m_canvas->hide();
    m_primaryLayer->hide();
    m_secondaryLayer->hide();

    // Each layer follows only the value it depends on.
    m_canvasBuilder = new MultiNotifierBuilder([this] { buildCanvas(); }, this);
    m_canvasBuilder->listen(primaryArea).listen(secondaryArea);
    m_primaryBuilder = new MultiNotifierBuilder([this] { buildPrimaryLayer(); }, this);
    m_primaryBuilder->listen(primaryArea);
    m_secondaryBuilder = new MultiNotifierBuilder([this] { buildSecondaryLayer(); }, this);
    m_secondaryBuilder->listen(secondaryArea);

    m_notificationsResume.setSingleShot(true);
    m_notificationsResume.setInterval(notificationsResumeMs);
    // The state is read again when the timer fires, as the page may be closing or notifications
    // may have been switched off during the delay.
    connect(&m_notificationsResume, &QTimer::timeout, this, [this] {
        if (mounted() && notificationsEnabled.value()) {
            snackbarsSuppressed = false;
        }
    });
}

HomePage::~HomePage()
{
    // The watchers call back into the page: they go while it is whole.
    delete m_detector;
    m_detector = nullptr;
    delete m_cursorAutoHide;
    m_cursorAutoHide = nullptr;
    disposeWithCleanup(homeTag + QStringLiteral("🗑️ Shut down initiated."),
        homeTag + QStringLiteral("🗑️ Resources cleaned up."), 4);
}

void HomePage::placeDisplays()
{
    // The text displays in their places on the main layer, display 3 over display 4.
    m_mainLayer->place(MainLayerPlace::display1, new NowPlayingDisplay);
    m_mainLayer->place(MainLayerPlace::display2, new QueueDisplay);
    m_mainLayer->place(MainLayerPlace::display4, new CreditDisplay);
    m_mainLayer->place(MainLayerPlace::display3, new SelectorDisplay);
    // The media display has the secondary area to itself.
    m_mediaDisplay = new MediaDisplay(m_secondaryLayer);
}

// False before start() and again once the clean-up has begun, even though the object still exists
// then.
bool HomePage::mounted() const { return m_started && !homeDisposing; }

// Takes effect once, so nothing is connected twice. m_started has to be set before the build calls
// at the end, which would otherwise only hide their layers.
void HomePage::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    connectTitleTaps();
    m_lifecycle = connect(
        qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                logAtLevel(
                    homeTag + QStringLiteral("💫 Lifecycle changed. Resuming Display Polling."), 5);
            }
        });
    // The window's close request (the set-up prevents the plain close) ends in the
    // orderly shutdown.
    if (WindowService *window = windowService()) {
        m_windowListener = window->addListener([](const QString &eventName) {
            if (eventName == QStringLiteral("close")) {
                requestAppShutdown(ShutdownRequest::windowClose);
            }
        });
    }
    if (homeHooks().createIdleTimer) {
        // The callbacks may be held longer than the page lives, so they reach it through a
        // QPointer, which turns null when the page is destroyed.
        QPointer<HomePage> self(this);
        m_idleTimer = homeHooks().createIdleTimer(
            *this,
            [self] {
                if (self) {
                    self->showSaverOverlay();
                }
            },
            [] {
                if (!homeDisposing) {
                    logAtLevel(homeTag + QStringLiteral("🌙⏰ Screensaver timer reset."), 6);
                }
            });
    }
    startPointerHandling();
    // The tracker gets its callbacks here, before runHomeStartup has it measure the screens and
    // listen for display changes.
    m_areas = std::make_unique<ScreenAreaTracker>();
    QPointer<HomePage> self(this);
    m_areas->isMounted = [self] { return self && self->mounted(); };
    m_areas->setSnackbarNotifications = [self](bool enabled) {
        if (self) {
            self->setSnackbarNotifications(enabled);
        }
    };
    afterFirstFrame(this, [self] {
        if (self) {
            startDetached(self->runHomeStartup(), QStringLiteral("The home page start-up"));
        }
    });
    // Called directly because the areas may have got their values before start(), when the
    // builders could only hide the layers; no further change might come to show them.
    buildCanvas();
    buildPrimaryLayer();
    buildSecondaryLayer();
    requestFocusAfterFrame();
    update();
}

// The page can go away during a wait, so the code reaches it through self, a local of the
// coroutine, and tests it again after each wait. A page that is gone or closing ends the pipeline
// before mainUiReady is completed.
QCoro::Task<> HomePage::runHomeStartup()
{
    QPointer<HomePage> self(this);
    logAtLevel(homeTag + QStringLiteral("🚀 Starting initialization pipeline..."), 4);
    auto viewport = viewportReady().wait();
    co_await viewport;
    if (!self || !self->mounted()) {
        co_return;
    }
    // Sizes first, then the listeners, so the areas have been measured once before changes begin
    // to arrive.
    self->m_areas->updateScreenSizes();
    self->m_areas->addDisplayWatcherListeners();
    if (homeHooks().startGamepadPolling) {
        auto polling = homeHooks().startGamepadPolling();
        co_await polling;
        if (!self || !self->mounted()) {
            co_return;
        }
    }
    if (self->m_idleTimer) {
        self->m_idleTimer->attach();
    }
    // An open saver dialog keeps the focus; taking it would bring its key presses here.
    if (!screenSaverDialogActive.value()) {
        self->setFocus(Qt::OtherFocusReason);
    }
    cardDeckOpacity = 1.0;
    logAtLevel(homeTag + QStringLiteral("🏁 Startup pipeline complete."), 5);
    self->setSnackbarNotifications(true);
    self->m_startupDone = true;
    // The signal is shared beyond this page and may be complete already, so it is tested first.
    if (!mainUiReady().isCompleted()) {
        mainUiReady().complete();
    }
}

// Off takes effect at once, on only when the resume timer runs out. An off call during that delay
// stops the timer, so a quick on and off ends suppressed. With notifications switched off in the
// settings neither branch runs.
void HomePage::setSnackbarNotifications(bool enabled)
{
    if (!notificationsEnabled.value()) {
        return;
    }
    if (enabled) {
        logAtLevel(homeTag + QStringLiteral("🪶 Re-enabling snackbar notifications."), 5);
        m_notificationsResume.start();
    } else {
        logAtLevel(homeTag + QStringLiteral("🪶 Disabling snackbar notifications."), 5);
        m_notificationsResume.stop();
        snackbarsSuppressed = true;
    }
}

// Runs from start(), at each resize and through the builder when an area changes. A window without
// a size hides the canvas, and both layers with it, until a later call finds one.
void HomePage::buildCanvas()
{
    if (!m_started || homeDisposing) {
        m_canvas->hide();
        return;
    }
    const QRectF window = currentWindowBounds();
    if (isZero(window)) {
        m_canvas->hide();
        return;
    }
    logAtLevel(homeTag + QStringLiteral("👑 Building Master UI: ") + describeRect(window), 5);
    const QSizeF canvas = homeCanvasSize(primaryArea.value(), secondaryArea.value());
    logAtLevel(homeTag + QStringLiteral("👑 App window size: ") + real(canvas.width())
            + QStringLiteral(" x ") + real(canvas.height()),
        5);
    // The canvas sits at the page's origin, so the areas' coordinates serve as layer geometry
    // without conversion.
    m_canvas->setGeometry(QRect(QPoint(0, 0), canvas.toSize()));
    m_canvas->show();
}

void HomePage::buildPrimaryLayer()
{
    const QRectF area = primaryArea.value();
    if (!m_started || homeDisposing || isZero(area)) {
        m_primaryLayer->hide();
        return;
    }
    logAtLevel(
        homeTag + QStringLiteral("📺1\u20E3 Building Primary Display: ") + describeRect(area), 5);
    // The layer takes the area's position, while the main layer is its child and starts at 0, 0.
    // For an area at (1920, 0) the layer stands at x = 1920 and the main layer at its corner;
    // adding the offset twice would push it out of view.
    m_primaryLayer->setGeometry(area.toRect());
    m_mainLayer->setGeometry(QRect(QPoint(0, 0), area.size().toSize()));
    m_primaryLayer->show();
}

void HomePage::buildSecondaryLayer()
{
    const QRectF area = secondaryArea.value();
    if (!m_started || homeDisposing || isZero(area)) {
        m_secondaryLayer->hide();
        return;
    }
    logAtLevel(
        homeTag + QStringLiteral("📺2\u20E3 Building Secondary Display:\t") + describeRect(area), 4);
    m_secondaryLayer->setGeometry(area.toRect());
    // Only direct children are stretched over the layer; deeper widgets are left to their own
    // parents.
    for (QWidget *child : m_secondaryLayer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        child->setGeometry(m_secondaryLayer->rect());
    }
    m_secondaryLayer->show();
}

// raise() also puts the overlay above siblings that were added to the page after it.
void HomePage::showSaverOverlay()
{
    m_saverOverlay->setGeometry(rect());
    m_saverOverlay->show();
    m_saverOverlay->raise();
}

void HomePage::hideSaverOverlay() { m_saverOverlay->hide(); }

// Requests made before the frame arrives fold into one. Whether focus is needed and allowed is
// decided after the frame, since a saver or its dialog may have come up by then.
void HomePage::requestFocusAfterFrame()
{
    if (!m_started || m_focusRequestPending) {
        return;
    }
    m_focusRequestPending = true;
    QPointer<HomePage> self(this);
    afterFirstFrame(this, [self] {
        if (!self) {
            return;
        }
        // Cleared ahead of the early returns; left set, it would block every later request.
        self->m_focusRequestPending = false;
        if (self->hasFocus() || !self->mounted() || screenSaverActive.value()) {
            return;
        }
        if (!screenSaverDialogActive.value()) {
            logAtLevel(homeTag
                    + QStringLiteral("🚧 DependencyChanged: ⌨️ Requesting keyboard focus."),
                5);
            self->setFocus(Qt::OtherFocusReason);
        }
    });
    // Asks for a repaint, so that a frame follows even when nothing else on the page has changed.
    update();
}

void HomePage::resizeEvent(QResizeEvent *)
{
    m_saverOverlay->setGeometry(rect());
    buildCanvas();
    requestFocusAfterFrame();
}

void HomePage::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LocaleChange:
        requestFocusAfterFrame();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void HomePage::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    paintByRects(
        painter, event->region(), [&] { painter.fillRect(event->rect(), pageBackground); });
}

void HomePage::keyPressEvent(QKeyEvent *event)
{
    // Every press and every repeat of a held key goes to the key bindings; the jukebox
    // has no other use for a key.
    event->accept();
    // The detector's onKeyEvent callback is wired to handleHomeKey. Before start() and after the
    // clean-up there is no detector, and the key goes there directly.
    if (m_detector) {
        m_detector->keyEvent(event);
    } else {
        handleHomeKey(event);
    }
}

void HomePage::keyReleaseEvent(QKeyEvent *event)
{
    // Left unaccepted so that a release can go on to the parent widget, unlike a press, which ends
    // here.
    event->ignore();
    if (m_detector) {
        m_detector->keyEvent(event);
    } else {
        handleHomeKey(event);
    }
}

// Activity is reported before anything else, so a release, or a press that only closes the menu,
// counts as well.
void HomePage::handleHomeKey(QKeyEvent *event)
{
    if (m_idleTimer) {
        m_idleTimer->reportActivity(QStringLiteral("keyboard"));
    }
    if (event->type() == QEvent::KeyRelease) {
        return; // activity, but no action
    }
    if (backOut(*event)) {
        return;
    }
    // The lambda captures nothing and takes the press as a parameter: parameters live in the
    // coroutine's frame, while captures would be gone with the temporary lambda after the first
    // wait. The event itself is valid only during this call.
    startDetached(
        [](KeyPress press) -> QCoro::Task<> {
            auto handled = handleKeyEvent(std::move(press));
            co_await handled;
        }(keyPressOf(*event)),
        QStringLiteral("The key handler"));
}

bool HomePage::focusNextPrevChild(bool)
{
    // Tab is a key like any other here (the shipped bindings skip a track with it).
    return false;
}

void HomePage::wheelEvent(QWheelEvent *event)
{
    // The interaction detector turns the pages (a notch a page); the wheel ends here.
    event->accept();
}

// isAncestorOf is false for the widget itself, hence the separate comparison. A null widget counts
// as outside.
bool HomePage::inSaverOverlay(const QWidget *widget) const
{
    return widget && (widget == m_saverOverlay || m_saverOverlay->isAncestorOf(widget));
}

// onScroll and onSwipe test mounted() in their callbacks; onInteraction and onPointerEvent leave
// that to the functions they call.
void HomePage::startPointerHandling()
{
    QPointer<HomePage> self(this);
    InteractionDetector::Callbacks callbacks;
    callbacks.onInteraction = [self](InteractionType type, std::optional<QPointF> position) {
        if (self) {
            self->handleInteraction(type, position);
        }
    };
    callbacks.onKeyEvent = [self](QKeyEvent *event) {
        if (self) {
            self->handleHomeKey(event);
        }
    };
    // Every notch of the wheel turns a page, however quickly the notches come; a sideways
    // tilt has no notches, and its page turns go through the limiter.
    callbacks.onScroll = [self](ScrollInput scroll) {
        if (!self || !self->mounted()) {
            return;
        }
        // Vertical movement wins: when it is not zero, a sideways part in the same report turns no
        // page.
        if (scroll.dy != 0.0) {
            self->m_wheelNotches.add(scroll.dy);
        } else {
            handlePointerScroll(scroll, self->m_wheelLimiter);
        }
    };
    callbacks.onSwipe = [self](SwipeDirection direction) {
        if (self && self->mounted()) {
            handleSwipe(direction);
        }
    };
    callbacks.onPointerEvent = [self](QWidget *widget, QEvent *event) {
        if (self) {
            self->handlePointerEvent(widget, event);
        }
    };
    m_detector = new InteractionDetector(this, std::move(callbacks), this);
    // The saver's overlay and the options menu lie over the page's content: input there
    // is activity, but taps there are theirs.
    m_detector->setExcluded([self](QWidget *widget) {
        // With the page gone, every widget counts as excluded.
        if (!self) {
            return true;
        }
        QWidget *menu = openOptionsMenuEntry();
        return self->inSaverOverlay(widget)
            || (menu && (widget == menu || menu->isAncestorOf(widget)));
    });
    m_cursorAutoHide = new CursorAutoHide(m_canvas, hideMouseTimer, hideMousePointer, this);
}

void HomePage::handleInteraction(InteractionType type, std::optional<QPointF> position)
{
    if (!mounted()) {
        return;
    }
    const QString activity = interactionActivityName(type);
    if (type == InteractionType::doubleTap) {
        startDetached(toggleMediaZoom(), QStringLiteral("The media zoom"));
    }
    if ((type == InteractionType::longPress || type == InteractionType::secondaryTap) && position) {
        // With an area from x = 0 to 1920, a press at 1919.5 is inside and one at 1920 is not, so
        // a point on the edge shared by two screens belongs to one of them only.
        const QRectF area = primaryArea.value();
        // Left and top edges inside, right and bottom outside.
        const bool inside = position->x() >= area.left() && position->x() < area.right()
            && position->y() >= area.top() && position->y() < area.bottom();
        if (inside) {
            // A menu that is already open stays where it is.
            if (!openOptionsMenuEntry()) {
                showOptionsMenu(this, *position);
            }
        } else {
            logAtLevel(
                QStringLiteral("[INTERACTION]: Menu request outside primary display bounds."), 5);
            // The pressed point is dropped and the menu opens from the middle of the primary area
            // instead.
            showOptionsMenu(this, area.center());
        }
    }
    if (type == InteractionType::keyboard) {
        // Keyboard activity is reported at once; the other kinds wait for the event loop in
        // reportActivityLater.
        if (m_idleTimer) {
            m_idleTimer->reportActivity(activity);
        }
        return;
    }
    reportActivityLater(activity);
}

void HomePage::handlePointerEvent(QWidget *widget, QEvent *event)
{
    // What reaches a running saver is its host's to judge: it ends the run on a real move,
    // a press or the wheel, but a press on a control of the saver itself (the lines
    // saver's settings button) leaves the run going.
    if (!m_idleTimer || !mounted() || inSaverOverlay(widget)) {
        return;
    }
    // The cast holds for the mouse and wheel events handled below, which derive from
    // QSinglePointEvent. Other types reach the default branch without the pointer being used.
    const auto *pointer = static_cast<QSinglePointEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseMove:
        reportActivityLater(pointer->buttons() == Qt::NoButton ? QStringLiteral("mouse hover")
                                                               : QStringLiteral("mouse move"));
        break;
    // Qt delivers the second press of a double click as MouseButtonDblClick, so both types mean a
    // button going down.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        reportActivityLater(QStringLiteral("pointer down"));
        break;
    case QEvent::MouseButtonRelease:
        reportActivityLater(QStringLiteral("pointer up"));
        break;
    case QEvent::Wheel:
        reportActivityLater(QStringLiteral("mouse scroll"));
        break;
    default:
        break;
    }
}

void HomePage::reportActivityLater(const QString &activity)
{
    if (!m_idleTimer || !mounted()) {
        return;
    }
    // After the event has reached its widget: a saver on screen ends its run first.
    QPointer<HomePage> self(this);
    // A zero timer fires once control is back in the event loop. The page may have begun to close
    // by then, so the conditions are tested again.
    QTimer::singleShot(0, this, [self, activity] {
        if (self && self->m_idleTimer && self->mounted()) {
            self->m_idleTimer->reportActivity(activity);
        }
    });
}

QCoro::Task<> HomePage::asyncCleanup()
{
    // Everything that touches the page happens before the first wait: the disposal
    // starts this clean-up while the page is being destroyed.
    homeDisposing = true;
    // With homeDisposing set, mounted() is false from here on, and callbacks that test it do
    // nothing during the steps below.
    snackbarsSuppressed = true;
    logAtLevel(homeTag + QStringLiteral("🗑️ Cleaning up..."), 4);
    if (homeHooks().stopGamepadPolling) {
        homeHooks().stopGamepadPolling();
    }
    // Exists only if start() has run; a page that was never started passes through here too.
    if (m_areas) {
        m_areas->removeDisplayWatcherListeners();
    }
    disconnect(m_lifecycle);
    clearFocus();
    setFocusPolicy(Qt::NoFocus);
    delete m_detector;
    m_detector = nullptr;
    delete m_cursorAutoHide;
    m_cursorAutoHide = nullptr;
    // Only a menu lying inside this page is closed.
    if (QWidget *menu = openOptionsMenuEntry(); menu && isAncestorOf(menu)) {
        closeOptionsMenu(openOptionsMenu());
    }
    if (m_idleTimer) {
        m_idleTimer->dispose();
    }
    m_windowListener.reset();
    m_notificationsResume.stop();
    m_canvas->hide();
    // From here on just a local and free functions are used, as the page may be gone when the wait
    // ends. The display manager is disposed of last, after the watcher has finished.
    auto watcher = disposeDisplayWatcher();
    co_await watcher;
    disposeDisplayManager();
}
