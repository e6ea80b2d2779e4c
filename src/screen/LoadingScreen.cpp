#include "screen/LoadingScreen.h"

#include <QPainter>
#include <QTimer>

#include "core/Async.h"
#include "core/ProductInfo.h"
#include "core/StartupSignals.h"

LoadingScreen::LoadingScreen(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

LoadingScreen::~LoadingScreen()
{
    if (m_listener) {
        readyToLoadSkin.unsubscribe(m_listener);
    }
}

void LoadingScreen::start()
{
    if (readyToLoadSkin.value()) {
        startDetached(waitAndOpenHome(), QStringLiteral("LoadingScreen"));
        return;
    }
    m_listener = readyToLoadSkin.subscribe([this](const bool &ready) {
        if (ready) {
            startDetached(waitAndOpenHome(), QStringLiteral("LoadingScreen"));
        }
    });
    QPointer<LoadingScreen> self(this);
    QTimer::singleShot(fallbackMs, this, [self] {
        if (self && !readyToLoadSkin.value()) {
            self->m_done = true;
            Q_EMIT self->finished();
        }
    });
}

QCoro::Task<> LoadingScreen::waitAndOpenHome()
{
    QPointer<LoadingScreen> self(this);
    auto viewport = viewportReady().wait();
    co_await viewport;
    if (!self || self->m_done) {
        co_return;
    }
    self->m_done = true;
    Q_EMIT self->finished();
}

void LoadingScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(0xFF, 0xC1, 0x07));
    QFont font = painter.font();
    font.setPixelSize(qMax(16, height() / 12));
    painter.setFont(font);
    painter.drawText(rect().adjusted(0, 0, 0, -height() / 6), Qt::AlignCenter, productTitle);
    font.setPixelSize(qMax(10, height() / 40));
    painter.setFont(font);
    painter.setPen(Qt::lightGray);
    painter.drawText(rect().adjusted(0, height() / 6, 0, 0), Qt::AlignCenter,
                     QStringLiteral("V") + appVersion + versionSuffix + QStringLiteral("\nLoading..."));
}
