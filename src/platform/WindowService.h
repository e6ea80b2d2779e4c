#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "platform/DisplayInfo.h"

// What the window is to look like when it is first shown.
struct WindowOptions
{
    QSizeF size;
    bool centred = false;
    QSizeF minimumSize;
    bool fullScreen = false;
    bool hiddenFromTaskbar = false;
    QString title;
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

    int addListener(WindowEventListener listener);
    void removeListener(int id);
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

protected:
    // Tells every listener of one window event.
    void notifyListeners(const QString &eventName);

private:
    std::vector<std::pair<int, WindowEventListener>> m_listeners;
    int m_lastListenerId = 0;
};
