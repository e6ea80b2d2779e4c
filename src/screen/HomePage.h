#pragma once

#include <QWidget>

#include "screen/AsyncCleanupState.h"

// Set when the home page starts its clean-up; from then on screen parts build nothing.
extern bool homeDisposing;

// The jukebox screen. For now it shows the line displays; the skin layout builds on it.
class HomePage : public QWidget, public AsyncCleanupState
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    void start();
    QCoro::Task<> asyncCleanup() override;
    QString typeName() const override { return QStringLiteral("HomePage"); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::vector<std::pair<int, int>> m_lineListeners;  // display, listener id
};
