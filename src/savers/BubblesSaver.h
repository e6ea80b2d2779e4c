#pragma once

#include <optional>

#include <QList>
#include <QPointF>

#include "savers/Saver.h"

// Translucent white bubbles rising from below the bottom edge on a sideways sine drift.
// Bubbles that have fully entered the area collide: a pair sticks together for a while or
// bounces apart. A bubble leaving through the top comes back at the bottom as a new one.
// Between 30 and 50 bubbles, updated once per displayed frame.
class BubblesSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int minBubbles = 30;
    static constexpr int maxBubbles = 50;

    struct Bubble
    {
        QPointF position;
        qreal radius = 2;
        qreal riseSpeed = 3;
        qreal phase = 0;
        qreal phaseStep = 0;
        bool stuck = false;
        bool entered = false;
        int frameCounter = 0;
        int stickFrames = 0;
    };

    using Saver::Saver;

    void setUp(QSizeF size) override;
    void resize(QSizeF size) override;
    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;

    static qreal naturalRiseSpeed(qreal radius);
    // Adds a bubble just below the bottom edge, while shown, sized and below the maximum.
    bool spawnBubble();
    void onBubblesFrame();
    void updateBubble(int index);
    void resolveBubbleCollision();

    QList<Bubble> bubbles;

private:
    void fillBubbles();
    void scheduleFillStep(int remaining);
    void recycleBubble(Bubble &bubble);
    void separateBubbles(Bubble &first, Bubble &second);

    std::optional<QSizeF> m_area;
    SaverTimers::TimerId m_fillTimer = 0;
};
