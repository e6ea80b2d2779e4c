#pragma once

#include <QFont>
#include <QPixmap>
#include <QSizeF>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/Subscription.h"

// Where the loading screen's three lines stand in an area: the font size they share (a
// tenth of the shorter side) and the top of each line. The column starts a fifth of the
// height down, with gaps of h/25 and h/35 between the lines.
struct LoadingLayout
{
    double fontSize = 0.0;
    double titleTop = 0.0;
    double versionTop = 0.0;
    double loadingTop = 0.0;
};
LoadingLayout loadingLayout(QSizeF area);
QFont loadingTitleFont(double size);
QFont loadingVersionFont(double size);
QFont loadingLineFont(double size);

// How long the loading screen waits for the skin step before it opens the home page
// anyway (10 s; tests shorten it).
extern int loadingFallbackMs;

// The first page of the window, drawn before any skin exists: the splash picture with
// the product's title, version and "LOADING". It asks for the home page once, when the
// start-up reaches its skin step and the window is ready, or after the fallback time
// while the skin step has not begun.
class LoadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);
    ~LoadingScreen() override;

    void start();
    bool navigated() const { return m_navigated; }

Q_SIGNALS:
    // Emitted once: the navigator replaces the loading screen by the home page.
    void homeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onReadyToLoadSkin(bool ready);
    QCoro::Task<> openAfterViewport();
    void openHomePage();
    void stopListening();
    QSizeF areaSize() const;
    void renderCache();

    Subscription m_listener;
    Subscription m_areaListener;
    bool m_navigated = false;
    bool m_splashPrecached = false;
    QImage m_splash;
    QPixmap m_cache;
};
