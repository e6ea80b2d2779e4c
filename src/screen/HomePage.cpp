#include "screen/HomePage.h"

#include <QKeyEvent>
#include <QPainter>

#include <QPointer>

#include "core/Async.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayManager.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "models/DisplayLines.h"
#include "models/ShutdownRequests.h"
#include "models/Snackbar.h"
#include "platform/WindowService.h"
#include "screen/KeyHandling.h"

HomePage::HomePage(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

HomePage::~HomePage()
{
    for (const auto &[display, id] : m_lineListeners) {
        displayLines(display).unsubscribe(id);
    }
}

void HomePage::start()
{
    registerForCleanup();
    m_mounted = true;
    for (int display = 1; display <= 4; ++display) {
        m_lineListeners.emplace_back(display, displayLines(display).subscribe([this](const QStringList &) {
            update();
        }));
    }
    // The window's close request (the set-up prevents the plain close) ends in the
    // orderly shutdown.
    if (WindowService *window = windowService()) {
        m_windowListener = window->addListener([](const QString &eventName) {
            if (eventName == QStringLiteral("close")) {
                requestAppShutdown(ShutdownRequest::windowClose);
            }
        });
    }
    m_areas = std::make_unique<ScreenAreaTracker>();
    QPointer<HomePage> self(this);
    m_areas->isMounted = [self] { return self && self->m_mounted && !homeDisposing; };
    startDetached(runHomeStartup(), QStringLiteral("The home page start-up"));
}

QCoro::Task<> HomePage::runHomeStartup()
{
    QPointer<HomePage> self(this);
    auto viewport = viewportReady().wait();
    co_await viewport;
    if (!self || homeDisposing) {
        co_return;
    }
    m_areas->updateScreenSizes();
    m_areas->addDisplayWatcherListeners();
    logAtLevel(QStringLiteral("[HOME]: 🏠 Home page started."), 4);
    mainUiReady().complete();
}

QCoro::Task<> HomePage::asyncCleanup()
{
    homeDisposing = true;
    m_mounted = false;
    snackbarsSuppressed.set(true);
    if (m_areas) {
        m_areas->removeDisplayWatcherListeners();
    }
    if (WindowService *window = windowService(); window && m_windowListener) {
        window->removeListener(m_windowListener);
        m_windowListener = 0;
    }
    auto watcher = disposeDisplayWatcher();
    co_await watcher;
    disposeDisplayManager();
    logAtLevel(QStringLiteral("[HOME]: 🏠 Home page cleaned up."), 4);
}

void HomePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (homeDisposing) {
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(qMax(12, height() / 30));
    painter.setFont(font);
    const int lineHeight = font.pixelSize() * 3 / 2;
    int y = lineHeight;
    painter.setPen(QColor(0xFF, 0xC1, 0x07));
    for (int display = 1; display <= 4; ++display) {
        for (const QString &line : displayLines(display).value()) {
            painter.drawText(QRect(lineHeight, y - lineHeight, width() - 2 * lineHeight, lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += lineHeight;
        }
        y += lineHeight / 2;
        painter.setPen(Qt::white);
    }
}

void HomePage::keyPressEvent(QKeyEvent *event)
{
    // Bound keys run their action; the rest go on to the window (Escape's exit question).
    const std::optional<QString> name
        = keyNameForKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
    if (!name || !hasKeyBinding(*name)) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const QString description = QStringLiteral("key 0x") + QString::number(event->key(), 16)
        + QStringLiteral(" text \"") + event->text() + u'"';
    startDetached(
        [](std::optional<QString> key, QString text) -> QCoro::Task<> {
            auto handled = handleKeyEvent(std::move(key), std::move(text));
            co_await handled;
        }(name, description),
        QStringLiteral("The key handler"));
}
