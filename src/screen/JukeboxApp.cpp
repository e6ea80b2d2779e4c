#include "screen/JukeboxApp.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QStackedWidget>

#include "core/ProductInfo.h"
#include "models/ShutdownRequests.h"
#include "screen/ButtonAction.h"
#include "screen/HomePage.h"
#include "screen/LoadingScreen.h"
#include "screen/OptionsMenu.h"

namespace {
JukeboxApp *mainWindow = nullptr;
} // namespace

JukeboxApp *jukeboxApp() { return mainWindow; }

JukeboxApp::JukeboxApp(QWidget *parent)
    : QMainWindow(parent)
{
    mainWindow = this;
    setWindowTitle(productShortName);
    setMinimumSize(640, 480);
    resize(1280, 800);
    m_pages = new QStackedWidget(this);
    setCentralWidget(m_pages);
    m_loading = new LoadingScreen(m_pages);
    m_pages->addWidget(m_loading);
    connect(m_loading, &LoadingScreen::finished, this, &JukeboxApp::showHomePage);
    m_loading->start();
}

JukeboxApp::~JukeboxApp()
{
    // Tasks still running after the window is gone (a screenshot, a notice) must find no
    // window rather than a destroyed one.
    if (mainWindow == this) {
        mainWindow = nullptr;
    }
}

void JukeboxApp::showHomePage()
{
    if (m_home) {
        return;
    }
    m_home = new HomePage(m_pages);
    m_pages->addWidget(m_home);
    m_pages->setCurrentWidget(m_home);
    if (m_loading) {
        m_pages->removeWidget(m_loading);
        m_loading->deleteLater();
    }
    m_home->setFocus();
    m_home->start();
}

QWidget *JukeboxApp::currentPage() const { return m_pages->currentWidget(); }

void JukeboxApp::closeEvent(QCloseEvent *event)
{
    // The window stays until the orderly shutdown has run its clean-ups.
    event->ignore();
    requestAppShutdown(ShutdownRequest::windowClose);
}

void JukeboxApp::keyPressEvent(QKeyEvent *event)
{
    // Until the key bindings are wired to the screen, Escape opens the exit confirmation.
    if (event->key() == Qt::Key_Escape) {
        showExitConfirmation(this);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

HomePage *JukeboxApp::homePage() const { return m_home; }
