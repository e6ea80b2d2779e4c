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
    callbacks.onRunCleared = [this] {
        if (m_page && m_page->isOnScreen()) {
            endRun();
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
    if (m_host || !m_page) {
        return; // a run is under way: its host keeps its saver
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
    endRun();
    m_timer->deactivateScreenSaver();
}

void HomeScreenSaver::endRun()
{
    screenSaverReady = false;
    if (m_host) {
        // Removed on the next turn: the host may be inside its own input handler.
        m_host->hide();
        m_host->deleteLater();
        m_host = nullptr;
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
