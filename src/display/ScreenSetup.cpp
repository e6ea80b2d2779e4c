/*
 * Brings the application window onto the user's displays at start-up. initScreens keeps the
 * settings, starts the display services and, once a display is known, leaves setupScreens running
 * detached; that works out the rectangle to cover, shows the window and ends in onViewportReady,
 * which completes the caller's signal. The steps share activeScreenSettings, so a rule applied in
 * one is seen by the next. The display services have to be running before the set-up reads the
 * watcher or the display list.
 */
#include "display/ScreenSetup.h"

#include <cmath>

#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/StartValues.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "platform/MonitorPhysicalSize.h"
#include "platform/WindowService.h"
#include "settings/Settings.h"

ScreenSettings activeScreenSettings;
Observable<QRectF> userPrimaryRect;

namespace {

constexpr int viewportSettleMs = 50;
const QSizeF singleScreenMinimumSize(800, 600);

// A refused window call is logged and the set-up goes on, so the screen still opens.
void checkWindowCall(const PlatformStatus &status, const QString &what)
{
    if (!status.ok()) {
        logAtLevel(QStringLiteral("[SCREEN]: ❌ Window ") + what + QStringLiteral(" failed: ")
                + status.error,
            1);
    }
}

void completeViewport(CompletionSignal *signal)
{
    // A null signal is accepted and one already completed is left alone, so repeated calls do no
    // harm.
    if (signal && !signal->isCompleted()) {
        signal->complete();
        logAtLevel(QStringLiteral("[SCREEN]: 🟢 Viewport window is ready."), 5);
    }
}

QString trueFalse(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QCoro::Task<bool> initScreens(ScreenSettings settings, CompletionSignal *viewportReadySignal)
{
    activeScreenSettings = settings;
    // A negative number selects display 0: -1 becomes 0, while 2 stays 2.
    activeScreenSettings.primaryDisplayNumber = std::max(0, settings.primaryDisplayNumber);
    QList<DisplayInfo> displays;
    std::optional<DisplayInfo> primary;
    try {
        auto services = startDisplayServices();
        co_await services;
        displays = fetchAllDisplays();
        primary = fetchPrimaryDisplay();
    } catch (const DisplayError &error) {
        logAtLevel(QStringLiteral("[SCREEN]: ❌ Display services failed: ") + error.message(), 1);
    }
    // A DisplayError above may strike after the display list was read but before the primary
    // display was, so both are tested. The signal is not completed on this path; the caller goes
    // by the result.
    if (displays.isEmpty() || !primary) {
        logAtLevel(QStringLiteral("[SCREEN]: ❌ No displays detected."), 1);
        co_return false;
    }
    // True means only that the set-up has begun. The detached task keeps using the signal pointer,
    // so the signal has to outlive this coroutine.
    startDetached(setupScreens(viewportReadySignal), QStringLiteral("[SCREEN] set-up"));
    co_return true;
}

QCoro::Task<> startDisplayServices()
{
    auto manager = startDisplayManager();
    co_await manager;
    // Without a window only the close guard is skipped; the watcher is still awaited.
    if (WindowService *window = windowService()) {
        checkWindowCall(window->setPreventClose(true), QStringLiteral("prevent close"));
    }
    auto watcher = watcherReady();
    co_await watcher;
}

QCoro::Task<> setupScreens(CompletionSignal *viewportReadySignal)
{
    WindowService *window = windowService();
    // A reference, so the changes to s below land in activeScreenSettings, where onViewportReady
    // reads them.
    ScreenSettings &s = activeScreenSettings;
    for (const DisplayInfo &d : allDisplays) {
        logAtLevel(QStringLiteral("[DISPLAYINFO]: 🖥️ Display (") + describeDisplay(d)
                + QStringLiteral(")."),
            2);
    }
    logAtLevel(
        QStringLiteral("[DISPLAYINFO]: ℹ️ Display physical dimensions (NB: Order may not "
                       "match the above)."),
        5);
    for (int i = 0; i < allDisplays.size(); ++i) {
        const MonitorPhysicalSize m = readMonitorPhysicalSize(i);
        logAtLevel(QStringLiteral("[DISPLAYINFO]: ⚙️ [EDID]: Display") + QString::number(i + 1)
                + QStringLiteral(" Width: ↔️ ") + QString::number(m.widthMm)
                + QStringLiteral("mm, Height: ↕️ ") + QString::number(m.heightMm)
                + QStringLiteral("mm (Diagonal: ↘️ ")
                + QString::number(monitorDiagonalInches(m.widthMm, m.heightMm))
                + QStringLiteral(" inches)"),
            5);
    }
    // This has to come before the watcher is given singleScreenMode below, or it would be told the
    // user's setting instead of the forced one.
    if (allDisplays.size() == 1) {
        logAtLevel(
            QStringLiteral(
                "[SCREEN]: ℹ️ Only one display found. Disabling multi-screen functionality."),
            2);
        s.singleScreenMode = true;
        singleScreenActive = true; // later code reads the global, not this copy
    }
    // The canvas is only logged here, so a failed display query does not stop the set-up.
    try {
        logAtLevel(QStringLiteral("[SCREEN]: 🖥️ Virtual canvas initialized: ")
                + describeRect(virtualCanvasRect()),
            5);
    } catch (const DisplayError &error) {
        logAtLevel(QStringLiteral("[SCREEN]: ❌ Virtual canvas unknown: ") + error.message(), 2);
    }
    logAtLevel(QStringLiteral("[SCREEN]: 1⃣ Setting up Primary display."), 5);
    DisplayWatcher &watcher = displayWatcher();
    // The mode and the chosen display are handed over before the wait, and the rectangles are read
    // only after it.
    watcher.setMultiScreenOverride(s.singleScreenMode);
    setPreferredPrimaryDisplay(s.primaryDisplayNumber);
    auto displayConfig = waitForValidDisplayConfig();
    co_await displayConfig;

    DisplayWatcher &w = displayWatcher();
    std::optional<QRectF> viewport = userViewportRect();
    if (!viewport) {
        // The chosen display went away meanwhile: cover the first display there is.
        logAtLevel(
            QStringLiteral("[SCREEN]: ❌ The primary display vanished; using the first display."),
            1);
        // With no display left at all this is an empty rectangle, and the set-up still runs on to
        // its end.
        viewport = allDisplays.isEmpty() ? QRectF() : displayRect(allDisplays.first());
    }
    QRectF secondaryRect;
    // These are the values for one screen; the multi-screen branch replaces them.
    QSizeF minimumSize = singleScreenMinimumSize;
    bool titleBarHidden = false;
    bool windowButtonsVisible = true;
    if (w.isMultiScreenActive()) {
        logAtLevel(QStringLiteral("[SCREEN]: 2⃣ Setting up Secondary display."), 5);
        secondaryRect = w.secondaryDisplayRect().value_or(QRectF());
        // The minimum is the whole viewport, so the window cannot be shrunk below the span of both
        // displays: two of 1920x1080 side by side give 3840x1080.
        minimumSize = userViewportRect().value_or(*viewport).size();
        // The setting exists twice, in the copy and in the global, and both must change together.
        // The copy feeds isFullscreen and the window options below.
        s.startFullscreen = false;
        startFullscreen = false;
        titleBarHidden = true;
        windowButtonsVisible = false;
    }
    isFullscreen = s.startFullscreen;
    // Unlike the viewport, this covers the primary display alone, also in multi-screen mode.
    userPrimaryRect = w.primaryDisplayRect().value_or(*viewport);

    logAtLevel(QStringLiteral("[SCREEN]: 📐 User Viewport: \t") + describeRect(*viewport), 5);
    logAtLevel(
        QStringLiteral("[SCREEN]: 📐 User Primary:  \t") + describeRect(userPrimaryRect.value()), 5);
    logAtLevel(QStringLiteral("[SCREEN]: 📐 User Secondary:\t") + describeRect(secondaryRect), 5);
    logAtLevel(QStringLiteral("[SCREEN]: 📐 Full screen mode:\t") + trueFalse(s.startFullscreen), 5);
    logAtLevel(QStringLiteral("[SCREEN]: 🏗️ Setting up Viewport window..."), 5);

    WindowOptions options;
    options.size = viewport->size();
    options.centred = false;
    options.minimumSize = minimumSize;
    options.fullScreen = s.startFullscreen;
    options.hiddenFromTaskbar = false;
    options.title = productTitle + QStringLiteral(" V") + appVersion + versionSuffix;
    options.titleBarHidden = titleBarHidden;
    options.windowButtonsVisible = windowButtonsVisible;

    // The signal is completed even without a window, so that whoever waits for it can go on.
    if (!window) {
        logAtLevel(QStringLiteral("[SCREEN]: ❌ No application window to set up."), 1);
        completeViewport(viewportReadySignal);
        co_return;
    }
    checkWindowCall(window->setTitle(windowTitleText()), QStringLiteral("title"));
    try {
        // No position is put in the options, so it comes from this call, made before the window is
        // shown. If it fails, the window is shown all the same.
        setWindowBounds(*viewport);
    } catch (const DisplayError &error) {
        logAtLevel(QStringLiteral("[SCREEN]: ❌ Window bounds failed: ") + error.message(), 1);
    }
    auto showing = window->showWhenReady(options);
    const PlatformStatus shown = co_await showing;
    checkWindowCall(shown, QStringLiteral("show"));
    auto ready = onViewportReady(viewportReadySignal);
    co_await ready;
}

// Finishes the window once it is shown: maximize and focus first, then wait for a valid display
// configuration and a further 50 ms, and only then complete the signal, so that waiters start
// after these steps.
QCoro::Task<> onViewportReady(CompletionSignal *viewportReadySignal)
{
    if (WindowService *window = windowService()) {
        // A full-screen window needs no maximizing, and one that spans two displays would lose the
        // bounds it was given.
        if (!activeScreenSettings.startFullscreen && !displayWatcher().isMultiScreenActive()) {
            checkWindowCall(window->maximize(), QStringLiteral("maximize"));
        }
        checkWindowCall(window->focus(), QStringLiteral("focus"));
    }
    auto displayConfig = waitForValidDisplayConfig();
    co_await displayConfig;
    auto settle = delayMs(viewportSettleMs);
    co_await settle;
    displayWatcher().logDisplaySnapshot();
    completeViewport(viewportReadySignal);
}

std::optional<QRectF> userViewportRect()
{
    if (!displayWatcherExists()) {
        return std::nullopt;
    }
    const DisplayWatcher &w = displayWatcher();
    const auto &primary = w.userPrimaryDisplay.value();
    if (!primary) {
        return std::nullopt;
    }
    const auto &secondary = w.secondaryDisplay.value();
    // Both tests are needed: a secondary display may be known while multi-screen mode is off, and
    // then the primary display alone counts.
    if (secondary && w.isMultiScreenActive()) {
        return displaysBoundingRect({ *primary, *secondary });
    }
    return displayRect(*primary);
}

// Queries the displays afresh rather than using allDisplays, so callers have to expect a
// DisplayError.
QRectF virtualCanvasRect() { return displaysBoundingRect(fetchAllDisplays()); }

double monitorDiagonalInches(int widthMm, int heightMm)
{
    // Millimetres become inches at 25.4 to the inch, and the diagonal is rounded to two decimals
    // by way of text: 527 x 296 mm gives about 23.797, returned as 23.8. A size of 0 x 0 gives 0.
    const double w = widthMm / 25.4;
    const double h = heightMm / 25.4;
    return QString::number(std::sqrt(w * w + h * h), 'f', 2).toDouble();
}

namespace {

// Has to stay below the two variables: objects in one source file are initialised in the order of
// their definition, so both hold their start values by now.
const StartValues startValues { activeScreenSettings, userPrimaryRect };

} // namespace

void resetScreenSetupForTesting() { startValues.restore(); }
