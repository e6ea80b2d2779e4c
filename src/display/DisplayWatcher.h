#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/Clock.h"
#include "core/Observable.h"
#include "platform/DisplayInfo.h"

class WindowService;

enum class Orientation { landscape, portrait };
QString orientationName(Orientation orientation); // "Orientation.landscape"
Orientation orientationOf(QSizeF size);

// A copy of the watcher's state for the log.
struct DisplaySnapshot
{
    QList<DisplayInfo> displays;
    std::optional<DisplayInfo> currentDisplay;
    bool multiScreen = false;
    std::optional<QRectF> primaryRect;
    std::optional<QRectF> secondaryRect;
    std::optional<QPointF> windowPosition;
    std::optional<QSizeF> windowSize;
    std::optional<Orientation> orientation;
    Clock::TimePoint lastChange;
};

// The single live tracker of the displays and the application window. Every 33 ms it
// re-reads the displays and the window bounds and keeps what it finds in change-notifying
// values; it chooses the user's primary and secondary displays and moves the window back
// onto a display when its display goes away.
class DisplayWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DisplayWatcher(WindowService *service);
    ~DisplayWatcher() override;

    WindowService *windowService;
    Observable<int> pollingInterval { 33 }; // milliseconds
    Observable<std::optional<QList<DisplayInfo>>> displays;
    Observable<std::optional<DisplayInfo>> currentDisplay;
    Observable<std::optional<DisplayInfo>> userPrimaryDisplay;
    Observable<std::optional<DisplayInfo>> secondaryDisplay;
    Observable<std::optional<QSizeF>> windowSize;
    Observable<std::optional<QPointF>> windowPosition;
    Observable<std::optional<Orientation>> orientation;
    Observable<std::optional<Clock::TimePoint>> lastChange;
    Observable<bool> singleScreenEnforced { false };
    bool refreshInProgress = false;
    std::optional<int> lastDisplayCount;
    std::optional<QString> currentDisplayId;
    bool disposed = false;
    QSet<QString> warnedDisplayNames;

    bool isMultiScreenActive() const;
    bool hasMultipleDisplays() const;
    bool hasDisplays() const;
    bool hasValidConfiguration() const;

    void setMultiScreenOverride(bool singleScreen);
    QCoro::Task<> reselectUserDisplays();
    QCoro::Task<std::optional<DisplayInfo>> setUserPrimaryDisplay(std::optional<int> number);
    std::optional<DisplayInfo> chooseSecondaryDisplay(std::optional<DisplayInfo> primary);
    std::optional<DisplayInfo> findDisplayByNumber(int number);

    QCoro::Task<> refreshDisplays();
    void startDisplayPolling();
    void restartPollingTimer();
    void stopDisplayPolling();
    void pollTick();
    bool isPolling() const { return m_pollingTimer != nullptr; }

    QCoro::Task<> moveWindowToDisplay(QString id);
    void snapWindowAcrossDisplays(const QList<DisplayInfo> &displays);
    void handleWindowEvent(const QString &eventName);
    void handleWindowMoved();
    void updateWindowGeometry();

    std::optional<QRectF> primaryDisplayRect() const;
    std::optional<QRectF> secondaryDisplayRect() const;
    DisplaySnapshot takeDisplaySnapshot() const;
    void logDisplaySnapshot() const;

    void disposeWatcherInstance();

Q_SIGNALS:
    // One event whenever a refresh or a window event changed a value.
    void changed();

private:
    friend DisplayWatcher &displayWatcher();
    void startWatcher();
    // The whole of a refresh; nothing in it waits, so the tasks above only wrap these.
    void refreshInPlace();
    void readDisplaysAndWindow();
    void finishRefresh();

    std::unique_ptr<QTimer> m_pollingTimer;
    Subscription m_windowListener;
    Subscription m_intervalListener;
};

// Class-wide values of the watcher.
extern Observable<std::optional<int>> preferredPrimaryNumber;
extern std::optional<QRectF> lastWindowBounds;
extern bool watcherInitialised;

// Broadcasts shared by every watcher of the process.
class DisplayWatcherBroadcasts : public QObject
{
    Q_OBJECT
public:
    bool closed = false;
Q_SIGNALS:
    void refreshCompleted();
    void validConfiguration();
};
DisplayWatcherBroadcasts &displayWatcherBroadcasts();

// The single watcher, created and started on first use.
DisplayWatcher &displayWatcher();
bool displayWatcherExists();
QCoro::Task<> initDisplayWatcher();
// Completes after the first refresh that sees at least one display, or gives false after
// five seconds without one.
QCoro::Task<bool> watcherReady();
bool isWatcherReady();
// Completes at the next refresh after which the configuration is valid.
QCoro::Task<> waitForValidDisplayConfig();
void setPreferredPrimaryDisplay(int number);
std::optional<DisplayInfo> largestNonPrimaryDisplay(
    const QList<DisplayInfo> &displays, const std::optional<DisplayInfo> &primary);
// The title-bar height while the window is windowed on one screen, else 0.
int iconDeckTitleBarOffset();
QCoro::Task<> disposeDisplayWatcher();

void resetDisplayWatcherForTesting();
