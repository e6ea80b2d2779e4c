// The bubbles saver: speeds, the fill and top-up, collisions, recycling and a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "SaverTestSupport.h"
#include "savers/BubblesSaver.h"

namespace {

using Bubble = BubblesSaver::Bubble;

// Builds a bubble with its natural speed for the radius. The hold is fixed at 3 frames so the
// collision test can count exactly how long a stuck bubble stays put.
Bubble bubbleAt(QPointF position, qreal radius, bool entered = true)
{
    Bubble b;
    b.position = position;
    b.radius = radius;
    b.riseSpeed = BubblesSaver::naturalRiseSpeed(radius);
    b.entered = entered;
    b.stickFrames = 3;
    return b;
}

// Centre to centre, so two bubbles overlap when this is below the sum of their radii.
qreal distance(const Bubble &a, const Bubble &b)
{
    return std::hypot(a.position.x() - b.position.x(), a.position.y() - b.position.y());
}

} // namespace

TEST(BubblesSaver, NaturalRiseSpeedFallsSlowlyWithTheRadius)
{
    // Between these two radii the speed drops by about 0.0255 per unit of radius. At that rate
    // radius 1000 would go far below zero, so the last check pins the floor of 3.
    EXPECT_NEAR(BubblesSaver::naturalRiseSpeed(2), 9.949, 0.001);
    EXPECT_NEAR(BubblesSaver::naturalRiseSpeed(9.99), 9.745, 0.001);
    EXPECT_EQ(BubblesSaver::naturalRiseSpeed(1000), 3.0);
}

TEST(BubblesSaver, FirstFrameTopsUpToThirtyAndTheFillNeverPassesFifty)
{
    SaverRig<BubblesSaver> rig(QSizeF(640, 480));
    rig.start();
    rig.timers.advance(16);
    EXPECT_EQ(rig.saver.bubbles.size(), 30);
    int most = 0;
    // Twenty simulated seconds in 16 ms steps. Both bounds are checked after every step, since a
    // check at the end alone would miss a brief overshoot or dip.
    for (int t = 0; t < 20000; t += 16) {
        rig.timers.advance(16);
        most = std::max(most, static_cast<int>(rig.saver.bubbles.size()));
        ASSERT_LE(rig.saver.bubbles.size(), 50);
        ASSERT_GE(rig.saver.bubbles.size(), 30);
    }
    // The cap must be reached as well as respected; a fill that stalled at 40 would pass the loop
    // above.
    EXPECT_EQ(most, 50);
    for (const Bubble &b : rig.saver.bubbles) {
        EXPECT_GE(b.radius, 2);
        EXPECT_LT(b.radius, 10);
        EXPECT_GE(b.riseSpeed, 3);
    }
}

TEST(BubblesSaver, EndingTheSaverStopsTheFill)
{
    SaverRig<BubblesSaver> rig(QSizeF(640, 480));
    rig.start();
    rig.timers.advance(100);
    rig.saver.setShown(false);
    // Counted after hiding, so the 15 seconds that follow must add nothing, and a direct spawn
    // must be refused too.
    const auto count = rig.saver.bubbles.size();
    rig.timers.advance(15000);
    EXPECT_EQ(rig.saver.bubbles.size(), count);
    EXPECT_FALSE(rig.saver.spawnBubble());
}

TEST(BubblesSaver, OnlyBubblesThatBothEnteredCollide)
{
    SaverRig<BubblesSaver> rig(QSizeF(640, 480));
    // The centres are 4 apart and the radii add up to 10, so only the first bubble's cleared
    // entered flag keeps this pair from colliding.
    rig.saver.bubbles = { bubbleAt({ 100, 470 }, 5, false), bubbleAt({ 104, 470 }, 5, true) };
    const auto before = rig.saver.bubbles;
    rig.saver.resolveBubbleCollision();
    EXPECT_EQ(rig.saver.bubbles[0].position, before[0].position);
    EXPECT_EQ(rig.saver.bubbles[1].riseSpeed, before[1].riseSpeed);
    EXPECT_FALSE(rig.saver.bubbles[0].stuck || rig.saver.bubbles[1].stuck);
}

