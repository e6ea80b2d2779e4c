#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "models/Snackbar.h"
#include "screen/SnackbarView.h"

// The window's notification layer, over every page: while a notification is up it
// covers the monitor the notification stands on (the whole window on one monitor), so a
// tap anywhere there closes the notification and reaches nothing below, while the other
// monitor's taps do what they do without one; the notification itself moves within its
// bounds, clipped to them. It takes no keyboard focus. It is the notification queue's
// presenter while it exists.
class NotificationOverlay : public QWidget, public SnackbarPresenter
{
    Q_OBJECT
public:
    explicit NotificationOverlay(QWidget *window);
    ~NotificationOverlay() override;

    QRectF defaultBounds() const override;
    void present(
        const SnackbarRequest &request, QRectF bounds, std::function<void()> closed) override;
    void closeCurrent() override;

    SnackbarView *view() const { return m_view; }
    QWidget *area() const { return m_area; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The screen area (primary or secondary) that holds the bounds' centre; the window
    // when there is one monitor or none holds it.
    QRect monitorOf(QRectF bounds) const;
    void placeOver(QRectF bounds);

    QPointer<SnackbarView> m_view;
    QRectF m_bounds;
    QWidget *m_area = nullptr;
    std::function<void()> m_closed;
};
