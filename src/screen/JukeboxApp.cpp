#include "screen/JukeboxApp.h"

#include <QCloseEvent>
#include <QLocale>
#include <QStackedWidget>

#include "core/ProductInfo.h"
#include "models/ShutdownRequests.h"
#include "screen/FadeSlideRoute.h"
#include "screen/HomePage.h"
#include "screen/LoadingScreen.h"
#include "screen/NotificationOverlay.h"

namespace {
JukeboxApp *mainWindow = nullptr;
} // namespace

JukeboxApp *jukeboxApp() { return mainWindow; }

JukeboxApp::JukeboxApp(QWidget *parent)
    : QMainWindow(parent)
{
    mainWindow = this;
    setWindowTitle(productShortName);
    // The screen speaks US English only.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setMinimumSize(640, 480);
    resize(1280, 800);
    m_pages = new QStackedWidget(this);
    setCentralWidget(m_pages);
    m_loading = new LoadingScreen(m_pages);
    m_pages->addWidget(m_loading);
    connect(m_loading, &LoadingScreen::homeRequested, this, &JukeboxApp::showHomePage);
    m_notifications = new NotificationOverlay(this);
    m_loading->start();
}

JukeboxApp::~JukeboxApp()
{
    // Tasks still running after the window is gone (a screenshot, a notice) must find no
    // window rather than a destroyed one.
    if (mainWindow == this) {
        mainWindow = nullptr;
    }
    // The notifications go first: the queue must not present on a half-destroyed window.
    delete m_notifications;
    m_notifications = nullptr;
}

void JukeboxApp::showHomePage()
{
    if (m_home) {
        return;
    }
    // The loading screen shows beneath the entering page until the transition ends.
    QPixmap replaced;
    if (m_loading && m_loading->isVisible()) {
        replaced = m_loading->grab();
    }
    m_home = new HomePage();
    m_route = new FadeSlideRoute(m_home, replaced, m_pages);
    m_pages->addWidget(m_route);
    m_pages->setCurrentWidget(m_route);
    if (m_loading) {
        m_pages->removeWidget(m_loading);
        m_loading->deleteLater();
    }
    m_route->start();
    m_home->start();
}

QWidget *JukeboxApp::currentPage() const { return m_pages->currentWidget(); }

HomePage *JukeboxApp::homePage() const { return m_home; }

void JukeboxApp::closeEvent(QCloseEvent *event)
{
    // The window stays until the orderly shutdown has run its clean-ups.
    event->ignore();
    requestAppShutdown(ShutdownRequest::windowClose);
}
