#pragma once

#include <memory>
#include <optional>
#include <stdexcept>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/Async.h"
#include "core/Observable.h"
#include "platform/DisplayInfo.h"

class DisplayService;
class WindowService;

// The one-time view of the monitors and of the window manager: the displays at the last
// query, the system primary display, the cached window bounds, moving and resizing the
// window and full screen. All rectangles are absolute, in logical desktop pixels.

// A platform call that failed inside the display code. It never leaves the monitor
// handling: the watcher's refresh and the screen set-up catch and log it.
class DisplayError : public std::runtime_error
{
public:
    explicit DisplayError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// A start that concurrent callers share: the first runs it, the others wait for it, and
// its failure reaches every one of them.
struct SharedStart
{
    std::unique_ptr<CompletionSignal> done;
    std::optional<QString> failure;

    // Waits for a start already begun; throws its failure.
    QCoro::Task<> waitForOther();
    void finish(std::optional<QString> why);
    void reset();
};

extern QList<DisplayInfo> allDisplays;
extern std::optional<DisplayInfo> systemPrimary;
extern QList<DisplayInfo> secondaries;
extern std::optional<DisplayInfo> largestSecondary;
extern std::optional<DisplayInfo> cachedPrimaryDisplay;
extern Observable<bool> isFullscreen;
extern bool managerInitialised;
extern bool singleDisplay;
extern bool managerDisposed;
extern bool windowManagerReady;
extern QRectF cachedWindowBounds;

// Set by the home page's clean-up as its first step; from then on the display manager
// does not initialise and the display watcher neither polls nor refreshes.
extern bool homeDisposing;

// The platform behind the manager and the watcher; neither is owned. The program sets
// the Qt services over its main window, tests set fakes.
void setDisplayPlatform(DisplayService *displays, WindowService *window);
DisplayService *displayService();
WindowService *windowService();

QCoro::Task<> startDisplayManager();
QCoro::Task<> initDisplayManager();
void ensureWindowManager();
void queryDisplays();
void requeryDisplays();
// Throws DisplayError when the service fails.
QList<DisplayInfo> fetchAllDisplays();
std::optional<DisplayInfo> getPrimaryDisplay(bool refresh = false);
std::optional<DisplayInfo> fetchPrimaryDisplay();
std::optional<DisplayInfo> largestOfAllDisplays();
// The display that shares the largest area with the window; throws DisplayError.
std::optional<DisplayInfo> displayUnderWindow();
QRectF readWindowBounds();
QRectF currentWindowBounds();
void setWindowBounds(QRectF bounds);
std::optional<QRectF> placeWindowOnDisplay(DisplayInfo display);
QPointF absoluteToRelative(QPointF point);
QCoro::Task<bool> toggleFullscreen();
void disposeDisplayManager();

QRectF displayRect(const DisplayInfo &display);
QString describeDisplay(const DisplayInfo &display);
std::optional<DisplayInfo> largestDisplay(const QList<DisplayInfo> &displays);
QRectF displaysBoundingRect(const QList<DisplayInfo> &displays);
// The area two rectangles share; 0 when they do not overlap in both directions.
qreal overlapArea(const QRectF &a, const QRectF &b);

void resetDisplayManagerForTesting();
