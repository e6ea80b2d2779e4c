/*
 * Shows one notification at a time on a layer over the window. present() closes what is up, places
 * the layer and its clipping area, then starts a new SnackbarView. A tap, the view's dismissed
 * signal and the next present() lead to closeCurrent(), which hides the layer and runs the stored
 * callback. The event filter on the window keeps the layer placed and on top.
 */
#include "screen/NotificationOverlay.h"

#include <QEvent>
#include <QMouseEvent>

#include "display/ScreenAreas.h"
#include "screen/SnackbarView.h"

NotificationOverlay::NotificationOverlay(QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("notificationOverlay"));
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("notificationArea"));
    m_area->setFocusPolicy(Qt::NoFocus);
    // Taps on the area outside the box reach the overlay and close the notification.
    hide();
    window->installEventFilter(this);
    snackbarQueue().setPresenter(this);
}

NotificationOverlay::~NotificationOverlay()
{
    // Another presenter may have registered since; only this overlay's own registration is taken
    // back.
    if (snackbarQueue().presenter() == this) {
        snackbarQueue().setPresenter(nullptr);
    }
    if (m_closed) {
        auto closed = std::move(m_closed);
        closed();
    }
}

QRectF NotificationOverlay::defaultBounds() const { return secondaryArea.value(); }

QRect NotificationOverlay::monitorOf(QRectF bounds) const
{
    const QRect window = parentWidget()->rect();
    const QRectF primary = primaryArea.value();
    const QRectF secondary = secondaryArea.value();
    if (primary == secondary) {
        return window; // one monitor: the notice is on the only screen there is
    }
    const QPointF centre = bounds.center();
    for (const QRectF &area : { secondary, primary }) {
        if (!area.isEmpty() && area.contains(centre)) {
            return area.toRect().intersected(window);
        }
    }
    return window;
}

void NotificationOverlay::placeOver(QRectF bounds)
{
    const QRect monitor = monitorOf(bounds);
    setGeometry(monitor);
    // The area is a child of the overlay, so window coordinates are shifted: on a monitor starting
    // at x 1920, bounds at x 2000 land at 80.
    m_area->setGeometry(bounds.translated(-monitor.topLeft()).toRect());
}

void NotificationOverlay::present(
    const SnackbarRequest &request, QRectF bounds, std::function<void()> closed)
{
    closeCurrent();
    m_closed = std::move(closed);
    m_bounds = bounds;
    placeOver(bounds);
    auto *view = new SnackbarView(request, m_area);
    m_view = view;
    connect(view, &SnackbarView::dismissed, this, [this, view] {
        // A replaced view lives on until its deferred deletion; a late signal from it must not
        // close its successor.
        if (m_view == view) {
            closeCurrent();
        }
    });
    show();
    raise();
    view->start();
}

void NotificationOverlay::closeCurrent()
{
    if (m_view) {
        SnackbarView *view = m_view;
        m_view = nullptr;
        view->hide();
        // Deferred, because the view's own dismissed signal may be what called this.
        view->deleteLater();
    }
    hide();
    if (m_closed) {
        // The member is emptied before the call, since the callback may present the next
        // notification and set m_closed anew.
        auto closed = std::move(m_closed);
        m_closed = nullptr;
        closed();
    }
}

bool NotificationOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            placeOver(m_bounds);
        } else if (event->type() == QEvent::ChildAdded && isVisible()) {
            raise(); // stays over pages and layers added later
        }
    }
    return false;
}

void NotificationOverlay::mousePressEvent(QMouseEvent *event)
{
    // A tap anywhere on the notice's monitor closes it and does nothing else.
    event->accept();
    closeCurrent();
}
