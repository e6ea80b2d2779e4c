/*
 * Moves a list of bubbles up the area, each positioned by its centre with y growing downward.
 * After the first frame, a chain of one-shot timers adds bubbles singly while a repeating frame
 * step moves them, settles at most one collision and tops the list up to minBubbles. While the
 * saver is hidden or has no area, nothing moves or spawns.
 */
#include "savers/BubblesSaver.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace {

constexpr int fillCount = 50;
constexpr int fillMinDelayMs = 10;
constexpr int fillDelayRangeMs = 250;
constexpr int stickFrameRange = 240;
constexpr qreal driftAmplitude = 1.35;
constexpr qreal minRiseSpeed = 3.0;

} // namespace

// Larger bubbles rise slightly slower: radius 2 gives about 9.95 a frame, radius 10 about 9.75.
// The floor would matter only from a radius of about 275.
qreal BubblesSaver::naturalRiseSpeed(qreal radius)
{
    return std::max(minRiseSpeed, 10.0 - (radius / 3.14) * 0.08);
}

void BubblesSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    m_area = size;
}

void BubblesSaver::resize(QSizeF size)
{
    Saver::resize(size);
    m_area = size;
}

void BubblesSaver::afterFirstFrame()
{
    fillBubbles();
    timers().repeat(frameIntervalMs, [this] { onBubblesFrame(); });
}

bool BubblesSaver::spawnBubble()
{
    // The false result also ends the top-up loop in onBubblesFrame, which would otherwise spin
    // forever while hidden.
    if (!isShown() || !m_area || bubbles.size() >= maxBubbles) {
        return false;
    }
    const qreal radius = random().nextDouble() * 8 + 2;
    const qreal x = random().nextDouble() * m_area->width();
    Bubble bubble;
    bubble.position = QPointF(x, m_area->height() + radius);
    bubble.radius = radius;
    bubble.riseSpeed = naturalRiseSpeed(radius);
    bubble.phase = random().nextDouble() * 0.002 * M_PI;
    bubble.phaseStep = random().nextDouble() * 0.5 + 0.01;
    bubble.stickFrames = random().nextInt(stickFrameRange);
    bubbles.append(bubble);
    return true;
}

void BubblesSaver::fillBubbles()
{
    bubbles.clear();
    scheduleFillStep(fillCount);
}

// Each step arms the next and counts down even when spawnBubble refuses, so the chain ends after
// fillCount steps.
void BubblesSaver::scheduleFillStep(int remaining)
{
    if (remaining <= 0) {
        m_fillTimer = 0;
        return;
    }
    const int delay = fillMinDelayMs + random().nextInt(fillDelayRangeMs);
    m_fillTimer = timers().once(delay, [this, remaining] {
        spawnBubble();
        scheduleFillStep(remaining - 1);
    });
}

void BubblesSaver::onBubblesFrame()
{
    // What changes is where the bubbles were and where they are now.
    const auto repaintBubbles = [this] {
        for (const Bubble &bubble : std::as_const(bubbles)) {
            const qreal reach = bubble.radius + 1;
            requestRepaint(
                QRectF(bubble.position - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)));
        }
    };
    // Must run before the move, while the list still holds the old places; otherwise the bubbles
    // would leave traces.
    repaintBubbles();
    if (isShown() && m_area) {
        // By index: a recycled bubble may append a new one, which this pass updates too.
        for (int i = 0; i < bubbles.size(); ++i) {
            updateBubble(i);
        }
        resolveBubbleCollision();
    }
    while (bubbles.size() < minBubbles && spawnBubble()) { }
    repaintBubbles();
}

