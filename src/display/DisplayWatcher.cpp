/*
 * Follows the monitors and the window, by polling and by window events, and publishes what it
 * finds through observables and signals. A poll tick runs refreshInPlace():
 * readDisplaysAndWindow() renews the display manager's lists, compares them and the window bounds
 * with the last known state and stores the differences, then finishRefresh() sends the broadcasts
 * and completes the ready signal once a display is known. displayWatcher() creates the one global
 * instance on first use, so setDisplayPlatform() has to come before it. The code runs on the event
 * loop, and work that continues after a wait checks through a QPointer that the watcher still
 * exists.
 */
#include "display/DisplayWatcher.h"

#include <QPointer>
#include <QRegularExpression>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "display/DisplayManager.h"
#include "platform/WindowService.h"

// The display number the user asked for, compared with the digits at the end of the display names;
// empty or below 1 means no preference.
Observable<std::optional<int>> preferredPrimaryNumber;
// The bounds recorded by the last refresh that found them changed; equal bounds let a refresh stop
// early.
std::optional<QRectF> lastWindowBounds;
bool watcherInitialised = false;

namespace {

const QString tag = QStringLiteral("[DisplayWatcher]: 🖥️👀");
constexpr int titleBarHeight = 56;
constexpr int frameMs = 16;
constexpr int watcherReadyLimitMs = 5000;

// Owns the global instance: displayWatcher() creates it, and disposeDisplayWatcher() or the test
// reset deletes it.
DisplayWatcher *g_watcher = nullptr;

SharedStart &initState()
{
    static SharedStart state;
    return state;
}

// Completed by the first refresh that knows a display. Disposing the watcher leaves it completed;
// only the test reset takes that back.
CompletionSignal &readyCompleter()
{
    static CompletionSignal signal;
    return signal;
}

QString nullOr(const std::optional<QString> &text) { return text.value_or(QStringLiteral("null")); }

QString nullOr(const std::optional<int> &n)
{
    return n ? QString::number(*n) : QStringLiteral("null");
}

// A missing service and a failed read both become a DisplayError, which gives callers a single
// failure path.
QRectF boundsOf(WindowService *service)
{
    if (!service) {
        throw DisplayError(QStringLiteral("no window service"));
    }
    const auto result = service->bounds();
    if (!result.ok()) {
        throw DisplayError(result.error);
    }
    return *result.value;
}

// The title bar takes its height off the jukebox screen only in a windowed single screen.
int titleBarOffset(bool multiScreen)
{
    return !multiScreen && !isFullscreen.value() ? titleBarHeight : 0;
}

// The right and bottom edges are excluded, so a point on a shared edge belongs to one display: x =
// 1920 lies in the display that starts there, not in the one that ends there.
bool containsPoint(const QRectF &r, QPointF p)
{
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

QString orientationName(Orientation o)
{
    return o == Orientation::landscape ? QStringLiteral("Orientation.landscape")
                                       : QStringLiteral("Orientation.portrait");
}

// A square counts as portrait.
Orientation orientationOf(QSizeF size)
{
    return size.width() > size.height() ? Orientation::landscape : Orientation::portrait;
}

// Exists independently of the watcher, so listeners can connect before one is created.
DisplayWatcherBroadcasts &displayWatcherBroadcasts()
{
    static DisplayWatcherBroadcasts broadcasts;
    return broadcasts;
}

DisplayWatcher::DisplayWatcher(WindowService *service)
    : windowService(service)
{
}

DisplayWatcher::~DisplayWatcher()
{
    // A disposed watcher is deleted later, when a new one may already be in place; that one's
    // pointer must not be cleared.
    if (g_watcher == this) {
        g_watcher = nullptr;
    }
}

// Called once by displayWatcher() after construction. Window events are followed even when
// homeDisposing keeps the polling from starting.
void DisplayWatcher::startWatcher()
{
    if (windowService) {
        m_windowListener
            = windowService->addListener([this](const QString &name) { handleWindowEvent(name); });
    }
    QPointer<DisplayWatcher> self(this);
    // Puts the first refresh off to the event loop, so it runs after displayWatcher() has returned
    // to its caller.
    QTimer::singleShot(frameMs, this, [self] {
        if (self) {
            startDetached(self->refreshDisplays(), QStringLiteral("[DisplayWatcher] refresh"));
        }
    });
    if (!homeDisposing) {
        logAtLevel(tag + QStringLiteral("⏱️📢 Activating polling."), 5);
        startDisplayPolling();
        // A changed interval takes effect by replacing the timer.
        m_intervalListener
            = pollingInterval.subscribe([this](const int &) { restartPollingTimer(); });
    }
}

bool DisplayWatcher::hasMultipleDisplays() const
{
    return displays.value() && displays.value()->size() > 1;
}

bool DisplayWatcher::hasDisplays() const
{
    return displays.value() && !displays.value()->isEmpty();
}

bool DisplayWatcher::isMultiScreenActive() const
{
    return hasMultipleDisplays() && !singleScreenEnforced.value();
}

// QSizeF::isNull() is true only when both sides are 0, so a size with a single zero side still
// passes.
bool DisplayWatcher::hasValidConfiguration() const
{
    return hasDisplays() && userPrimaryDisplay.value()
        && !userPrimaryDisplay.value()->size.isNull();
}

// True means single screen, the reverse of what the name suggests. This only sets the flag; the
// secondary display is worked out again in chooseSecondaryDisplay().
void DisplayWatcher::setMultiScreenOverride(bool singleScreen)
{
    logAtLevel(tag + QStringLiteral("⚙️ Setting Multi-Screen Override → ")
            + (singleScreen ? QStringLiteral("🟡 on (Multi-Screen disabled)")
                            : QStringLiteral("🟢 off (Multi-Screen enabled)")),
        4);
    singleScreenEnforced = singleScreen;
}

QCoro::Task<> DisplayWatcher::reselectUserDisplays()
{
    QPointer<DisplayWatcher> self(this);
    // The primary is chosen first, because the secondary is picked from the displays that remain.
    auto choosing = setUserPrimaryDisplay(preferredPrimaryNumber.value());
    co_await choosing;
    if (self) {
        self->chooseSecondaryDisplay(self->userPrimaryDisplay.value());
    }
}

// Tries the requested number, then the largest display, then the cached system primary. If all of
// them fail, the earlier choice stays and is returned. A DisplayError from starting the manager
// passes on to the caller.
QCoro::Task<std::optional<DisplayInfo>> DisplayWatcher::setUserPrimaryDisplay(
    std::optional<int> number)
{
    QPointer<DisplayWatcher> self(this);
    int n = 0;
    if (!number || *number < 1) {
        logAtLevel(tag
                + QStringLiteral("⚙️ 1⃣❓ Set User Primary: No preferred display specified. "
                                 "Using default (Largest available)."),
            2);
    } else {
        n = *number;
        logAtLevel(tag
                + QStringLiteral(
                    "⚙️ 1⃣𖥠 Set User Primary: User requested primary display: \"")
                + QString::number(n) + u'"',
            2);
    }
    // The numbers are looked up in allDisplays, so an empty list is first filled by starting the
    // manager.
    if (allDisplays.isEmpty()) {
        auto manager = startDisplayManager();
        co_await manager;
        if (!self) {
            co_return std::nullopt;
        }
    }
    // This test affects the log alone: with two displays, 3 passes silently and 4 gives the
    // warning, and both go on to the search by name.
    if (n > allDisplays.size() + 1) {
        logAtLevel(tag
                + QStringLiteral(
                    "⚙️ 1⃣ ⚠️ Set User Primary: WARNING: Invalid display specified. "
                    "Selecting \"Largest Available\"."),
            2);
    }
    std::optional<DisplayInfo> chosen = findDisplayByNumber(n);
    if (!chosen) {
        try {
            // Queries the platform and can throw; catching the error here lets the cached primary
            // below serve as the last resort.
            chosen = largestOfAllDisplays();
        } catch (const DisplayError &error) {
            logAtLevel(
                tag + QStringLiteral("❌ Error during display refresh: ") + error.message(), 5);
        }
    }
    if (!chosen) {
        chosen = cachedPrimaryDisplay;
    }
    if (chosen) {
        logAtLevel(tag + QStringLiteral("⚙️ 1⃣🎯 Set User Primary: ")
                + describeDisplay(*chosen) + u'.',
            2);
        userPrimaryDisplay = chosen;
    }
    co_return userPrimaryDisplay.value();
}

// Compares the whole run of digits at the end of the trimmed name, so 2 matches "Screen 2" but not
// "Screen 12". The first match in list order wins.
std::optional<DisplayInfo> DisplayWatcher::findDisplayByNumber(int number)
{
    static const QRegularExpression trailingNumber(QStringLiteral("\\d+$"));
    for (const DisplayInfo &d : allDisplays) {
        const QString name = d.name.value_or(QString()).trimmed();
        const QRegularExpressionMatch match = trailingNumber.match(name);
        if (!match.hasMatch()) {
            // Each name is reported once, since the search is repeated whenever the displays are
            // chosen again.
            if (!warnedDisplayNames.contains(name)) {
                logAtLevel(tag + QStringLiteral("❌ Display name \"") + name
                        + QStringLiteral("\" has no numeric suffix."),
                    1);
                warnedDisplayNames.insert(name);
            }
            continue;
        }
        bool ok = false;
        const qlonglong value = match.captured().toLongLong(&ok);
        // A run of digits too long for a 64-bit number leaves ok false, and the display is passed
        // over.
        if (ok && value == number) {
            return d;
        }
    }
    return std::nullopt;
}

// Without a primary, all displays compete. The result is empty when none of the others has a
// visible area.
std::optional<DisplayInfo> largestNonPrimaryDisplay(
    const QList<DisplayInfo> &list, const std::optional<DisplayInfo> &primary)
{
    QList<DisplayInfo> others;
    for (const DisplayInfo &d : list) {
        if (!primary || d.id != primary->id) {
            others << d;
        }
    }
    return largestDisplay(others);
}

// Every path that finds no secondary display falls through to the end, where an earlier choice is
// cleared.
std::optional<DisplayInfo> DisplayWatcher::chooseSecondaryDisplay(
    std::optional<DisplayInfo> primary)
{
    if (isMultiScreenActive()) {
        logAtLevel(
            tag + QStringLiteral("⚙️ 2⃣❓ Detecting largest non-primary display."), 5);
        if (!primary) {
            logAtLevel(tag + QStringLiteral(" 2⃣❌ No primary specified."), 5);
        } else if (const auto secondary = largestNonPrimaryDisplay(allDisplays, primary)) {
            secondaryDisplay = secondary;
            logAtLevel(tag + QStringLiteral("⚙️ 2⃣🔷 Set Secondary display: ")
                    + describeDisplay(*secondary),
                2);
            return secondary;
        } else {
            logAtLevel(tag + QStringLiteral(" 2⃣🚫 Secondary display is null."), 5);
        }
    } else if (singleScreenEnforced.value()) {
        logAtLevel(tag
                + QStringLiteral(
                    "⚙️ 1⃣🔒 Single screen mode enforced. No secondary configured."),
            5);
    } else {
        logAtLevel(tag + QStringLiteral("⚙️ 1⃣🟡 Single screen mode enabled."), 5);
    }
    secondaryDisplay = std::nullopt;
    return std::nullopt;
}

// Does nothing while a timer exists, so the call in initDisplayWatcher() does not disturb polling
// that startWatcher() has already begun.
void DisplayWatcher::startDisplayPolling()
{
    if (disposed || m_pollingTimer) {
        return;
    }
    logAtLevel(tag + QStringLiteral("⏱️🟢 Polling every ")
            + QString::number(pollingInterval.value()) + QStringLiteral("ms"),
        5);
    restartPollingTimer();
}

void DisplayWatcher::restartPollingTimer()
{
    if (disposed) {
        return;
    }
    // Assigning the new timer destroys the old one, so two timers never tick side by side.
    m_pollingTimer = std::make_unique<QTimer>();
    m_pollingTimer->setInterval(pollingInterval.value());
    connect(m_pollingTimer.get(), &QTimer::timeout, this, &DisplayWatcher::pollTick);
    m_pollingTimer->start();
}

// Ends the timer only; window events still update the geometry, and startDisplayPolling() can
// begin again.
void DisplayWatcher::stopDisplayPolling()
{
    if (m_pollingTimer) {
        logAtLevel(tag + QStringLiteral("⏱️🛑 Polling stopped."), 5);
        m_pollingTimer.reset();
    }
}

void DisplayWatcher::pollTick()
{
    // A slow refresh makes ticks fall away rather than queue up.
    if (refreshInProgress) {
        return;
    }
    // The tick comes 30 times a second all day: the refresh runs in place, without the
    // coroutine frames of a detached task (it never waits on anything).
    runLogged([this] { refreshInPlace(); }, QStringLiteral("[DisplayWatcher] refresh"));
}

// Wraps the synchronous refresh for callers that need a task to await or to detach.
QCoro::Task<> DisplayWatcher::refreshDisplays()
{
    refreshInPlace();
    co_return;
}

void DisplayWatcher::refreshInPlace()
{
    if (disposed || homeDisposing || refreshInProgress) {
        return;
    }
    // Listeners told of new values during the read may delete the watcher, so it is checked before
    // the refresh is finished.
    QPointer<DisplayWatcher> self(this);
    // Turns away a refresh requested while this one runs. readDisplaysAndWindow() catches
    // DisplayError, so finishRefresh() is still reached after a failed platform call and clears
    // the flag.
    refreshInProgress = true;
    logAtLevel(6, [] { return tag + QStringLiteral("♻️ Refreshing..."); });
    readDisplaysAndWindow();
    if (self) {
        self->finishRefresh();
    }
}

// Runs after every read, including one that failed or found nothing new, so the broadcasts report
// a finished pass rather than a change.
void DisplayWatcher::finishRefresh()
{
    // Cleared before the signals go out, so a listener that asks for a refresh is not turned away.
    refreshInProgress = false;
    DisplayWatcherBroadcasts &broadcasts = displayWatcherBroadcasts();
    if (!broadcasts.closed) {
        Q_EMIT broadcasts.refreshCompleted();
    }
    if (hasValidConfiguration()) {
        if (!broadcasts.closed) {
            Q_EMIT broadcasts.validConfiguration();
        }
        logAtLevel(6, [] { return tag + QStringLiteral("♻️🆗 Configuration is valid."); });
    }
    // One known display is enough here; a valid configuration also needs a user primary with a
    // size.
    if (!readyCompleter().isCompleted() && hasDisplays()) {
        logAtLevel(tag + QStringLiteral("♻️📬 Initial refresh complete."), 5);
        readyCompleter().complete();
    }
}

// Renews the display lists first, then handles a changed display count, then changed window
// bounds. changed() is sent at most once per pass, at the very end.
void DisplayWatcher::readDisplaysAndWindow()
{
    if (disposed) {
        return;
    }
    try {
        requeryDisplays();
        // The stored list and count stay as they were, so going from two displays to none and back
        // to two is not seen as a change.
        if (allDisplays.isEmpty()) {
            logAtLevel(tag + QStringLiteral("⛔ No displays detected"), 5);
            return;
        }
        // Both reads can throw, and they come before the watcher's own fields are touched, so a
        // failure leaves those fields as they were.
        const QRectF bounds = boundsOf(windowService);
        const std::optional<DisplayInfo> under = displayUnderWindow();
        const QPointF position = bounds.topLeft();
        const QSizeF size = bounds.size();
        bool changedAny = false;

        // An empty lastDisplayCount differs from any number, so the first list found also takes
        // this branch.
        if (lastDisplayCount != allDisplays.size()) {
            logAtLevel(tag + QStringLiteral("❓ Display count changed: ") + nullOr(lastDisplayCount)
                    + QStringLiteral(" → ") + QString::number(allDisplays.size()),
                4);
            lastDisplayCount = int(allDisplays.size());
            logAtLevel(tag + QStringLiteral("📋 Updating display list."), 5);
            // Published before the steps below, because isMultiScreenActive() counts this list and
            // the choice of a secondary depends on it.
            displays = allDisplays;
            if (singleDisplay || !isMultiScreenActive()) {
                logAtLevel(tag + QStringLiteral(" 🖥️🚫 Multi-Screen Mode: Disabled."), 4);
            } else {
                logAtLevel(tag + QStringLiteral(" 🖥️🖥️ Multi-Screen Mode: Enabled."), 4);
            }
            // allDisplays is not empty here, so setUserPrimaryDisplay() does not have to wait for
            // the manager.
            startDetached(
                reselectUserDisplays(), QStringLiteral("[DisplayWatcher] display choice"));

            // Only the window's top-left corner counts: at x = -5, with the leftmost display
            // starting at 0, the window is taken to be off every display and is moved.
            bool onADisplay = false;
            for (const DisplayInfo &d : *displays.value()) {
                onADisplay = onADisplay || containsPoint(displayRect(d), position);
            }
            if (!onADisplay) {
                // The window's display has gone: put it where it was last seen, or on
                // the first display, and look again at the next frame.
                const QList<DisplayInfo> &list = *displays.value();
                DisplayInfo fallback = list.first();
                for (const DisplayInfo &d : list) {
                    if (currentDisplayId && d.id == *currentDisplayId) {
                        fallback = d;
                        break;
                    }
                }
                // windowService cannot be null here, as boundsOf() would have thrown above.
                const auto status = windowService->setPosition(displayRect(fallback).topLeft());
                if (!status.ok()) {
                    throw DisplayError(status.error);
                }
                logTraceMessage(tag + QStringLiteral("🚑 Window moved to fallback display: ")
                    + nullOr(fallback.name));
                QPointer<DisplayWatcher> self(this);
                // Queued rather than called, because refreshInProgress is still set and a direct
                // refresh would return without doing anything.
                QTimer::singleShot(0, this, [self] {
                    if (self) {
                        startDetached(
                            self->refreshDisplays(), QStringLiteral("[DisplayWatcher] refresh"));
                    }
                });
                return;
            }
            changedAny = true;
        }

        // Lets the frequent poll ticks end here while the window rests.
        if (lastWindowBounds && *lastWindowBounds == bounds) {
            return;
        }
        if (lastWindowBounds) {
            logAtLevel(
                tag + QStringLiteral("♻️🔳 Old bounds: ") + describeRect(*lastWindowBounds),
                5);
        }
        lastWindowBounds = bounds;
        logAtLevel(tag + QStringLiteral("♻️🔳 New bounds: ") + describeRect(bounds), 5);

        // updateWindowGeometry() may have stored the same values after a window event; set() then
        // reports no change.
        if (windowPosition.set(position)) {
            changedAny = true;
        }
        if (windowSize.set(size)) {
            changedAny = true;
        }
        // No display under the window gives an empty id, so leaving all displays counts as a
        // change of display too.
        const std::optional<QString> underId
            = under ? std::optional<QString>(under->id) : std::nullopt;
        if (currentDisplayId != underId) {
            logAtLevel(tag + QStringLiteral("🧲 Display changed: ") + nullOr(currentDisplayId)
                    + QStringLiteral(" → ") + nullOr(underId),
                5);
            currentDisplayId = underId;
        } else if (!changedAny) {
            // The geometry was already published by a window event and the window is still on the
            // same display, so there is nothing to announce.
            return;
        }
        getPrimaryDisplay(true);
        logAtLevel(tag + QStringLiteral("📋 Updating current display."), 5);
        currentDisplay = under;
        lastChange = Clock::now();
        if (windowSize.value()) {
            const Orientation o = orientationOf(*windowSize.value());
            if (orientation.set(o)) {
                logAtLevel(
                    tag + QStringLiteral("🧭 Orientation updated: ") + orientationName(o), 5);
            }
        }
        Q_EMIT changed();
    } catch (const DisplayError &error) {
        logAtLevel(tag + QStringLiteral("❌ Error during display refresh: ") + error.message(), 5);
        logAtLevel(QStringLiteral("Stacktrace: DisplayWatcher::refreshDisplaysNow"), 5);
    }
}

// The id is looked up in the list published by the last refresh; an unknown id or a missing list
// is logged and moves nothing.
QCoro::Task<> DisplayWatcher::moveWindowToDisplay(QString id)
{
    if (!displays.value()) {
        logTraceMessage(
            tag + QStringLiteral("⚠️ Cannot move window — display list not available"));
        co_return;
    }
    std::optional<DisplayInfo> target;
    for (const DisplayInfo &d : *displays.value()) {
        if (d.id == id) {
            target = d;
            break;
        }
    }
    if (!target) {
        logAtLevel(tag + QStringLiteral("❗ moveToDisplay failed — Display ID not found: ") + id, 5);
        co_return;
    }
    QPointer<DisplayWatcher> self(this);
    placeWindowOnDisplay(*target);
    logAtLevel(tag + QStringLiteral("🪄 Window moved to ") + nullOr(target->name), 5);
    // Leaves the window a frame to move before the refresh reads its bounds back.
    auto frame = delayMs(frameMs);
    co_await frame;
    if (self) {
        auto refreshing = self->refreshDisplays();
        co_await refreshing;
    }
}

// Stretches the window over the rectangle that encloses the given displays, including any gaps
// between them. The list should not be empty, as its bounding rectangle would be empty as well.
void DisplayWatcher::snapWindowAcrossDisplays(const QList<DisplayInfo> &list)
{
    if (!isMultiScreenActive()) {
        return;
    }
    const QRectF bounds = displaysBoundingRect(list);
    const auto status = windowService
        ? windowService->setBounds(bounds)
        : PlatformStatus::failure(QStringLiteral("no window service"));
    if (!status.ok()) {
        logAtLevel(tag + QStringLiteral("❌ Snap failed: ") + status.error, 1);
        return;
    }
    logAtLevel(QStringLiteral("[DisplayWatcher]: 🖥️ Snapped across ")
            + QString::number(list.size()) + QStringLiteral(" display(s) → ")
            + describeRect(bounds, false),
        2);
}

void DisplayWatcher::handleWindowEvent(const QString &eventName)
{
    // Serves as both filter and log text: an event name not listed here is ignored, and all the
    // listed ones lead to the same geometry update.
    static const QList<std::pair<QString, QString>> lines = {
        { QStringLiteral("resized"), QStringLiteral("🪟⚙️📏 Window resized.") },
        { QStringLiteral("moved"), QStringLiteral("🪟👣📍 Window moved.") },
        { QStringLiteral("maximize"), QStringLiteral("🪟🗖 Window maximized") },
        { QStringLiteral("unmaximize"), QStringLiteral("🪟🗔 Window unmaximized") },
        { QStringLiteral("minimize"), QStringLiteral("🪟🗕 Window minimized") },
        { QStringLiteral("restore"), QStringLiteral("🪟🗔 Window restored") },
        { QStringLiteral("focus"), QStringLiteral("🪟👁️ Window focused") },
        { QStringLiteral("blur"), QStringLiteral("🪟💢 Window unfocused") },
    };
    if (disposed) {
        return;
    }
    for (const auto &[name, line] : lines) {
        if (name == eventName) {
            logAtLevel(tag + line, 5);
            updateWindowGeometry();
            return;
        }
    }
}

// Lets other code trigger a geometry update without a window event; toggleFullscreen() uses it on
// leaving full screen.
void DisplayWatcher::handleWindowMoved() { handleWindowEvent(QStringLiteral("moved")); }

// Leaves lastWindowBounds alone on purpose of order: the next refresh still sees the new bounds
// and brings the current display and the orientation up to date. changed() goes out twice when
// both size and position differ.
void DisplayWatcher::updateWindowGeometry()
{
    QRectF bounds;
    try {
        bounds = boundsOf(windowService);
    } catch (const DisplayError &error) {
        logAtLevel(tag + QStringLiteral("❌ Error reading window bounds: ") + error.message(), 5);
        return;
    }
    logAtLevel(tag + QStringLiteral("🪟⚙️📐 Updated:\t") + describeRect(bounds), 5);
    if (windowSize.set(bounds.size())) {
        Q_EMIT changed();
    }
    if (windowPosition.set(bounds.topLeft())) {
        Q_EMIT changed();
    }
}

// Without a watcher this counts as a single screen, so the result is 56 in a window and 0 in full
// screen.
int iconDeckTitleBarOffset()
{
    return titleBarOffset(g_watcher && g_watcher->isMultiScreenActive());
}

std::optional<QRectF> DisplayWatcher::primaryDisplayRect() const
{
    if (!userPrimaryDisplay.value()) {
        return std::nullopt;
    }
    QRectF r = displayRect(*userPrimaryDisplay.value());
    // The top edge stays and the bottom moves up: 1080 becomes 1024 in a windowed single screen
    // and stays 1080 in full screen or with several screens.
    r.setHeight(r.height() - titleBarOffset(isMultiScreenActive()));
    return r;
}

std::optional<QRectF> DisplayWatcher::secondaryDisplayRect() const
{
    if (!secondaryDisplay.value()) {
        return std::nullopt;
    }
    return displayRect(*secondaryDisplay.value());
}

DisplaySnapshot DisplayWatcher::takeDisplaySnapshot() const
{
    DisplaySnapshot s;
    s.displays = displays.value().value_or(QList<DisplayInfo>());
    s.currentDisplay = currentDisplay.value();
    s.multiScreen = isMultiScreenActive();
    s.primaryRect = primaryDisplayRect();
    s.secondaryRect = secondaryDisplayRect();
    s.windowPosition = windowPosition.value();
    s.windowSize = windowSize.value();
    s.orientation = orientation.value();
    // Before any change has been recorded, the time of the snapshot stands in.
    s.lastChange = lastChange.value().value_or(Clock::now());
    return s;
}

void DisplayWatcher::logDisplaySnapshot() const
{
    const DisplaySnapshot s = takeDisplaySnapshot();
    // The conversion cuts off the fraction, so 1079.6 is shown as 1079.
    const auto whole = [](qreal v) { return QString::number(qint64(v)); };
    const QString current = s.currentDisplay && s.currentDisplay->name ? *s.currentDisplay->name
                                                                       : QStringLiteral("none");
    const QString size = s.windowSize
        ? whole(s.windowSize->width()) + u'x' + whole(s.windowSize->height())
        : QStringLiteral("(?)");
    const QString position = s.windowPosition
        ? u'(' + whole(s.windowPosition->x()) + u',' + whole(s.windowPosition->y()) + u')'
        : QStringLiteral("(?)");
    const QString orient = !s.orientation          ? QStringLiteral("unknown")
        : *s.orientation == Orientation::landscape ? QStringLiteral("landscape")
                                                   : QStringLiteral("portrait");
    logAtLevel(tag + QStringLiteral("📸 Snapshot →\n🖥️ Displays: ")
            + QString::number(s.displays.size()) + QStringLiteral(", 🖥️🖥️ Multi: ")
            + (s.multiScreen ? QStringLiteral("🟢On") : QStringLiteral("🚫Off"))
            + QStringLiteral(", 🎯 Current: ") + current + QStringLiteral(",\n📏 Window Size: ")
            + size + QStringLiteral("\n📍 Window Position: ") + position
            + QStringLiteral("\n🌀 Orientation: ") + orient
            + QStringLiteral("\n❶ Primary Display:   ")
            + (s.primaryRect ? describeRect(*s.primaryRect) : QStringLiteral("(no primary)"))
            + QStringLiteral("\n❷ Secondary Display: ")
            + (s.secondaryRect ? describeRect(*s.secondaryRect) : QStringLiteral("(no secondary)"))
            + QStringLiteral("\n⏱️ Last Updated: ") + Clock::formatLocalTimestamp(s.lastChange),
        5);
}

void DisplayWatcher::disposeWatcherInstance()
{
    if (disposed) {
        return;
    }
    // Set first, so that events, ticks and refreshes arriving during the clean-up return at once.
    disposed = true;
    m_windowListener.reset();
    m_pollingTimer.reset();
    m_intervalListener.reset();
    refreshInProgress = false;
    // The shared state belongs to the global instance; disposing any other watcher must leave it
    // alone.
    if (g_watcher == this) {
        displayWatcherBroadcasts().closed = true;
        g_watcher = nullptr;
        watcherInitialised = false;
        // Without this, a later initDisplayWatcher() would wait on the old start instead of
        // beginning a new one.
        initState().done.reset();
        initState().failure.reset();
    }
    // The values are emptied after the timer and the listeners have gone, so code reacting to them
    // cannot set off another refresh here.
    displays = std::nullopt;
    currentDisplay = std::nullopt;
    userPrimaryDisplay = std::nullopt;
    secondaryDisplay = std::nullopt;
    windowSize = std::nullopt;
    windowPosition = std::nullopt;
    orientation = std::nullopt;
    lastChange = std::nullopt;
    singleScreenEnforced = false;
    preferredPrimaryNumber = std::nullopt;
    logAtLevel(tag + QStringLiteral("🗑️ Disposed."), 5);
}

DisplayWatcher &displayWatcher()
{
    if (!g_watcher) {
        // The pointer is stored before startWatcher() runs, so a nested call finds this instance
        // instead of creating a second one.
        g_watcher = new DisplayWatcher(windowService());
        g_watcher->startWatcher();
    }
    return *g_watcher;
}

bool displayWatcherExists() { return g_watcher != nullptr; }

// Shares one start among callers, as startDisplayManager() does. After a failure done stays set,
// so later calls get the same error until the state is reset.
QCoro::Task<> initDisplayWatcher()
{
    if (watcherInitialised) {
        co_return;
    }
    SharedStart &state = initState();
    if (state.done) {
        auto other = state.waitForOther();
        co_await other;
        co_return;
    }
    logAtLevel(tag + QStringLiteral("🚀 Initializing..."), 4);
    state.done = std::make_unique<CompletionSignal>();
    try {
        // When the manager's own start leads here, managerInitialised is already set and this call
        // returns at once.
        auto manager = startDisplayManager();
        co_await manager;
    } catch (const DisplayError &error) {
        state.finish(error.message());
        throw;
    }
    displayWatcher().startDisplayPolling();
    watcherInitialised = true;
    logAtLevel(tag + QStringLiteral("🍾 Initialized..."), 4);
    state.finish(std::nullopt);
}

// Returns false when 5000 ms pass without a display. That is no failure, and a later refresh can
// still complete the signal.
QCoro::Task<bool> watcherReady()
{
    CompletionSignal &ready = readyCompleter();
    if (ready.isCompleted()) {
        co_return true;
    }
    // Without any display the first refresh never completes; the start-up must not
    // hang on it.
    auto completed = ready.waitFor(watcherReadyLimitMs);
    co_await completed;
    if (!ready.isCompleted()) {
        logAtLevel(tag + QStringLiteral("⚠️ No display seen yet; going on without one."), 2);
    }
    co_return ready.isCompleted();
}

bool isWatcherReady() { return readyCompleter().isCompleted(); }

// Waits for the next broadcast, even if the configuration is valid already. Each refresh repeats
// the broadcast while it stays valid, so this needs a watcher that keeps refreshing.
QCoro::Task<> waitForValidDisplayConfig()
{
    auto valid
        = nextEmission(&displayWatcherBroadcasts(), &DisplayWatcherBroadcasts::validConfiguration);
    co_await valid;
}

void setPreferredPrimaryDisplay(int number)
{
    logAtLevel(tag + QStringLiteral("⚙️ 1⃣⛶ Setting User Preferred Primary → ")
            + QString::number(number),
        2);
    // Stored first, because reselectUserDisplays() reads the preference from here.
    preferredPrimaryNumber = number;
    startDetached(
        displayWatcher().reselectUserDisplays(), QStringLiteral("[DisplayWatcher] display choice"));
}

QCoro::Task<> disposeDisplayWatcher()
{
    if (DisplayWatcher *watcher = g_watcher) {
        logAtLevel(tag + QStringLiteral("🗑️ Disposing global watcher..."), 5);
        watcher->stopDisplayPolling();
        watcher->disposeWatcherInstance();
        // Deleted later: a refresh suspended on the event loop may still hold it.
        watcher->deleteLater();
    }
    // Repeated outside the branch so that the start state is also cleared when no watcher exists.
    g_watcher = nullptr;
    watcherInitialised = false;
    initState().reset();
    logAtLevel(tag + QStringLiteral("🗑️ Global watcher disposed."), 5);
    co_return;
}

namespace {

// Copies the null start value of g_watcher, so restore() clears the pointer but does not delete
// the object.
const StartValues startValues { g_watcher, preferredPrimaryNumber, lastWindowBounds,
    watcherInitialised };

} // namespace

void resetDisplayWatcherForTesting()
{
    // Has to come before restore(), which would otherwise lose the only pointer to the watcher.
    delete g_watcher;
    startValues.restore();
    initState().reset();
    readyCompleter().resetForTesting();
    // Disposing the global watcher closes the broadcasts; the next test needs them open again.
    displayWatcherBroadcasts().closed = false;
}
