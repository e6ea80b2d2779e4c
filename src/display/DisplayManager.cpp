/*
 * Keeps the program's picture of the monitors in globals and drives the window through two
 * platform services set from outside. startDisplayManager() is the guarded way in: its first
 * caller runs initDisplayManager(), which readies the window manager, queries the displays and
 * then starts the display watcher. The watcher's refreshes come back through requeryDisplays(),
 * which renews the same globals. A failed platform call becomes a DisplayError in some functions,
 * such as fetchAllDisplays(), while others, such as readWindowBounds(), log it and return an empty
 * result, so check which kind you are calling.
 */
#include "display/DisplayManager.h"

#include <algorithm>
#include <memory>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "display/DisplayWatcher.h"
#include "platform/DisplayService.h"
#include "platform/WindowService.h"

QList<DisplayInfo> allDisplays;
std::optional<DisplayInfo> systemPrimary;
QList<DisplayInfo> secondaries;
std::optional<DisplayInfo> largestSecondary;
std::optional<DisplayInfo> cachedPrimaryDisplay;
Observable<bool> isFullscreen(false);
bool managerInitialised = false;
bool singleDisplay = false;
bool managerDisposed = false;
bool windowManagerReady = false;
QRectF cachedWindowBounds;
bool homeDisposing = false;

