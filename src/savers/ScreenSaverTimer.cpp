/*
 * Counts down idle time, marks the saver active when it runs out, and can end that run after a
 * second countdown. Control circles through evaluation, reset, start and elapse; user activity
 * during a run deactivates it and begins the circle again. The enabled, allowed and active flags
 * are shared globals, so other code can change them between steps and the gate is checked again at
 * each one. Calling attach makes changes of the enabled and allowed flags restart or stop the
 * countdown.
 */
#include "savers/ScreenSaverTimer.h"

#include <algorithm>
#include <climits>

#include "core/Log.h"
#include "settings/SaverSettings.h"

namespace {

const QString timerTag = QStringLiteral("[Screensaver]: 🌙");

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The dialog flag counts only when the state is evaluated; attach registers no listener for it.
bool clearToRun() { return screenSaverGateOpen() && !screenSaverDialogActive.value(); }

} // namespace

bool screenSaverGateOpen() { return screenSaverEnabled.value() && screenSaverAllowed.value(); }

// Without supplied timers the object makes and owns its own; supplied ones must outlive it, since
// the destructor may still stop countdowns through them.
ScreenSaverTimer::ScreenSaverTimer(
    int idleSeconds, int cancelSeconds, Callbacks callbacks, SaverTimers *timers)
    : m_idleSeconds(idleSeconds)
    , m_cancelSeconds(cancelSeconds)
    , m_callbacks(std::move(callbacks))
    , m_ownTimers(timers ? nullptr : std::make_unique<QtSaverTimers>())
    , m_timers(timers ? *timers : *m_ownTimers)
{
}

ScreenSaverTimer::~ScreenSaverTimer()
{
    // Nothing may call back into a timer that has gone.
    m_settingsListeners.clear();
    cancelIdleTimer();
    cancelAutoCancelTimer();
}

bool ScreenSaverTimer::idleTimerRunning() const
{
    // Zero means no countdown is held, so it is never passed on as a handle.
    return m_idleTimer != 0 && m_timers.isRunning(m_idleTimer);
}

bool ScreenSaverTimer::cancelTimerRunning() const
{
    return m_cancelTimer != 0 && m_timers.isRunning(m_cancelTimer);
}

void ScreenSaverTimer::attach()
{
    // A repeated call adds no second pair of listeners but still evaluates the state, which
    // restarts the idle countdown if no run is active.
    if (m_settingsListeners.empty()) {
        m_settingsListeners.follow(screenSaverEnabled, [this] { onScreenSaverSettingsChanged(); });
        m_settingsListeners.follow(screenSaverAllowed, [this] { onScreenSaverSettingsChanged(); });
    }
    evaluateScreenSaverState();
}

void ScreenSaverTimer::onScreenSaverSettingsChanged()
{
    logAtLevel(timerTag + QStringLiteral("⚙️ Settings changed: allowed=")
            + flagText(screenSaverAllowed.value()) + QStringLiteral(", enabled=")
            + flagText(screenSaverEnabled.value()) + QStringLiteral(", isDialogActive=")
            + flagText(screenSaverDialogActive.value()),
        4);
    evaluateScreenSaverState();
}

void ScreenSaverTimer::evaluateScreenSaverState()
{
    if (!screenSaverEnabled.value()) {
        logAtLevel(timerTag + QStringLiteral(" Globally disabled — stopping timer."), 4);
        stopScreenSaverTimer();
        return;
    }
    if (!clearToRun()) {
        logAtLevel(timerTag + QStringLiteral(" Blocked by internal setting — stopping timer."), 4);
        stopScreenSaverTimer();
        return;
    }
    // A run in progress is left alone, so a settings change that keeps the gate open does not cut
    // it short.
    if (!screenSaverActive.value()) {
        logAtLevel(timerTag + QStringLiteral(" Enabled and allowed — restarting timer."), 6);
        resetScreenSaverTimer();
    }
}

void ScreenSaverTimer::stopScreenSaverTimer()
{
    cancelIdleTimer();
    cancelAutoCancelTimer();
    screenSaverActive = false;
    logAtLevel(timerTag + QStringLiteral("🛑 Stopped."), 2);
}

void ScreenSaverTimer::resetScreenSaverTimer()
{
    if (!screenSaverGateOpen()) {
        logAtLevel(
            timerTag + QStringLiteral(" Timer reset ignored — screensaver disabled or blocked."),
            4);
        return;
    }
    // Runs before the new countdown exists; the start checks the gate again, so a callback that
    // closes it leaves nothing counting.
    if (m_callbacks.onReset) {
        m_callbacks.onReset();
    }
    startScreenSaverTimer();
}

