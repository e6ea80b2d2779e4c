#pragma once

#include <chrono>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "core/Observable.h"

class QWidget;

// Hides the mouse cursor over a widget's window after a time without pointer movement:
// over the page and over whatever lies over it (the notification layer, the saver's
// overlay, the options menu), so an overlay coming or going leaves the pointer hidden and
// an unattended jukebox keeps no arrow on screen. The next movement or press anywhere in
// the window shows it again and arms the timer anew. The pointer leaving the window shows
// it with no timer; its coming back (also when a window that lay over the jukebox closes)
// arms the timer where it stands. Switching the hiding off shows it at once. Widgets that
// set a cursor of their own (a clickable icon, the media display) keep theirs.
class CursorAutoHide : public QObject
{
    Q_OBJECT
public:
    // A negative delay hides at the next turn of the event loop.
    CursorAutoHide(QWidget *element, std::chrono::milliseconds hideDelay,
        Observable<bool> &hideEnabled, QObject *parent = nullptr);
    ~CursorAutoHide() override;

    Qt::CursorShape cursor() const { return m_cursor; }
    bool hideTimerRunning() const { return m_hideTimer.isActive(); }
    // Shows the arrow and, while hiding is on, starts the hide timer afresh.
    void restartCursorHideTimer();
    void setAutoHideCursor(Qt::CursorShape cursor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enabledChanged(bool enabled);
    void pointerLeft();
    // The window the cursor is shown on; a page moved to another window takes it along.
    QWidget *cursorHolder();

    QPointer<QWidget> m_element;
    QPointer<QWidget> m_holder;
    Observable<bool> &m_hideEnabled;
    Subscription m_listener;
    QTimer m_hideTimer;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
    std::optional<QPointF> m_lastGlobal;
};