namespace {

const QString tag = QStringLiteral("[DisplayManager]: 🖥️👨🏻💼");
constexpr int fullscreenSettleMs = 50;

DisplayService *g_displayService = nullptr;
WindowService *g_windowService = nullptr;

// The start shared by concurrent callers; it is never cleared, so a failed start is not
// retried.
SharedStart &startState()
{
    static SharedStart state;
    return state;
}

// Turns a missing service into a DisplayError, so callers can use the reference without testing
// for null.
DisplayService &services()
{
    if (!g_displayService) {
        throw DisplayError(QStringLiteral("no display service"));
    }
    return *g_displayService;
}

WindowService &window()
{
    if (!g_windowService) {
        throw DisplayError(QStringLiteral("no window service"));
    }
    return *g_windowService;
}

QRectF windowBoundsOrThrow()
{
    const auto result = window().bounds();
    if (!result.ok()) {
        throw DisplayError(result.error);
    }
    return *result.value;
}

// Works from allDisplays and systemPrimary, so both must be up to date before the call. Without a
// known primary, every display counts as a secondary.
void fillSecondaries()
{
    secondaries.clear();
    for (const DisplayInfo &d : allDisplays) {
        if (!systemPrimary || d.id != systemPrimary->id) {
            secondaries << d;
        }
    }
    largestSecondary = largestDisplay(secondaries);
}

// 1920 gives "1920" and becomes "1920.0"; 0.5 and texts with an exponent stay as they are.
QString number(qreal v)
{
    // Reals are written with one decimal at least, as 1920.0.
    QString text = QString::number(v, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

// A start must have begun, since done is used without a test.
QCoro::Task<> SharedStart::waitForOther()
{
    auto finished = done->wait();
    co_await finished;
    if (failure) {
        throw DisplayError(*failure);
    }
}

void SharedStart::finish(std::optional<QString> why)
{
    // The failure is stored before the signal completes, because a waiter looks at it as soon as
    // it resumes.
    failure = std::move(why);
    done->complete();
}

void SharedStart::reset()
{
    done.reset();
    failure.reset();
}

// The pointers are kept as given and must stay valid while in use. A watcher that already exists
// keeps the window service it was built with.
void setDisplayPlatform(DisplayService *displays, WindowService *windowSvc)
{
    g_displayService = displays;
    g_windowService = windowSvc;
}

DisplayService *displayService() { return g_displayService; }

WindowService *windowService() { return g_windowService; }

// The first caller does the work, a caller that finds a start under way waits for it, and a call
// after managerInitialised is set returns at once.
QCoro::Task<> startDisplayManager()
{
    if (managerInitialised) {
        co_return;
    }
    SharedStart &state = startState();
    if (state.done) {
        auto other = state.waitForOther();
        co_await other;
        co_return;
    }
    // Created before the first await, so that a second caller arriving in the meantime finds it
    // and waits instead of starting again.
    state.done = std::make_unique<CompletionSignal>();
    logAtLevel(tag + QStringLiteral("💡 Starting..."), 4);
    try {
        auto init = initDisplayManager();
        co_await init;
    } catch (const DisplayError &error) {
        state.finish(error.message());
        throw;
    }
    managerInitialised = true;
    state.finish(std::nullopt);
}

QCoro::Task<> initDisplayManager()
{
    if (managerInitialised || homeDisposing) {
        co_return;
    }
    logAtLevel(tag + QStringLiteral("🚀 Initializing..."), 4);
    // Set before anything is awaited: the watcher's initialisation below starts the
    // manager again, and that call must return at once.
    managerInitialised = true;
    ensureWindowManager();
    queryDisplays();
    logAtLevel(tag + QStringLiteral("📋 System reports ") + QString::number(allDisplays.size())
            + QStringLiteral(" monitors available."),
        3);
    if (!allDisplays.isEmpty() && systemPrimary) {
        logAtLevel(
            tag + QStringLiteral(" 1⃣ System Primary: ") + describeDisplay(*systemPrimary), 3);
    }
    // If the primary could not be read, fillSecondaries() has counted the only display as a
    // secondary; emptying the list corrects that. Having no display at all takes the other branch,
    // which then finds nothing to list.
    if (allDisplays.size() == 1) {
        singleDisplay = true;
        secondaries.clear();
        logAtLevel(tag + QStringLiteral("📋 No available secondaries."), 3);
    } else {
        fillSecondaries();
        for (const DisplayInfo &d : secondaries) {
            logAtLevel(tag + QStringLiteral(" 2⃣  Secondary: ")
                    + d.name.value_or(QStringLiteral("null")) + u' ' + describeRect(displayRect(d)),
                3);
        }
        if (largestSecondary) {
            logAtLevel(
                tag + QStringLiteral(" 2⃣📏 Largest:   ") + describeDisplay(*largestSecondary), 3);
        }
    }
    // watcherReady() holds the start until a refresh has seen a display or its time limit has
    // passed, so the start goes on in either case.
    auto watcherInit = initDisplayWatcher();
    co_await watcherInit;
    auto watcher = watcherReady();
    co_await watcher;
    logAtLevel(tag + QStringLiteral("🍾 Initialized."), 4);
}

void ensureWindowManager()
{
    if (windowManagerReady) {
        return;
    }
    const auto status = window().ensureInitialised();
    if (!status.ok()) {
        throw DisplayError(status.error);
    }
    logAtLevel(tag + QStringLiteral("🪟🍾 WindowManager initialized."), 4);
    // Set only after success, so a failed attempt is made again at the next call.
    windowManagerReady = true;
}

void queryDisplays()
{
    allDisplays = fetchAllDisplays();
    // A primary display that is already cached is used again here; requeryDisplays() asks the
    // platform anew.
    systemPrimary = getPrimaryDisplay(false);
    fillSecondaries();
}

void requeryDisplays()
{
    if (managerDisposed) {
        return;
    }
    // A failure throws before the assignment, so the previous list stays in place.
    allDisplays = fetchAllDisplays();
    systemPrimary = getPrimaryDisplay(true);
    fillSecondaries();
}

QList<DisplayInfo> fetchAllDisplays()
{
    const auto result = services().allDisplays();
    if (!result.ok()) {
        throw DisplayError(result.error);
    }
    return *result.value;
}

// A failed fetch empties the cache, so the next call asks the platform again even without refresh.
std::optional<DisplayInfo> getPrimaryDisplay(bool refresh)
{
    if (!cachedPrimaryDisplay || refresh) {
        cachedPrimaryDisplay = fetchPrimaryDisplay();
    }
    return cachedPrimaryDisplay;
}

std::optional<DisplayInfo> fetchPrimaryDisplay()
{
    // A missing service is shaped into a failed result, so both cases share the log line below and
    // neither throws.
    const auto result = g_displayService
        ? g_displayService->primaryDisplay()
        : PlatformResult<std::optional<DisplayInfo>>::failure(QStringLiteral("no display service"));
    if (!result.ok()) {
        logAtLevel(QStringLiteral("❌ Failed to get primary display: ") + result.error, 1);
        return std::nullopt;
    }
    return *result.value;
}

// Asks the platform afresh and compares full sizes, whereas largestDisplay() compares visible
// sizes. Starting from the first display means that a non-empty list always gives a result, and
// that the earlier of two equal displays wins.
std::optional<DisplayInfo> largestOfAllDisplays()
{
    const QList<DisplayInfo> displays = fetchAllDisplays();
    if (displays.isEmpty()) {
        return std::nullopt;
    }
    const auto area = [](const DisplayInfo &d) { return d.size.width() * d.size.height(); };
    DisplayInfo best = displays.first();
    for (const DisplayInfo &d : displays) {
        if (area(d) > area(best)) {
            best = d;
        }
    }
    return best;
}

qreal overlapArea(const QRectF &a, const QRectF &b)
{
    // Width and height are clamped on their own: two negative extents must not multiply
    // into a positive area for rectangles that lie diagonal to each other.
    const qreal width = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const qreal height = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    // For 100 x 100 squares at (0,0) and (200,200) both extents are -100; unclamped they would
    // multiply to 10000, clamped they give 0.
    return std::max<qreal>(0, width) * std::max<qreal>(0, height);
}

std::optional<DisplayInfo> displayUnderWindow()
{
    const QList<DisplayInfo> displays = fetchAllDisplays();
    const QRectF bounds = windowBoundsOrThrow();
    // Starting at 0 with a strict comparison means a window that overlaps no display matches none.
    // A window 1000 high from x = 1000 to 3000 shares 920000 with a display ending at 1920 and
    // 1080000 with its right-hand neighbour, which wins.
    qreal bestArea = 0;
    std::optional<DisplayInfo> best;
    for (const DisplayInfo &d : displays) {
        const qreal area = overlapArea(bounds, displayRect(d));
        if (area > bestArea) {
            bestArea = area;
            best = d;
        }
    }
    if (!best) {
        logAtLevel(
            tag + QStringLiteral("⚠️ No matching display found for current window position"),
            2);
    }
    return best;
}

// Failure and disposal both give a zero rectangle, but leave cachedWindowBounds at the last
// successful reading.
QRectF readWindowBounds()
{
    if (managerDisposed) {
        return QRectF();
    }
    const auto result = g_windowService
        ? g_windowService->bounds()
        : PlatformResult<QRectF>::failure(QStringLiteral("no window service"));
    if (!result.ok()) {
        logAtLevel(
            tag + QStringLiteral(" [Coordinates]: ❌ Error getting window bounds: ") + result.error,
            1);
        return QRectF();
    }
    logAtLevel(tag + QStringLiteral("💭 Window bounds: ") + describeRect(*result.value), 5);
    cachedWindowBounds = *result.value;
    return cachedWindowBounds;
}

QRectF currentWindowBounds()
{
    // The read is synchronous here, so the caller already sees its result; the home
    // page builds nothing while this is the zero rectangle.
    readWindowBounds();
    // The cache is returned, not the result of the call, so a failed read still yields the last
    // known bounds.
    return cachedWindowBounds;
}

// cachedWindowBounds is not touched here; it follows at the next successful readWindowBounds().
void setWindowBounds(QRectF bounds)
{
    const auto status = window().setBounds(bounds);
    if (!status.ok()) {
        throw DisplayError(status.error);
    }
    logAtLevel(tag + QStringLiteral("📌 Set Window: ") + describeRect(bounds), 4);
}

// displayRect() takes its size from display.size, so the window ends up covering the display: 1280
// x 1024 at (1920,0) gives exactly that rectangle. The size must not be negative, because
// std::clamp needs its lower limit to be no greater than its upper one.
std::optional<QRectF> placeWindowOnDisplay(DisplayInfo display)
{
    const QRectF r = displayRect(display);
    const qreal w = std::clamp<qreal>(display.size.width(), 0, r.width());
    const qreal h = std::clamp<qreal>(display.size.height(), 0, r.height());
    const qreal x = r.left() + (r.width() - w) / 2;
    const qreal y = r.top() + (r.height() - h) / 2;
    const auto status = g_windowService
        ? g_windowService->setBounds(QRectF(x, y, w, h))
        : PlatformStatus::failure(QStringLiteral("no window service"));
    if (!status.ok()) {
        logAtLevel(QStringLiteral("❌ Failed to move window: ") + status.error, 2);
        return std::nullopt;
    }
    logAtLevel(tag + QStringLiteral("🚚 Move window to ")
            + display.name.value_or(QStringLiteral("null")) + QStringLiteral(" at (")
            + QString::number(qint64(x)) + QStringLiteral(", ") + QString::number(qint64(y)) + u')',
        4);
    return QRectF(x, y, w, h);
}

// With the window at (1920,0), the point (2000,50) becomes (80,50). If the bounds cannot be read,
// the zero rectangle leaves the point unchanged.
QPointF absoluteToRelative(QPointF point)
{
    const QRectF bounds = readWindowBounds();
    const QPointF result(point.x() - bounds.left(), point.y() - bounds.top());
    logAtLevel(tag + QStringLiteral("𖦏: Absolute ") + number(point.x()) + u',' + number(point.y())
            + QStringLiteral(" → Relative ") + number(result.x()) + u',' + number(result.y()),
        5);
    return result;
}

QCoro::Task<bool> toggleFullscreen()
{
    auto settle = delayMs(fullscreenSettleMs);
    co_await settle;
    // Read after the wait, so of two overlapping calls the second turns back what the first has
    // set.
    const bool on = !isFullscreen.value();
    isFullscreen = on;
    if (g_windowService) {
        // A refused call is logged; the state the system asked for stays the one it knows.
        const auto report = [](const PlatformStatus &status) {
            if (!status.ok()) {
                logAtLevel(tag + QStringLiteral("❌ Full screen change failed: ") + status.error, 1);
            }
        };
        report(g_windowService->setTitleBarStyle(on, true));
        report(g_windowService->setFullScreen(on));
        if (!on) {
            report(g_windowService->unmaximize());
            // Makes the watcher read the geometry again after the window has left full screen.
            displayWatcher().handleWindowMoved();
        }
    }
    logAtLevel(tag + QStringLiteral("🗖 Fullscreen mode toggled → ")
            + (on ? QStringLiteral("true") : QStringLiteral("false")),
        5);
    co_return on;
}

// Sets the flag only: requeryDisplays() and readWindowBounds() then return early, while the lists
// keep their last content.
void disposeDisplayManager()
{
    managerDisposed = true;
    logAtLevel(tag + QStringLiteral("🗑️ Disposed."), 5);
}

// Combines the visible position with the full size; a display without a position is placed at the
// origin.
QRectF displayRect(const DisplayInfo &display)
{
    const QPointF topLeft = display.visiblePosition.value_or(QPointF(0, 0));
    return QRectF(topLeft, display.size);
}

QString describeDisplay(const DisplayInfo &display)
{
    QString text = display.name.value_or(QStringLiteral("null"));
    // The output's own name helps to tell which monitor a number means.
    if (!display.connector.isEmpty() && display.connector != text) {
        text += QStringLiteral(" (") + display.connector + u')';
    }
    return text + u' ' + describeRect(displayRect(display));
}

// A display without a visible size counts as area 0 and is never chosen, so the result can be
// empty even for a non-empty list.
std::optional<DisplayInfo> largestDisplay(const QList<DisplayInfo> &displays)
{
    std::optional<DisplayInfo> best;
    qreal bestArea = 0;
    for (const DisplayInfo &d : displays) {
        const QSizeF visible = d.visibleSize.value_or(QSizeF(0, 0));
        const qreal area = visible.width() * visible.height();
        if (area > bestArea) {
            bestArea = area;
            best = d;
        }
    }
    return best;
}

QRectF displaysBoundingRect(const QList<DisplayInfo> &displays)
{
    QRectF bounds;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const QRectF r = displayRect(displays[i]);
        if (i == 0) {
            // The first rectangle seeds the bounds, because an empty QRectF would pull the origin
            // in. Displays of 1920 x 1080 at (1920,0) and 1280 x 1024 at (3840,0) give left 1920,
            // right 5120 and height 1080.
            bounds = r;
            continue;
        }
        bounds.setLeft(std::min(bounds.left(), r.left()));
        bounds.setTop(std::min(bounds.top(), r.top()));
        bounds.setRight(std::max(bounds.right(), r.right()));
        bounds.setBottom(std::max(bounds.bottom(), r.bottom()));
    }
    return bounds;
}

namespace {

// Must stay below the globals it lists: objects in one source file are initialised in order of
// definition, and the copies are taken at this point.
const StartValues startValues { allDisplays, systemPrimary, secondaries, largestSecondary,
    cachedPrimaryDisplay, isFullscreen, managerInitialised, singleDisplay, managerDisposed,
    windowManagerReady, cachedWindowBounds, homeDisposing, g_displayService, g_windowService };

} // namespace

void resetDisplayManagerForTesting()
{
    startValues.restore();
    // The shared start is a function-local static outside startValues, so it needs its own reset
    // before a new start can run.
    startState().reset();
}