void ScreenSaverTimer::startScreenSaverTimer()
{
    if (!screenSaverGateOpen()) {
        logAtLevel(timerTag + QStringLiteral(" Start blocked — disabled or disallowed."), 4);
        return;
    }
    // Only one idle countdown exists at a time: with 300 seconds set, a restart after 299 puts
    // activation 599 seconds after the first start.
    cancelIdleTimer();
    // The largest idle time the settings allow still fits a timer's milliseconds.
    const int delayMs
        = static_cast<int>(std::min<long long>(qMax(0, m_idleSeconds) * 1000LL, INT_MAX));
    m_idleTimer = m_timers.once(delayMs, [this] {
        // Cleared first, because this handle has fired and must not be stopped later as if it were
        // still counting.
        m_idleTimer = 0;
        onScreenSaverTimerElapsed();
    });
}

void ScreenSaverTimer::onScreenSaverTimerElapsed()
{
    if (!screenSaverGateOpen()) {
        logAtLevel(timerTag + QStringLiteral(" Activation blocked at trigger time"), 4);
        return;
    }
    // Set before the callback, which therefore already sees the run as active.
    screenSaverActive = true;
    logAtLevel(timerTag + QStringLiteral("⏱️ Timer elapsed, activating."), 2);
    if (m_callbacks.onActivate) {
        m_callbacks.onActivate();
    }
    startAutoCancelTimer();
}

void ScreenSaverTimer::startAutoCancelTimer()
{
    cancelAutoCancelTimer();
    // Zero or a negative value means no limit, whereas a negative idle time counts as zero and
    // elapses at once.
    if (m_cancelSeconds <= 0) {
        logAtLevel(timerTag
                + QStringLiteral(
                    " No auto-cancel timer defined - Screensaver will run until user interrupts."),
            4);
        return;
    }
    logAtLevel(timerTag + QStringLiteral(" Starting auto-cancel timer for ")
            + QString::number(m_cancelSeconds) + QStringLiteral(" seconds."),
        4);
    const int delayMs = static_cast<int>(std::min<long long>(m_cancelSeconds * 1000LL, INT_MAX));
    m_cancelTimer = m_timers.once(delayMs, [this] {
        m_cancelTimer = 0;
        onAutoCancelElapsed();
    });
}

void ScreenSaverTimer::onAutoCancelElapsed()
{
    logAtLevel(timerTag + QStringLiteral(" Auto-cancel timer elapsed, deactivating."), 4);
    // The listener evaluates at once: the countdown stops before the run is cleared.
    screenSaverAllowed = false;
    screenSaverActive = false;
    if (m_callbacks.onAutoCancel) {
        m_callbacks.onAutoCancel();
    }
}

void ScreenSaverTimer::deactivateScreenSaver()
{
    screenSaverActive = false;
    logAtLevel(timerTag + QStringLiteral("🔶 Deactivated."), 2);
    // A leftover countdown would otherwise elapse after the run and clear the allowed flag.
    cancelAutoCancelTimer();
    if (screenSaverGateOpen()) {
        resetScreenSaverTimer();
    } else {
        logAtLevel(timerTag + QStringLiteral("🚫 Deactivation complete — no restart (blocked)."), 4);
    }
}

// The kind of activity appears only in the log and does not affect the outcome.
void ScreenSaverTimer::reportUserActivity(const QString &kind)
{
    if (!screenSaverGateOpen()) {
        return;
    }
    if (screenSaverActive.value()) {
        logAtLevel(timerTag + QStringLiteral(" User activity during active state (") + kind
                + QStringLiteral("), deactivating."),
            2);
        deactivateScreenSaver();
        return;
    }
    resetScreenSaverTimer();
}

void ScreenSaverTimer::dispose()
{
    // Unlike the destructor, this also clears the active flag.
    stopScreenSaverTimer();
    m_settingsListeners.clear();
    logAtLevel(timerTag + QStringLiteral("🗑️ Manager disposed."), 5);
}

void ScreenSaverTimer::cancelIdleTimer()
{
    if (m_idleTimer != 0) {
        m_timers.stop(m_idleTimer);
        m_idleTimer = 0;
    }
}

void ScreenSaverTimer::cancelAutoCancelTimer()
{
    if (m_cancelTimer != 0) {
        m_timers.stop(m_cancelTimer);
        m_cancelTimer = 0;
    }
}
