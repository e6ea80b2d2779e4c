#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/WindowService.h"

// The window service over one top-level widget. Window events come from an event filter
// on the widget; with close prevented, a close request only raises the "close" event.
class QtWindowService : public QObject, public WindowService
{
    Q_OBJECT
public:
    explicit QtWindowService(QWidget *window, QObject *parent = nullptr);

    QWidget *window() const { return m_window; }

    PlatformStatus ensureInitialised() override;
    PlatformStatus setPreventClose(bool prevent) override;
    PlatformResult<QRectF> bounds() override;
    PlatformStatus setBounds(QRectF bounds) override;
    PlatformStatus setPosition(QPointF topLeft) override;
    PlatformStatus setTitle(QString title) override;
    PlatformStatus setTitleBarStyle(bool hidden, bool windowButtonsVisible) override;
    PlatformStatus setFullScreen(bool on) override;
    PlatformStatus maximize() override;
    PlatformStatus unmaximize() override;
    PlatformStatus focus() override;
    bool isVisible() override;
    QCoro::Task<PlatformStatus> showWhenReady(WindowOptions options) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PlatformStatus noWindow() const;

    QPointer<QWidget> m_window;
    bool m_preventClose = false;
};
