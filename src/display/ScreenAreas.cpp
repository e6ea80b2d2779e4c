/*
 * Turns the display watcher's window geometry and display rectangles into two areas, primary and
 * secondary, published as observable globals together with a revision counter. Once the tracker
 * has subscribed, size, position and orientation changes lead to a recomputation, while a change
 * of the display list can move the window or snap it across the displays it straddles. The last
 * laid-out size and orientation, the known display count and the last moved display id are
 * remembered between notifications to suppress repeated work.
 */
#include "display/ScreenAreas.h"

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "display/DisplayManager.h"

Observable<QRectF> primaryArea;
Observable<QRectF> secondaryArea;
Observable<int> layoutRevision(0);

namespace {
// Gives log numbers up to 15 significant digits and a visible decimal part: 1920 becomes "1920.0",
// while 0.5 stays "0.5".
QString real(qreal v)
{
    QString text = QString::number(v, 'g', 15);
    return text.contains(u'.') ? text : text + QStringLiteral(".0");
}
} // namespace

QRectF rectsBoundingRect(const QList<QRectF> &rects)
{
    if (rects.isEmpty()) {
        return QRectF();
    }
    // Starting from the first rectangle rather than an empty one keeps the point (0,0) out of the
    // result. Rectangles (100,0 200x100) and (300,0 50x150) give (100,0 250x150).
    QRectF bounds = rects.first();
    for (const QRectF &r : rects) {
        bounds.setLeft(std::min(bounds.left(), r.left()));
        bounds.setTop(std::min(bounds.top(), r.top()));
        bounds.setRight(std::max(bounds.right(), r.right()));
        bounds.setBottom(std::max(bounds.bottom(), r.bottom()));
    }
    return bounds;
}

// The callbacks capture this, so they must be gone before the tracker is.
ScreenAreaTracker::~ScreenAreaTracker() { removeDisplayWatcherListeners(); }

void ScreenAreaTracker::updateScreenSizes()
{
    if (!isMounted()) {
        logAtLevel(QStringLiteral(
                       "[HOME]: 🏠💻⚠️ Update Screen Size: Not mounted. Doing nothing."),
            5);
        return;
    }
    const DisplayWatcher &w = displayWatcher();
    const auto size = w.windowSize.value();
    const auto position = w.windowPosition.value();
    const auto r1 = w.primaryDisplayRect();
    const auto r2 = w.secondaryDisplayRect();
    const auto orient = w.orientation.value();
    // Returning before the size and orientation are remembered lets a later notification try again
    // with the same values.
    if (!size || !position || !r1) {
        return;
    }
    // A move that keeps the size and orientation changes no area.
    if (size == laidOutWindowSize && orient == laidOutOrientation) {
        return;
    }
    laidOutWindowSize = size;
    laidOutOrientation = orient;
    logAtLevel(QStringLiteral("[HOME]: 🏠💻❓ Update Screen Sizes."), 5);
    // Switched back on at the end of the update; a return added in between would have to do that
    // too.
    setSnackbarNotifications(false);

    QPointF primaryOrigin;
    QPointF secondaryOrigin;
    QSizeF primarySize = *size;
    QSizeF secondarySize = *size;
    // In single-screen mode both origins stay at (0,0) and both sizes stay the window's, so the
    // two areas coincide and fill the window.
    if (!w.isMultiScreenActive() || !r2) {
        logAtLevel(QStringLiteral("[HOME]: 🏠💻𝟙 Single screen mode."), 4);
    } else {
        primaryOrigin = absoluteToRelative(r1->topLeft());
        logAtLevel(
            QStringLiteral("[HOME]: 🏠💻𝟙🪛 Primary origin (relative to the app window): ")
                + real(primaryOrigin.x()) + u',' + real(primaryOrigin.y()),
            5);
        logAtLevel(
            QStringLiteral("[HOME]: 🏠💻💻 Multi-screen mode. Resizing window to combined bounds: ")
                + describeRect(rectsBoundingRect({ *r1, *r2 })),
            4);
        primarySize = r1->size();
        logAtLevel(QStringLiteral(
                       "[HOME]: 🏠💻𝟚🪛 Computing Secondary origin (relative to the app "
                       "window)."),
            5);
        secondaryOrigin = absoluteToRelative(r2->topLeft());
        secondarySize = r2->size();
    }
    const QRectF a(primaryOrigin, primarySize);
    // A QRectF is null only when width and height are both zero; primaryArea then keeps its
    // previous value, though the secondary area is still assigned.
    if (!a.isNull()) {
        primaryArea = a;
        logAtLevel(QStringLiteral("[HOME]: 🏠💻𝟙⚙️ Primary Display (relative): ")
                + describeRect(a),
            4);
    }
    QRectF b;
    if (!r2) {
        logAtLevel(
            QStringLiteral("[HOME]: 🏠💻𝟚💢 No secondary display. Superimposing over primary."), 4);
        b = a;
    } else {
        b = QRectF(secondaryOrigin, secondarySize);
    }
    secondaryArea = b;
    logAtLevel(
        QStringLiteral("[HOME]: 🏠💻𝟚⚙️ Secondary Display: ") + describeRect(b), 4);
    logAtLevel(QStringLiteral("[HOME]: 🏠💻📐 Update complete."), 5);
    setSnackbarNotifications(true);
    // Raised last, so code reacting to the revision finds both areas already updated.
    layoutRevision = layoutRevision.value() + 1;
}