TEST(BubblesSaver, ACollisionSticksOrBouncesAndSeparatesThePair)
{
    bool stuckSeen = false;
    bool bounceSeen = false;
    // Whether a pair sticks or bounces depends on the seed, so several are tried and both outcomes
    // must turn up by the end.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SaverRig<BubblesSaver> rig(QSizeF(640, 480), seed);
        BubblesSaver &saver = rig.saver;
        // A third pair further on: at most one pair is handled a frame.
        saver.bubbles = { bubbleAt({ 100, 200 }, 5), bubbleAt({ 106, 202 }, 4),
            bubbleAt({ 300, 200 }, 5), bubbleAt({ 303, 200 }, 5) };
        saver.resolveBubbleCollision();
        const Bubble &a = saver.bubbles[0];
        const Bubble &b = saver.bubbles[1];
        // The centres start about 6.32 apart, the root of 36 + 4, and are pushed out to the sum of
        // the radii, 5 + 4. The other pair overlaps as well but keeps its distance of 3.
        EXPECT_NEAR(distance(a, b), 9.0, 1e-9);
        EXPECT_FALSE(saver.bubbles[2].stuck);
        EXPECT_NEAR(distance(saver.bubbles[2], saver.bubbles[3]), 3.0, 1e-9);
        if (a.stuck) {
            stuckSeen = true;
            EXPECT_TRUE(b.stuck);
            EXPECT_DOUBLE_EQ(a.riseSpeed, BubblesSaver::naturalRiseSpeed(5) + 2);
            EXPECT_DOUBLE_EQ(b.riseSpeed, BubblesSaver::naturalRiseSpeed(4) + 2);
            // Held still for stickFrames + 1 frames, then free at its natural speed.
            const QPointF held = a.position;
            // With stickFrames at 3 this runs four updates, and the last one clears the stuck flag
            // without moving the bubble. The position was copied beforehand because a refers to
            // the live list element.
            for (int frame = 0; frame <= a.stickFrames; ++frame) {
                saver.updateBubble(0);
                EXPECT_EQ(saver.bubbles[0].position, held);
            }
            EXPECT_FALSE(saver.bubbles[0].stuck);
            EXPECT_DOUBLE_EQ(saver.bubbles[0].riseSpeed, BubblesSaver::naturalRiseSpeed(5));
            saver.updateBubble(0);
            EXPECT_LT(saver.bubbles[0].position.y(), held.y());
        } else {
            bounceSeen = true;
            EXPECT_FALSE(b.stuck);
            EXPECT_EQ(a.riseSpeed, 3.0);
            EXPECT_EQ(b.riseSpeed, 3.0);
        }
    }
    EXPECT_TRUE(stuckSeen);
    EXPECT_TRUE(bounceSeen);
}

TEST(BubblesSaver, ABubbleLeavingAtTheTopComesBackBelowTheBottom)
{
    SaverRig<BubblesSaver> rig(QSizeF(640, 480));
    BubblesSaver &saver = rig.saver;
    // With radius 3 at y = -4 the lowest point is at -1, just past the top edge.
    saver.bubbles = { bubbleAt({ 320, -4 }, 3) };
    saver.bubbles[0].entered = true;
    saver.onBubblesFrame();
    // Recycled below the bottom edge; the bubble it spawned was appended and moved in
    // the same pass; the top-up filled the list to thirty.
    ASSERT_EQ(saver.bubbles.size(), 30);
    const Bubble &recycled = saver.bubbles[0];
    EXPECT_FALSE(recycled.entered);
    EXPECT_NEAR(recycled.position.y(), 480 + recycled.radius, 1e-9);
    EXPECT_GE(recycled.radius, 2);
    EXPECT_LT(recycled.radius, 10);
    const Bubble &spawned = saver.bubbles[1];
    // One rise step above the starting height shows that the spawned bubble was moved in this
    // pass, while the recycled one and the 28 top-ups still sit exactly one radius below the
    // bottom.
    EXPECT_NEAR(spawned.position.y(), 480 + spawned.radius - spawned.riseSpeed, 1e-9);
    for (int i = 2; i < 30; ++i) {
        EXPECT_NEAR(saver.bubbles[i].position.y(), 480 + saver.bubbles[i].radius, 1e-9);
    }
}

TEST(BubblesSaver, PaintsTranslucentWhiteCircles)
{
    SaverRig<BubblesSaver> rig(QSizeF(64, 64));
    rig.saver.bubbles = { bubbleAt({ 20, 20 }, 6) };
    const QImage frame = paintFrame(rig.saver, QSize(64, 64));
    // White at alpha 180 over black gives 180 in each channel. The second sample is 8 from the
    // centre, just outside the radius of 6, so it must stay black.
    EXPECT_EQ(frame.pixelColor(20, 20), QColor(180, 180, 180));
    EXPECT_EQ(frame.pixelColor(20, 28), QColor(Qt::black));
    EXPECT_EQ(frame.pixelColor(40, 40), QColor(Qt::black));
}
