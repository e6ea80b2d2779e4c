#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

// The first page: shown while the start-up runs. When the skin step begins and the window
// is ready (or after 10 s without the skin step) it hands over to the home page.
class LoadingScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingScreen(QWidget *parent = nullptr);
    ~LoadingScreen() override;

    void start();
    static constexpr int fallbackMs = 10000;

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> waitAndOpenHome();
    int m_listener = 0;
    bool m_done = false;
};
