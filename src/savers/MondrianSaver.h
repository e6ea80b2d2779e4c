#pragma once

#include <array>

#include <QColor>
#include <QList>
#include <QRectF>

#include "savers/Saver.h"

// Forty randomly placed, randomly sized, solid coloured rectangles, revealed one by one
// every 50 ms; the finished picture stays for 3 s, then a new one begins.
class MondrianSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int rectCount = 40;
    static constexpr int intervalMs = 50;
    static constexpr int pauseSeconds = 3;
    static const std::array<QColor, 8> colors;

    struct MondrianRect
    {
        QRectF rect;
        QColor color;
    };

    using Saver::Saver;

    void setUp(QSizeF size) override;
    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;

    void generateMondrianRects();
    void mondrianTick();

    QList<MondrianRect> rects;
    int revealedCount = 0;
    bool isPausing() const { return m_revealTimer == 0 && m_restartTimer != 0; }

private:
    void startMondrianTimer();
    void restartMondrian();

    SaverTimers::TimerId m_revealTimer = 0;
    SaverTimers::TimerId m_restartTimer = 0;
};