void BubblesSaver::updateBubble(int index)
{
    Bubble &bubble = bubbles[index];
    // A stuck bubble stands still while its counter climbs to stickFrames. With stickFrames 2, two
    // updates count, the third frees it and the fourth moves it.
    if (bubble.stuck) {
        if (bubble.frameCounter >= bubble.stickFrames) {
            bubble.stuck = false;
            bubble.riseSpeed = naturalRiseSpeed(bubble.radius);
        }
        bubble.frameCounter += 1;
    } else {
        bubble.position.rx() += std::sin(bubble.phase) * driftAmplitude;
        bubble.position.ry() -= bubble.riseSpeed;
        bubble.phase += bubble.phaseStep;
        bubble.frameCounter = 0;
    }
    const qreal height = m_area->height();
    // The bubble must clear the bottom edge by a full radius: at height 100 and radius 5, its
    // centre must be above 90. Until then it takes no part in collisions.
    if (bubble.position.y() < height - 2 * bubble.radius) {
        bubble.entered = true;
    }
    if (bubble.position.y() < -bubble.radius) {
        recycleBubble(bubble);
        // May append to the list: the reference above is not used after this.
        spawnBubble();
    }
}

// The phase and its step carry over, so the sideways drift continues without a restart.
void BubblesSaver::recycleBubble(Bubble &bubble)
{
    const qreal radius = random().nextDouble() * 8 + 2;
    const qreal x = random().nextDouble() * m_area->width();
    bubble.position = QPointF(x, m_area->height() + radius);
    bubble.radius = radius;
    bubble.riseSpeed = naturalRiseSpeed(radius);
    bubble.entered = false;
    bubble.frameCounter = 0;
    bubble.stickFrames = random().nextInt(stickFrameRange);
}

// Settles only the first overlapping pair in list order, then returns; other pairs wait for later
// frames.
void BubblesSaver::resolveBubbleCollision()
{
    for (int i = 0; i < bubbles.size(); ++i) {
        for (int j = i + 1; j < bubbles.size(); ++j) {
            Bubble &a = bubbles[i];
            Bubble &b = bubbles[j];
            if (!a.entered || !b.entered) {
                continue;
            }
            const QPointF between = b.position - a.position;
            const qreal distance = std::hypot(between.x(), between.y());
            if (distance >= a.radius + b.radius) {
                continue;
            }
            if (random().nextDouble() < 0.5) {
                a.stuck = true;
                b.stuck = true;
                a.riseSpeed += 2;
                b.riseSpeed += 2;
            } else {
                const qreal d = a.radius - b.radius;
                const qreal f = std::abs(d) / 10 + 0.8;
                a.riseSpeed = std::max(minRiseSpeed, -a.riseSpeed * f);
                b.riseSpeed = std::max(minRiseSpeed, -b.riseSpeed * f);
                a.position.ry() += std::sin(d) * 0.5;
                b.position.ry() -= std::sin(d) * 0.5;
            }
            separateBubbles(a, b);
            return;
        }
    }
}

// Moves each bubble half the overlap along the line between the centres. Radii 6 and 4 at distance
// 8 overlap by 2, so each moves 1 and they just touch. Coinciding centres give no direction and
// would divide by zero, so they stay put.
void BubblesSaver::separateBubbles(Bubble &first, Bubble &second)
{
    const QPointF between = second.position - first.position;
    const qreal distance = std::hypot(between.x(), between.y());
    const qreal overlap = first.radius + second.radius - distance;
    if (overlap <= 0 || distance <= 0) {
        return;
    }
    const QPointF unit = between / distance;
    first.position -= unit * overlap / 2;
    second.position += unit * overlap / 2;
}

void BubblesSaver::paint(QPainter &painter, QSizeF)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 180));
    const PaintReach reach(painter);
    for (const Bubble &bubble : std::as_const(bubbles)) {
        // The same one-pixel margin as in onBubblesFrame, for the antialiased rim.
        const qreal r = bubble.radius + 1;
        if (reach.reaches(QRectF(bubble.position - QPointF(r, r), QSizeF(2 * r, 2 * r)))) {
            painter.drawEllipse(bubble.position, bubble.radius, bubble.radius);
        }
    }
    painter.restore();
}
