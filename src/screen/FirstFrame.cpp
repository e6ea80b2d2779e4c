/*
 * Waits for a widget's first paint event, then has a callback run once from the event loop. The
 * watch object is a child of the widget and filters its events; after handing the callback to a
 * timer it deletes itself.
 */
#include "screen/FirstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget *widget, std::function<void()> callback)
        : QObject(widget)
        , m_widget(widget)
        , m_callback(std::move(callback))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && m_callback) {
            m_widget->removeEventFilter(this);
            // Zero time: after this paint and the rest of the frame.
            QTimer::singleShot(0, m_widget, std::move(m_callback));
            // A moved-from std::function may still hold something; null keeps it from being used
            // twice.
            m_callback = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_callback;
};

} // namespace

void afterFirstFrame(QWidget *widget, std::function<void()> callback)
{
    if (widget) {
        new FirstFrameWatch(widget, std::move(callback));
    }
}
