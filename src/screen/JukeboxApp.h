#pragma once

#include <QMainWindow>
#include <QPointer>

#include "screen/FadeSlideRoute.h"
#include "screen/LoadingScreen.h"

class HomePage;
class NotificationOverlay;
class QStackedWidget;

// The root window of the jukebox. Its navigator (the central stack of pages) starts with
// the loading screen, which gives way to the home page through a fade-and-slide
// transition; there is no way back. The notification layer lies over every page.
// Closing the window does not close it at once: the close event runs the orderly
// shutdown, which hides the window first.
class JukeboxApp : public QMainWindow
{
    Q_OBJECT
public:
    explicit JukeboxApp(QWidget *parent = nullptr);
    ~JukeboxApp() override;

    // Replaces the loading screen by the home page (once; later calls do nothing).
    void showHomePage();
    HomePage *homePage() const;
    LoadingScreen *loadingScreen() const { return m_loading; }
    FadeSlideRoute *homeRoute() const { return m_route; }
    QWidget *currentPage() const;
    QStackedWidget *navigator() const { return m_pages; }
    NotificationOverlay *notificationOverlay() const { return m_notifications; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStackedWidget *m_pages = nullptr;
    QPointer<LoadingScreen> m_loading;
    QPointer<HomePage> m_home;
    QPointer<FadeSlideRoute> m_route;
    NotificationOverlay *m_notifications = nullptr;
};

// The one main window, or null before main created it (and in tests without one).
JukeboxApp *jukeboxApp();
