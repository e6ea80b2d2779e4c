#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "core/Observable.h"
#include "display/DisplayWatcher.h"

// The two areas of the jukebox screen, relative to the application window: the user's
// primary display, where the skin is laid out, and the second display of multi-screen
// mode (the primary area again otherwise).
extern Observable<QRectF> primaryArea;
extern Observable<QRectF> secondaryArea;
// Grows by one after every completed area update (and every skin change), so elements
// that depend on the areas are built again.
extern Observable<int> layoutRevision;
// The same counter under the name the icon deck knows it by: the deck reloads its icon
// pictures at every change.
inline Observable<int> &iconListChangeNotifier = layoutRevision;

QRectF rectsBoundingRect(const QList<QRectF> &rects);

// The home page's share of the area upkeep: it keeps the areas current while the window
// and the displays change. The home page owns one and calls updateScreenSizes and
// addDisplayWatcherListeners once viewportReady has completed.
class ScreenAreaTracker
{
public:
    ScreenAreaTracker() = default;
    ~ScreenAreaTracker();
    ScreenAreaTracker(const ScreenAreaTracker &) = delete;
    ScreenAreaTracker &operator=(const ScreenAreaTracker &) = delete;

    // Whether the home page is still on screen; an unmounted page updates nothing.
    std::function<bool()> isMounted = [] { return true; };
    // Switches the on-screen notifications off and on around an update.
    std::function<void(bool)> setSnackbarNotifications = [](bool) {};

    std::optional<QSizeF> laidOutWindowSize;
    std::optional<Orientation> laidOutOrientation;
    int knownDisplayCount = 0;
    std::optional<QString> lastMovedDisplayId;

    void updateScreenSizes();
    void addDisplayWatcherListeners();
    void removeDisplayWatcherListeners();
    void onDisplayCountChanged();
    void checkWindowSnap();

private:
    Subscriptions m_watcherListeners;
};

void resetScreenAreasForTesting();
