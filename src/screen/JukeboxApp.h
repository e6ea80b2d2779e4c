#pragma once

#include <QMainWindow>
#include <QPointer>

class QStackedWidget;
class HomePage;
class LoadingScreen;

// The root window of the jukebox. Its first page is the loading screen, which replaces
// itself by the home page. Closing the window does not close it at once: the close event
// runs the orderly shutdown, which hides the window first.
class JukeboxApp : public QMainWindow
{
    Q_OBJECT
public:
    explicit JukeboxApp(QWidget *parent = nullptr);
    ~JukeboxApp() override;

    void showHomePage();
    HomePage *homePage() const;
    QWidget *currentPage() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStackedWidget *m_pages = nullptr;
    QPointer<LoadingScreen> m_loading;
    QPointer<HomePage> m_home;
};

// The one main window, or null before main created it (and in tests without one).
JukeboxApp *jukeboxApp();
