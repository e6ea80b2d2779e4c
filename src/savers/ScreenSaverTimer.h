#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "core/Subscription.h"
#include "savers/SaverTimers.h"

// The home page's idle timer: it counts the time since the last user activity and, once the
// idle time has passed, marks a saver run active (screenSaverActive) and asks the home page
// to show the saver overlay. An optional cancel time ends a run on its own. It obeys the
// saver gate: screen saving is configured (screenSaverEnabled) and allowed now
// (screenSaverAllowed); an evaluation while a modal dialog is open (screenSaverDialogActive)
// stops the countdown as well. Every operation tests the flags when it runs.
class ScreenSaverTimer
{
public:
    struct Callbacks
    {
        std::function<void()> onActivate; // show the saver overlay
        std::function<void()> onReset; // the countdown starts again from zero
        // After the auto-cancel has cleared the run: the saver stops showing and the
        // jukebox screen comes back, while the run stays open until its host is dismissed.
        std::function<void()> onAutoCancel;
    };

    // The idle and cancel times are copied here; later changes of the settings do not
    // reach this timer. With no timers given it runs on the event loop.
    ScreenSaverTimer(
        int idleSeconds, int cancelSeconds, Callbacks callbacks, SaverTimers *timers = nullptr);
    ~ScreenSaverTimer();
    ScreenSaverTimer(const ScreenSaverTimer &) = delete;
    ScreenSaverTimer &operator=(const ScreenSaverTimer &) = delete;

    // Listens to screenSaverEnabled and screenSaverAllowed and evaluates once.
    void attach();
    // Stops every countdown and stops listening.
    void dispose();

    void evaluateScreenSaverState();
    void resetScreenSaverTimer();
    void stopScreenSaverTimer();
    // Ends the active run (the user dismissed the saver or was active meanwhile) and starts
    // the countdown again when the gate is open.
    void deactivateScreenSaver();
    // One input event of the kind named; nothing at all while the gate is closed.
    void reportUserActivity(const QString &kind);

    int idleSeconds() const { return m_idleSeconds; }
    int cancelSeconds() const { return m_cancelSeconds; }
    bool idleTimerRunning() const;
    bool cancelTimerRunning() const;

private:
    void onScreenSaverSettingsChanged();
    void startScreenSaverTimer();
    void onScreenSaverTimerElapsed();
    void startAutoCancelTimer();
    void onAutoCancelElapsed();
    void cancelIdleTimer();
    void cancelAutoCancelTimer();

    const int m_idleSeconds;
    const int m_cancelSeconds;
    Callbacks m_callbacks;
    std::unique_ptr<SaverTimers> m_ownTimers;
    SaverTimers &m_timers;
    SaverTimers::TimerId m_idleTimer = 0;
    SaverTimers::TimerId m_cancelTimer = 0;
    Subscriptions m_settingsListeners;
};

// Whether screen saving may start now: enabled and allowed.
bool screenSaverGateOpen();
