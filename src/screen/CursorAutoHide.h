#pragma once

#include <chrono>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <optional>

#include "core/Observable.h"

class QWidget;

// Hides the mouse cursor over a widget after a time without pointer movement and shows it
// again at the next movement or press inside. Leaving the widget (or the window) shows it
// with no timer running; so does switching the hiding off. Inner widgets that set a cursor
// of their own (a clickable icon, the media display) keep theirs.
class CursorAutoHide : public QObject
{
    Q_OBJECT
public:
    // A negative delay hides at the next turn of the event loop.
    CursorAutoHide(QWidget *element, std::chrono::milliseconds hideDelay, Observable<bool> &hideEnabled,
                   QObject *parent = nullptr);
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

    QPointer<QWidget> m_element;
    Observable<bool> &m_hideEnabled;
    Observable<bool>::ListenerId m_listener = 0;
    QTimer m_hideTimer;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
    std::optional<QPointF> m_lastGlobal;
};
