#pragma once

#include <QWidget>

#include <memory>

#include "screen/AsyncCleanupState.h"

class CardDeck;
class ScreenAreaTracker;

// The jukebox screen. For now it shows the line displays; the skin layout builds on it.
class HomePage : public QWidget, public AsyncCleanupState
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    void start();
    ScreenAreaTracker *screenAreas() const { return m_areas.get(); }
    CardDeck *cardDeck() const { return m_cardDeck; }
    QCoro::Task<> asyncCleanup() override;
    QString typeName() const override { return QStringLiteral("HomePage"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> runHomeStartup();

    std::vector<std::pair<int, int>> m_lineListeners;  // display, listener id
    std::unique_ptr<ScreenAreaTracker> m_areas;
    // The title strips; the deck covers the page from its origin, the skin's canvas.
    CardDeck *m_cardDeck = nullptr;
    int m_windowListener = 0;
    bool m_mounted = false;
};
