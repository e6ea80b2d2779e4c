#pragma once

#include <QWidget>

#include <memory>

#include "screen/AsyncCleanupState.h"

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
    QCoro::Task<> asyncCleanup() override;
    QString typeName() const override { return QStringLiteral("HomePage"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> runHomeStartup();

    std::vector<std::pair<int, int>> m_lineListeners;  // display, listener id
    std::unique_ptr<ScreenAreaTracker> m_areas;
    int m_windowListener = 0;
    bool m_mounted = false;
};
