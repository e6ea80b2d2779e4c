/*
 * Models a window as plain fields, so a test can read back what was asked of it. The commands go
 * through record(), which notes the name, then either reports a failure or runs the small lambda
 * that changes the fields. bounds() and isVisible() answer from the fields without being noted in
 * calls, while emitEvent() goes the other way, to the listeners.
 */
#pragma once

#include <QStringList>

#include "platform/WindowService.h"

// A window service for tests: keeps the window's state in fields, records every call by
// name, and fails the calls whose names are in failingCalls.
class FakeWindowService : public WindowService
{
public:
    QRectF windowBounds;
    QString title;
    bool preventClose = false;
    bool titleBarHidden = false;
    bool windowButtonsVisible = true;
    bool fullScreen = false;
    bool maximized = false;
    bool focused = false;
    bool visible = false;
    // Empty until a showWhenReady succeeds, then the options of the latest one.
    std::optional<WindowOptions> shownWith;
    QStringList calls;
    QStringList failingCalls;

    // Sends a window event as the window manager would.
    void emitEvent(const QString &name) { notifyListeners(name); }

    PlatformStatus ensureInitialised() override { return record("ensureInitialised"); }
    PlatformStatus setPreventClose(bool prevent) override
    {
        return record("setPreventClose", [&] { preventClose = prevent; });
    }
    PlatformResult<QRectF> bounds() override
    {
        // Obeys failingCalls like the commands, but leaves no entry in calls.
        if (failingCalls.contains(QStringLiteral("bounds"))) {
            return PlatformResult<QRectF>::failure(QStringLiteral("bounds unavailable"));
        }
        return PlatformResult<QRectF>::success(windowBounds);
    }
    PlatformStatus setBounds(QRectF b) override
    {
        return record("setBounds", [&] { windowBounds = b; });
    }
    PlatformStatus setPosition(QPointF p) override
    {
        return record("setPosition", [&] { windowBounds.moveTopLeft(p); });
    }
    PlatformStatus setTitle(QString t) override
    {
        return record("setTitle", [&] { title = t; });
    }
    PlatformStatus setTitleBarStyle(bool hidden, bool buttons) override
    {
        return record("setTitleBarStyle", [&] {
            titleBarHidden = hidden;
            windowButtonsVisible = buttons;
        });
    }
    PlatformStatus setFullScreen(bool on) override
    {
        return record("setFullScreen", [&] { fullScreen = on; });
    }
    PlatformStatus maximize() override
    {
        // windowBounds stays as it was; only the flag tells of the maximising.
        return record("maximize", [&] { maximized = true; });
    }
    PlatformStatus unmaximize() override
    {
        return record("unmaximize", [&] { maximized = false; });
    }
    PlatformStatus focus() override
    {
        return record("focus", [&] { focused = true; });
    }
    bool isVisible() override { return visible; }
    QCoro::Task<PlatformStatus> showWhenReady(WindowOptions options) override
    {
        // With no co_await before it, the whole body runs within the call, so the fields are set
        // before the caller awaits the task.
        co_return record("showWhenReady", [&] {
            shownWith = options;
            title = options.title;
            titleBarHidden = options.titleBarHidden;
            windowButtonsVisible = options.windowButtonsVisible;
            fullScreen = options.fullScreen;
            visible = true;
        });
    }

private:
    // The default type is needed because a template argument cannot be deduced from a default
    // function argument; the empty lambda captures nothing and so converts to void (*)().
    template <typename Apply = void (*)()>
    PlatformStatus record(
        const char *name, Apply apply = [] {})
    {
        const QString call = QString::fromLatin1(name);
        calls << call;
        // A failing call is already noted but returns before apply, so the fields keep their old
        // values.
        if (failingCalls.contains(call)) {
            return PlatformStatus::failure(call + QStringLiteral(" failed"));
        }
        apply();
        return platformOk();
    }
};
