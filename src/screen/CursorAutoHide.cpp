/*
 * Watches the mouse events of the whole application through an event filter and switches one
 * window's cursor between the arrow and a blank shape. Movement, presses and the pointer entering
 * the window all lead to restartCursorHideTimer, whose single-shot timer blanks the cursor when it
 * runs out. m_cursor holds the wanted shape and m_holder the window that carries it; cursorHolder
 * brings the two together whenever the element's window has changed.
 */
#include "screen/CursorAutoHide.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

CursorAutoHide::CursorAutoHide(QWidget *element, std::chrono::milliseconds hideDelay,
    Observable<bool> &hideEnabled, QObject *parent)
    : QObject(parent)
    , m_element(element)
    , m_hideEnabled(hideEnabled)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(std::max<qint64>(0, hideDelay.count()));
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { setAutoHideCursor(Qt::BlankCursor); });
    cursorHolder();
    m_listener = m_hideEnabled.subscribe([this](bool enabled) { enabledChanged(enabled); });
    m_lastGlobal = QPointF(QCursor::pos());
    qApp->installEventFilter(this);
    restartCursorHideTimer();
}

CursorAutoHide::~CursorAutoHide()
{
    qApp->removeEventFilter(this);
    if (m_holder) {
        m_holder->unsetCursor();
    }
}

// The old window gets its own cursor back before the new one takes the current shape. m_holder is
// a QPointer, so a window destroyed meanwhile reads as null and is not touched.
QWidget *CursorAutoHide::cursorHolder()
{
    QWidget *window = m_element ? m_element->window() : nullptr;
    if (window != m_holder) {
        if (m_holder) {
            m_holder->unsetCursor();
        }
        m_holder = window;
        if (window) {
            window->setCursor(m_cursor);
        }
    }
    return window;
}

void CursorAutoHide::setAutoHideCursor(Qt::CursorShape cursor)
{
    // The window takes a new cursor only when it really changes.
    if (m_cursor == cursor) {
        // The shape is unchanged, but the element may have moved to another window that still
        // lacks it.
        cursorHolder();
        return;
    }
    // Stored before cursorHolder runs, so that a newly found window takes the new shape and not
    // the old one.
    m_cursor = cursor;
    if (QWidget *holder = cursorHolder()) {
        holder->setCursor(cursor);
    }
}

void CursorAutoHide::restartCursorHideTimer()
{
    m_hideTimer.stop();
    setAutoHideCursor(Qt::ArrowCursor);
    if (m_hideEnabled.value()) {
        m_hideTimer.start();
    }
}

void CursorAutoHide::enabledChanged(bool enabled)
{
    if (enabled) {
        restartCursorHideTimer();
    } else {
        m_hideTimer.stop();
        setAutoHideCursor(Qt::ArrowCursor);
    }
}

void CursorAutoHide::pointerLeft()
{
    m_hideTimer.stop();
    setAutoHideCursor(Qt::ArrowCursor);
}

bool CursorAutoHide::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees every event of the application, so the cheap type test comes first. Each
    // exit passes on the base class's result, which is false: no event is swallowed.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress
        && type != QEvent::MouseButtonDblClick && type != QEvent::Enter && type != QEvent::Leave) {
        return QObject::eventFilter(watched, event);
    }
    QWidget *window = cursorHolder();
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!window || !widget) {
        return QObject::eventFilter(watched, event);
    }
    if (type == QEvent::Enter || type == QEvent::Leave) {
        // Only the window's own: an overlay coming or going inside it moves no pointer.
        if (widget == window) {
            // Remembered so that a move reported at this same spot after the pointer enters does
            // not count as movement.
            m_lastGlobal = QPointF(QCursor::pos());
            if (type == QEvent::Leave) {
                pointerLeft();
            } else {
                restartCursorHideTimer();
            }
        }
        return QObject::eventFilter(watched, event);
    }
    if (widget->window() != window) {
        return QObject::eventFilter(watched, event);
    }
    // Enter and Leave have returned above, so only mouse events reach this cast.
    const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
    // A move of a pointer that stands still (a widget appeared under it) is no movement.
    if (type == QEvent::MouseMove && m_lastGlobal == global) {
        return QObject::eventFilter(watched, event);
    }
    m_lastGlobal = global;
    restartCursorHideTimer();
    return QObject::eventFilter(watched, event);
}
