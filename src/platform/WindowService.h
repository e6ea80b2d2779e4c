#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/ListenerList.h"
#include "core/Subscription.h"
#include "platform/DisplayInfo.h"

// What the window is to look like when it is first shown.
struct WindowOptions
{
    QSizeF size {};
    bool centred = false;
    QSizeF minimumSize {};
    bool fullScreen = false;
    bool hiddenFromTaskbar = false;
    QString title {};
    bool titleBarHidden = false;
    bool windowButtonsVisible = true;
};

// Window events are reported by name: "moved", "resized", "maximize", "unmaximize",
// "minimize", "restore", "focus", "blur", "close".
using WindowEventListener = std::function<void(const QString &eventName)>;

// The window manager of the one application window.
class WindowService
{
public:
    WindowService() = default;
    // The listeners belong to the service they subscribed to: a copy starts without any,
    // and taking another service's state keeps one's own.
    WindowService(const WindowService &) { }
    WindowService &operator=(const WindowService &) { return *this; }
    virtual ~WindowService() = default;

    virtual PlatformStatus ensureInitialised() = 0;
    virtual PlatformStatus setPreventClose(bool prevent) = 0;
    // Absolute bounds: x, y, width and height as left, top, right and bottom.
    virtual PlatformResult<QRectF> bounds() = 0;
    virtual PlatformStatus setBounds(QRectF bounds) = 0;
    virtual PlatformStatus setPosition(QPointF topLeft) = 0;
    virtual PlatformStatus setTitle(QString title) = 0;
    virtual PlatformStatus setTitleBarStyle(bool hidden, bool windowButtonsVisible) = 0;
    virtual PlatformStatus setFullScreen(bool on) = 0;
    virtual PlatformStatus maximize() = 0;
    virtual PlatformStatus unmaximize() = 0;
    virtual PlatformStatus focus() = 0;
    virtual bool isVisible() = 0;
    // Applies the options, shows the window and completes once it can be drawn on.
    virtual QCoro::Task<PlatformStatus> showWhenReady(WindowOptions options) = 0;

    // The listener hears of window events while the handle lives.
    [[nodiscard]] Subscription addListener(WindowEventListener listener);
    int listenerCount() const { return m_listeners.count(); }

protected:
    // Tells every listener of one window event.
    void notifyListeners(const QString &eventName);

private:
    ListenerList<QString> m_listeners;
};
