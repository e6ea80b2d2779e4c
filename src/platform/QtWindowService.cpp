/*
 * Carries out window requests on one widget and turns the widget's Qt events into named
 * notifications. The widget is held by a QPointer, which becomes null when the widget is
 * destroyed, so requests test it first and then answer with a failure instead of touching it.
 * Showing is a coroutine that polls until the window is exposed.
 */
#include "platform/QtWindowService.h"

#include <QCloseEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "core/Async.h"

namespace {
// The wait takes at most 3000 / 10 = 300 pauses. Only the nominal steps are added up, so late
// timers make it longer in real time.
constexpr int exposeWaitStepMs = 10;
constexpr int exposeWaitLimitMs = 3000;
} // namespace

// Qt drops a destroyed event filter from the object it watches, so the widget may outlive this
// service.
QtWindowService::QtWindowService(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

PlatformStatus QtWindowService::noWindow() const
{
    return PlatformStatus::failure(QStringLiteral("the application window does not exist"));
}

PlatformStatus QtWindowService::ensureInitialised() { return m_window ? platformOk() : noWindow(); }

// The flag is kept even without a window; eventFilter() reads it at each close request.
PlatformStatus QtWindowService::setPreventClose(bool prevent)
{
    m_preventClose = prevent;
    return m_window ? platformOk() : noWindow();
}

PlatformResult<QRectF> QtWindowService::bounds()
{
    if (!m_window) {
        return PlatformResult<QRectF>::failure(noWindow().error);
    }
    // geometry() leaves out the window frame, as setGeometry() in setBounds() does, so the two
    // match. setPosition() uses move(), which places the corner of the frame instead.
    return PlatformResult<QRectF>::success(QRectF(m_window->geometry()));
}

PlatformStatus QtWindowService::setBounds(QRectF bounds)
{
    if (!m_window) {
        return noWindow();
    }
    m_window->setGeometry(bounds.toRect());
    return platformOk();
}

PlatformStatus QtWindowService::setPosition(QPointF topLeft)
{
    if (!m_window) {
        return noWindow();
    }
    m_window->move(topLeft.toPoint());
    return platformOk();
}

PlatformStatus QtWindowService::setTitle(QString title)
{
    if (!m_window) {
        return noWindow();
    }
    m_window->setWindowTitle(title);
    return platformOk();
}

PlatformStatus QtWindowService::setTitleBarStyle(bool hidden, bool windowButtonsVisible)
{
    if (!m_window) {
        return noWindow();
    }
    // Starts from the current flags because setWindowFlags() replaces the whole set; only these
    // three bits may change.
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, hidden);
    flags.setFlag(Qt::WindowMinMaxButtonsHint, windowButtonsVisible);
    flags.setFlag(Qt::WindowCloseButtonHint, windowButtonsVisible);
    if (flags != m_window->windowFlags()) {
        // Changing the flags of a shown window hides it; show it again as it was.
        const bool wasVisible = m_window->isVisible();
        m_window->setWindowFlags(flags);
        if (wasVisible) {
            m_window->show();
        }
    }
    return platformOk();
}

PlatformStatus QtWindowService::setFullScreen(bool on)
{
    if (!m_window) {
        return noWindow();
    }
    // Touches only the full screen bit, so a maximized window keeps its maximized bit meanwhile.
    m_window->setWindowState(m_window->windowState().setFlag(Qt::WindowFullScreen, on));
    return platformOk();
}

PlatformStatus QtWindowService::maximize()
{
    if (!m_window) {
        return noWindow();
    }
    m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
    return platformOk();
}

PlatformStatus QtWindowService::unmaximize()
{
    if (!m_window) {
        return noWindow();
    }
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
    return platformOk();
}

PlatformStatus QtWindowService::focus()
{
    if (!m_window) {
        return noWindow();
    }
    // raise() changes only the stacking order; activateWindow() asks for the keyboard focus, which
    // the window system may refuse. Success here means asked, not granted.
    m_window->raise();
    m_window->activateWindow();
    return platformOk();
}

bool QtWindowService::isVisible() { return m_window && m_window->isVisible(); }

QCoro::Task<PlatformStatus> QtWindowService::showWhenReady(WindowOptions options)
{
    if (!m_window) {
        co_return noWindow();
    }
    // Flags, title and sizes are set before the first show, so the window does not appear in one
    // form and then jump to another.
    setTitleBarStyle(options.titleBarHidden, options.windowButtonsVisible);
    m_window->setWindowTitle(options.title);
    m_window->setMinimumSize(options.minimumSize.toSize());
    // A size with a width or height of zero or less, such as the default one, leaves the widget's
    // own size.
    if (!options.size.isEmpty()) {
        m_window->resize(options.size.toSize());
    }
    if (options.fullScreen) {
        m_window->showFullScreen();
    } else {
        m_window->show();
    }
    // The window can be drawn on once the platform has exposed it.
    for (int waited = 0; waited < exposeWaitLimitMs; waited += exposeWaitStepMs) {
        // The widget may be destroyed during a pause, so the pointer is tested again after each
        // one.
        if (!m_window) {
            co_return noWindow();
        }
        // windowHandle() is null until the widget has a native window.
        if (m_window->windowHandle() && m_window->windowHandle()->isExposed()) {
            break;
        }
        auto pause = delayMs(exposeWaitStepMs);
        co_await pause;
    }
    if (!m_window) {
        co_return noWindow();
    }
    co_return platformOk();
}

// Runs before the widget handles the event itself. Returning true would keep the event from the
// widget, so this is done only for a prevented close.
bool QtWindowService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Move:
        notifyListeners(QStringLiteral("moved"));
        break;
    case QEvent::Resize:
        notifyListeners(QStringLiteral("resized"));
        break;
    case QEvent::WindowActivate:
        notifyListeners(QStringLiteral("focus"));
        break;
    case QEvent::WindowDeactivate:
        notifyListeners(QStringLiteral("blur"));
        break;
    case QEvent::WindowStateChange: {
        const auto oldState = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const auto newState = m_window->windowState();
        // Minimizing is tested first because a minimized window can keep its maximized bit:
        // maximized to minimized reports "minimize", and the way back "restore", not "maximize". A
        // change of full screen alone reports nothing.
        if (newState.testFlag(Qt::WindowMinimized) && !oldState.testFlag(Qt::WindowMinimized)) {
            notifyListeners(QStringLiteral("minimize"));
        } else if (oldState.testFlag(Qt::WindowMinimized)) {
            notifyListeners(QStringLiteral("restore"));
        } else if (newState.testFlag(Qt::WindowMaximized)
            && !oldState.testFlag(Qt::WindowMaximized)) {
            notifyListeners(QStringLiteral("maximize"));
        } else if (oldState.testFlag(Qt::WindowMaximized)
            && !newState.testFlag(Qt::WindowMaximized)) {
            notifyListeners(QStringLiteral("unmaximize"));
        }
        break;
    }
    case QEvent::Close:
        notifyListeners(QStringLiteral("close"));
        if (m_preventClose) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
