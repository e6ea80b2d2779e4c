#include "savers/HomeScreenSaver.h"

#include "core/Log.h"
#include "models/ScreenGlobals.h"
#include "playback/DisplayWriters.h"
#include "savers/ScreenSaverHost.h"
#include "settings/SaverSettings.h"

HomeScreenSaver::HomeScreenSaver(HomePage &page, std::function<void()> onActivate,
    std::function<void()> onReset, SaverTimers *timers)
    : m_page(&page)
    , m_onActivate(std::move(onActivate))
{
    ScreenSaverTimer::Callbacks callbacks;
    callbacks.onActivate = [this] { showScreenSaverOverlay(); };
    callbacks.onReset = std::move(onReset);
    callbacks.onAutoCancel = [this] {
        if (m_page && m_page->isOnScreen()) {
            endRun(HostAfterRun::waitsForInput);
        }
    };
    m_timer = std::make_unique<ScreenSaverTimer>(
        screenSaverIdleSeconds, screenSaverCancelTimeout, std::move(callbacks), timers);
}

HomeScreenSaver::~HomeScreenSaver()
{
    // The host's stop callback reaches this object: the host goes first.
    delete m_host.data();
}

void HomeScreenSaver::attach() { m_timer->attach(); }

void HomeScreenSaver::dispose() { m_timer->dispose(); }

void HomeScreenSaver::reportActivity(const QString &activity)
{
    // Input the host never saw while its run is open (on the second monitor, on a
    // notification over the saver, anywhere once the auto-cancel gave the screen back)
    // ends the run through the host, as input on the saver does.
    if (m_host) {
        m_host->dismissScreenSaver();
        return;
    }
    m_timer->reportUserActivity(activity);
}

void HomeScreenSaver::showScreenSaverOverlay()
{
    if (!m_page) {
        return;
    }
    if (m_onActivate) {
        m_onActivate();
    }
    buildScreenSaverOverlay();
}

void HomeScreenSaver::buildScreenSaverOverlay()
{
    if (!m_page || (m_host && !m_host->saverReleased())) {
        return; // a run is under way: its host keeps its saver
    }
    if (m_host) {
        // Saving was allowed again before any input ended the cancelled run.
        m_host->deleteLater();
    }
    QWidget *overlay = m_page->saverOverlay();
    m_host = new ScreenSaverHost([this] { stopScreenSaver(); }, overlay);
    m_host->show();
    m_host->raise();
}

void HomeScreenSaver::stopScreenSaver()
{
    if (!m_page || !m_page->isOnScreen()) {
        return;
    }
    logAtLevel(QStringLiteral("[HOME]: 🏠🌙🛑 SCREENSAVETIMER: Stop Screensaver."), 2);
    endRun(HostAfterRun::goes);
    m_timer->deactivateScreenSaver();
}

void HomeScreenSaver::endRun(HostAfterRun host)
{
    screenSaverReady = false;
    if (m_host) {
        m_host->hide();
        if (host == HostAfterRun::waitsForInput) {
            m_host->releaseSaver();
        } else {
            // Removed on the next turn: the host may be inside its own input handler.
            m_host->deleteLater();
            m_host = nullptr;
        }
    }
    m_page->hideSaverOverlay();
    updateQueueDisplay();
    showNowPlaying();
    m_page->update();
    if (!screenSaverDialogActive.value()) {
        m_page->setFocus(Qt::OtherFocusReason);
    }
}

void installHomeScreenSaver()
{
    homeHooks().createIdleTimer
        = [](HomePage &page, std::function<void()> onActivate,
              std::function<void()> onReset) -> std::unique_ptr<HomeIdleTimer> {
        return std::make_unique<HomeScreenSaver>(page, std::move(onActivate), std::move(onReset));
    };
}

void uninstallHomeScreenSaver() { homeHooks().createIdleTimer = {}; }
