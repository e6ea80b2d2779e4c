#include "screen/HomePage.h"

#include <QKeyEvent>
#include <QPainter>

#include "core/Log.h"
#include "core/StartupSignals.h"
#include "screen/DisplayLines.h"

bool homeDisposing = false;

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
    for (int display = 1; display <= 4; ++display) {
        m_lineListeners.emplace_back(display, displayLines(display).subscribe([this](const QStringList &) {
            update();
        }));
    }
    logAtLevel(QStringLiteral("[HOME]: 🏠 Home page started."), 4);
    mainUiReady().complete();
}

QCoro::Task<> HomePage::asyncCleanup()
{
    homeDisposing = true;
    logAtLevel(QStringLiteral("[HOME]: 🏠 Home page cleaned up."), 4);
    co_return;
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
    QWidget::keyPressEvent(event);
}
