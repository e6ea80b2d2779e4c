#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTimer>

#include "core/Observable.h"

// One on-screen notification: a box that slides in from the right edge of its bounds,
// rests, and slides out to the left while fading. A line that is absent is not drawn; an
// empty line still takes its place.
struct SnackbarRequest
{
    QColor backgroundColor {};
    QChar icon {}; // a Material Icons glyph, drawn in iconColor
    QString iconImage {}; // a picture shown instead of the glyph when it can be read
    QColor iconColor = Qt::white;
    std::optional<QString> title {};
    std::optional<QRectF> bounds {}; // relative to the window; the secondary area when absent
    std::optional<QString> line2 {};
    std::optional<QString> line3 {};
    QColor titleColor = QColor(0x9E, 0x9E, 0x9E);
    QColor line2Color = QColor(0x9E, 0x9E, 0x9E);
    QColor line3Color = QColor(0x9E, 0x9E, 0x9E);
    double titleFontSize = 18;
    double line2FontSize = 14;
    double line3FontSize = 12;
    int slideInMs = 900;
    int holdMs = 2000;
    int slideOutMs = 600;
    double iconBoxSize = 64;

    // title|line2|line3, an absent part written as the empty text.
    QString textKey() const;
};

// What the queue needs from the screen: the window's notification layer. The screen
// installs it when its main window exists; without it requests are dropped.
class SnackbarPresenter
{
public:
    virtual ~SnackbarPresenter() = default;
    // The bounds of a request that names none (the secondary area).
    virtual QRectF defaultBounds() const = 0;
    // Shows the notification; calls closed once when it has left the screen, however
    // that happens (its own end, a tap, close()).
    virtual void present(
        const SnackbarRequest &request, QRectF bounds, std::function<void()> closed)
        = 0;
    // Closes the notification on screen at once, if there is one; never anything else.
    virtual void closeCurrent() = 0;
};

// The one queue of notifications. It shows one at a time, 50 ms apart; a request that
// repeats the texts of the one on screen is dropped; a new request closes the one on
// screen and shows next.
class SnackbarQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int gapMs = 50;

    SnackbarQueue();
    ~SnackbarQueue() override;

    void showSnackbar(SnackbarRequest request);
    // For what must reach the person although it happens before notifications may show
    // (the start-up): shown now when notifications may show, else kept and queued, in
    // order and without closing one another, as soon as snackbarsSuppressed clears and
    // they have a place on the screen. Kept ones are dropped when notifications are off
    // by then. bounds, when given, is asked for the request's bounds each time it could
    // show: for an area of the screen that is laid out later than the request is made.
    void showWhenAllowed(SnackbarRequest request, std::function<QRectF()> bounds = {});
    int deferred() const { return static_cast<int>(m_deferred.size()); }
    // Starts the first pending request when nothing is on screen.
    void runNext();

    void setPresenter(SnackbarPresenter *presenter) { m_presenter = presenter; }
    SnackbarPresenter *presenter() const { return m_presenter; }

    bool showing() const { return m_showing; }
    // The request on screen (from the start of its job until it closed).
    const std::optional<SnackbarRequest> &current() const { return m_current; }
    // The texts of the last one started, also after it closed.
    const std::optional<QString> &currentText() const { return m_currentText; }
    int pending() const { return static_cast<int>(m_pending.size()); }

    // Forgets everything, without telling the presenter; for tests.
    void clear();

Q_SIGNALS:
    void currentChanged();

private:
    void startJob(SnackbarRequest request);
    void onRouteClosed(int job);

    struct Deferred
    {
        SnackbarRequest request;
        std::function<QRectF()> bounds;
    };
    // Whether the request has a place on the screen now (a window, and bounds that are
    // not empty); its bounds are asked for first.
    bool takesPlace(Deferred &kept) const;
    void releaseDeferred();

    std::deque<SnackbarRequest> m_pending;
    std::vector<Deferred> m_deferred;
    Subscription m_suppressedListener;
    bool m_showing = false;
    std::optional<QString> m_currentText;
    std::optional<SnackbarRequest> m_current;
    int m_job = 0; // the job on screen, 0 for none
    int m_lastJob = 0;
    QSet<int> m_openJobs; // jobs whose notification has not reported its close yet
    // Requests that closed a notification and wait until it has gone, by its job.
    std::vector<std::pair<int, SnackbarRequest>> m_waitingForClose;
    QTimer m_gap;
    SnackbarPresenter *m_presenter = nullptr;
};

SnackbarQueue &snackbarQueue();

// Set while the home page is not ready or re-lays out its screen areas; requests made
// meanwhile are dropped.
extern Observable<bool> snackbarsSuppressed;

extern const QColor snackbarInfoColor; // deep purple 900
extern const QColor snackbarErrorColor; // red 700

// Everyone's way to show a notification; honours notificationsEnabled and
// snackbarsSuppressed when the request is made.
void showSnackbar(SnackbarRequest request);
// SnackbarQueue::showWhenAllowed on the one queue.
void showSnackbarWhenAllowed(SnackbarRequest request, std::function<QRectF()> bounds = {});

// The queue empty and without a presenter, requests suppressed again; for tests.
void resetSnackbarsForTesting();
