/*
 * Turns a widget's raw mouse events into one tapped signal, seeing them as an event filter before
 * the widget does. A press makes a tap possible, a move or a double click rules it out, and a
 * release that still qualifies starts the m_pending timer. tapped is emitted when that timer runs
 * out or when the next press arrives first.
 */
#include "screen/TapGesture.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>

double tapSlop() { return QGuiApplication::styleHints()->startDragDistance(); }

void useDoubleTapWindow()
{
    QStyleHints *hints = QGuiApplication::styleHints();
    if (hints->mouseDoubleClickInterval() > doubleTapWindowMs) {
        hints->setMouseDoubleClickInterval(doubleTapWindowMs);
    }
}

TapGesture::TapGesture(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    m_pending.setSingleShot(true);
    connect(&m_pending, &QTimer::timeout, this, [this] { Q_EMIT tapped(m_pendingPosition); });
    widget->installEventFilter(this);
}

void TapGesture::clickOnTapOnly(QAbstractButton *button)
{
    auto *gesture = new TapGesture(button);
    gesture->m_takesReleases = true;
    QPointer<QAbstractButton> guarded(button);
    connect(gesture, &TapGesture::tapped, button, [guarded] {
        // Up to a whole double-click time has passed since the release, so the button is checked
        // again for being there and enabled.
        if (guarded && guarded->isEnabled()) {
            guarded->click();
        }
    });
}

bool TapGesture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(*static_cast<QMouseEvent *>(event), false);
        break;
    case QEvent::MouseButtonDblClick:
        press(*static_cast<QMouseEvent *>(event), true);
        break;
    case QEvent::MouseMove:
        move(*static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        return release(*static_cast<QMouseEvent *>(event));
    default:
        break;
    }
    return false;
}

void TapGesture::press(const QMouseEvent &event, bool secondOfDouble)
{
    if (secondOfDouble) {
        // The tap that waits was the first half of a double tap: neither half taps.
        m_pending.stop();
        // The release that follows must not start a tap of its own.
        m_possible = false;
        return;
    }
    tellPending();
    m_possible = event.button() == Qt::LeftButton && event.buttons() == Qt::LeftButton;
    m_pressPosition = event.position();
    m_pressGlobal = event.globalPosition();
    m_pressTime = event.timestamp();
}

void TapGesture::move(const QMouseEvent &event)
{
    if (!m_possible) {
        return;
    }
    // Measured on the screen, so a widget that moves under a still pointer does not count as a
    // swipe.
    const QPointF d = event.globalPosition() - m_pressGlobal;
    if (std::hypot(d.x(), d.y()) > tapSlop() || (event.buttons() & ~Qt::LeftButton)) {
        m_possible = false; // a swipe, or another button joined in
    }
}

bool TapGesture::release(const QMouseEvent &event)
{
    const bool wasPossible = m_possible;
    m_possible = false;
    const QPointF d = event.globalPosition() - m_pressGlobal;
    const qint64 held = qint64(event.timestamp()) - qint64(m_pressTime);
    const bool tap = wasPossible && event.button() == Qt::LeftButton
        && std::hypot(d.x(), d.y()) <= tapSlop()
        && held < QGuiApplication::styleHints()->mousePressAndHoldInterval();
    if (tap) {
        // A second press makes a double tap only within the double-click time of the
        // first press: once that has passed, the tap is told.
        m_pendingPosition = m_pressPosition;
        const qint64 window = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // With a window of 250 and 80 ms held, 170 ms remain; a press held for 300 ms leaves
        // nothing to wait for and is told from the event loop at once.
        m_pending.start(int(std::clamp<qint64>(window - held, 0, window)));
    }
    if (!m_takesReleases) {
        return false;
    }
    // The button never sees a release: it clicks when the tap is told.
    if (auto *button = qobject_cast<QAbstractButton *>(m_widget.data())) {
        // The button went down with the press it did see and would stay down without its release.
        button->setDown(false);
    }
    return true;
}

void TapGesture::tellPending()
{
    if (m_pending.isActive()) {
        // Stopped before the signal, so the same tap is not told again by the timeout.
        m_pending.stop();
        Q_EMIT tapped(m_pendingPosition);
    }
}
