#pragma once

#include <functional>
#include <memory>

#include <QPointer>

#include "savers/ScreenSaverHost.h"
#include "savers/ScreenSaverTimer.h"
#include "screen/HomePage.h"

// The screen saver of one home page: its idle timer and the content of its saver overlay.
// When the idle time has passed the overlay shows a new saver host; the host's dismissal
// hides the overlay again (stopScreenSaver) and the countdown starts anew.
class HomeScreenSaver : public HomeIdleTimer
{
public:
    // The idle and cancel times are taken from the settings now. With no timers given the
    // idle timer runs on the event loop.
    HomeScreenSaver(HomePage &page, std::function<void()> onActivate, std::function<void()> onReset,
        SaverTimers *timers = nullptr);
    ~HomeScreenSaver() override;

    void attach() override;
    void dispose() override;
    void reportActivity(const QString &activity) override;

    // Ends the run the host was dismissed in: the overlay goes, the displays are brought up
    // to date and the idle countdown starts again. Nothing when the page is off screen.
    void stopScreenSaver();

    ScreenSaverTimer &timer() { return *m_timer; }
    ScreenSaverHost *host() const { return m_host; }

private:
    enum class HostAfterRun {
        goes,
        // Without its saver, hidden with the overlay, until input ends the run through it.
        waitsForInput,
    };
    void showScreenSaverOverlay();
    void buildScreenSaverOverlay();
    // The jukebox screen comes back: the overlay hides and the displays are brought up to
    // date.
    void endRun(HostAfterRun host);

    QPointer<HomePage> m_page;
    std::function<void()> m_onActivate;
    std::unique_ptr<ScreenSaverTimer> m_timer;
    QPointer<ScreenSaverHost> m_host;
};

// Gives every home page its screen saver (through the home page's idle-timer hook).
void installHomeScreenSaver();
void uninstallHomeScreenSaver();
