/*
 * Prepares a whole picture of random rectangles at once, then shows it piece by piece. Each
 * mondrianTick raises revealedCount, which decides how many entries of rects paint draws, in list
 * order. Once all are out, the repeating timer gives way to a one-shot pause, after which
 * restartMondrian prepares the next picture.
 */
#include "savers/MondrianSaver.h"

#include <QPainter>

#include "core/Log.h"

const std::array<QColor, 8> MondrianSaver::colors = {
    QColor(233, 30, 99),
    QColor(244, 67, 54),
    QColor(76, 175, 80),
    QColor(33, 150, 243),
    QColor(21, 101, 192),
    QColor(255, 235, 59),
    QColor(156, 39, 176),
    QColor(255, 255, 255),
};

void MondrianSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    logAtLevel(4, [&] {
        return QStringList {
            QStringLiteral("SCREENSAVE:\tMondrian Block Screen Saver."),
            QStringLiteral("SCREENSAVE:\tWill draw %1 rectangles at %2 ms intervals, wait %3 "
                           "seconds, clear and start again.")
                .arg(rectCount)
                .arg(intervalMs)
                .arg(pauseSeconds),
        };
    });
}

void MondrianSaver::afterFirstFrame()
{
    generateMondrianRects();
    startMondrianTimer();
}

void MondrianSaver::generateMondrianRects()
{
    rects.clear();
    if (!isShown()) {
        return;
    }
    const qreal width = size().width();
    const qreal height = size().height();
    for (int i = 0; i < rectCount; ++i) {
        const qreal w = random().nextDouble() * (width - 10) + 10;
        const qreal h = random().nextDouble() * (height - 10) + 10;
        // Lets a rectangle hang over the edges: with width 800 and w = 200, left falls between -50
        // and 850.
        const qreal left = random().nextDouble() * (width + w / 2) - w / 4;
        const qreal top = random().nextDouble() * (height + h / 2) - h / 4;
        const QColor color = colors[random().nextInt(static_cast<int>(colors.size()))];
        rects.append({ QRectF(left, top, w, h), color });
    }
}

void MondrianSaver::startMondrianTimer()
{
    m_revealTimer = timers().repeat(intervalMs, [this] { mondrianTick(); });
}

void MondrianSaver::mondrianTick()
{
    // The pause begins on the tick after the last reveal, or on the first tick if the list is
    // empty.
    if (revealedCount < rects.size()) {
        ++revealedCount;
        // Only the new rectangle changes: it lies over the others.
        requestRepaint(rects[revealedCount - 1].rect.toAlignedRect());
        return;
    }
    timers().stop(m_revealTimer);
    // isPausing reads a zero here as the reveal having ended.
    m_revealTimer = 0;
    m_restartTimer = timers().once(pauseSeconds * 1000, [this] {
        m_restartTimer = 0;
        restartMondrian();
    });
}

void MondrianSaver::restartMondrian()
{
    revealedCount = 0;
    generateMondrianRects();
    startMondrianTimer();
    // The whole area, since the old picture has to go.
    requestRepaint();
}

void MondrianSaver::paint(QPainter &painter, QSizeF)
{
    // Guards against a count beyond the list, which is public and may be empty.
    const int shown = std::min(revealedCount, static_cast<int>(rects.size()));
    for (int i = 0; i < shown; ++i) {
        painter.fillRect(rects[i].rect, rects[i].color);
    }
}