void ScreenAreaTracker::addDisplayWatcherListeners()
{
    // Clearing first makes a repeated call harmless: each value keeps one callback instead of
    // gaining a second.
    removeDisplayWatcherListeners();
    DisplayWatcher &watcher = displayWatcher();
    m_watcherListeners.follow(watcher.displays, [this] { onDisplayCountChanged(); });
    m_watcherListeners.follow(watcher.windowSize, [this] { updateScreenSizes(); });
    m_watcherListeners.follow(watcher.windowPosition, [this] { updateScreenSizes(); });
    m_watcherListeners.follow(watcher.orientation, [this] { updateScreenSizes(); });
}

void ScreenAreaTracker::removeDisplayWatcherListeners()
{
    // A watcher disposed meanwhile has taken its listeners with it.
    m_watcherListeners.clear();
}

void ScreenAreaTracker::onDisplayCountChanged()
{
    DisplayWatcher &w = displayWatcher();
    const int count = w.displays.value() ? int(w.displays.value()->size()) : 0;
    // A missing list counts as zero displays. The snap check and the snapshot below run even when
    // the count is unchanged.
    if (count != knownDisplayCount) {
        logAtLevel(QStringLiteral("[HOME]: 🖥️ 📐 Display Geometry change detected."), 5);
        logAtLevel(
            QStringLiteral("[HOME]: 🖥️ ❓ The number of connected displays has changed."), 5);
        knownDisplayCount = count;
        const auto &current = w.currentDisplay.value();
        // If the count goes from 1 to 2 and back while the current display keeps its id, the move
        // is requested only the first time.
        if (current && current->id != lastMovedDisplayId) {
            logAtLevel(
                QStringLiteral("[HOME]: 🖥️ 🧳 Current display invalidated. Moving..."), 5);
            startDetached(w.moveWindowToDisplay(current->id), QStringLiteral("[HOME] window move"));
            lastMovedDisplayId = current->id;
        }
    }
    checkWindowSnap();
    w.logDisplaySnapshot();
}

void ScreenAreaTracker::checkWindowSnap()
{
    DisplayWatcher &w = displayWatcher();
    const auto position = w.windowPosition.value();
    const auto size = w.windowSize.value();
    // The displays tested here come from allDisplays, not from the watcher's own list.
    if (!position || !size || allDisplays.size() < 2) {
        return;
    }
    const QRectF window(*position, *size);
    QList<DisplayInfo> straddled;
    for (const DisplayInfo &d : allDisplays) {
        // Touching edges do not overlap.
        if (overlapArea(displayRect(d), window) > 0) {
            straddled << d;
        }
    }
    // With displays meeting at x = 1920, a window from 1800 to 2200 overlaps both and is snapped;
    // one ending at 1920 overlaps only the left one and is left alone.
    if (straddled.size() >= 2) {
        w.snapWindowAcrossDisplays(straddled);
    }
}

namespace {

// Must stay below the three observables: globals in one source file are constructed top to bottom,
// so they already hold their initial values here.
const StartValues startValues { primaryArea, secondaryArea, layoutRevision };

} // namespace

void resetScreenAreasForTesting() { startValues.restore(); }
