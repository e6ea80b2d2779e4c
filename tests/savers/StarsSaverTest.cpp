// The stars saver: new stars, twinkling and replacement, grey stars, the outline and a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "SaverTestSupport.h"
#include "savers/StarsSaver.h"
#include "settings/SaverSettings.h"

namespace {

class StarsSaverTest : public ::testing::Test
{
protected:
};

using Star = StarsSaver::Star;

Star starAt(QPointF position, qreal radius, qreal brightness, qreal target)
{
    Star star;
    star.position = position;
    star.radius = radius;
    star.brightness = brightness;
    star.targetBrightness = target;
    star.color = QColor(Qt::white);
    return star;
}

} // namespace

TEST_F(StarsSaverTest, KeepsItsNumberOfStarsInsideTheArea)
{
    starsQuantity = 50;
    starsMaxSize = 8;
    SaverRig<StarsSaver> rig(QSizeF(400, 300));
    EXPECT_TRUE(rig.saver.stars.isEmpty());
    rig.start();
    ASSERT_EQ(rig.saver.stars.size(), 50);
    rig.timers.advance(10000);
    ASSERT_EQ(rig.saver.stars.size(), 50);
    for (const Star &star : rig.saver.stars) {
        EXPECT_GE(star.position.x(), 0);
        EXPECT_LT(star.position.x(), 400);
        EXPECT_GE(star.position.y(), 0);
        EXPECT_LT(star.position.y(), 300);
        EXPECT_GE(star.radius, 1);
        EXPECT_LT(star.radius, 9);
        EXPECT_GT(star.brightness, 0.1);
    }
}

TEST_F(StarsSaverTest, AStarThatFadesToATenthIsReplacedInTheSameStep)
{
    // A seed whose first draw keeps the star's target (a draw below 0.1 would change it).
    std::uint32_t seed = 1;
    while (SaverRandom(seed).nextDouble() < 0.1) {
        ++seed;
    }
    SaverRig<StarsSaver> rig(QSizeF(400, 300), seed);
    // 0.125 moves a fifth of the way to 0: to 0.1.
    rig.saver.stars = { starAt({ 10, 10 }, 3, 0.125, 0.0), starAt({ 20, 20 }, 3, 0.9, 0.9) };
    rig.saver.twinkleStars();
    ASSERT_EQ(rig.saver.stars.size(), 2);
    // The faded star is gone; the other one moved up to the front, a new one behind it.
    EXPECT_EQ(rig.saver.stars[0].position, QPointF(20, 20));
    EXPECT_NE(rig.saver.stars[1].position, QPointF(10, 10));
}

TEST_F(StarsSaverTest, GreyStarsHaveEqualChannelsFromFiftySixUp)
{
    starsMono = true;
    SaverRig<StarsSaver> rig(QSizeF(400, 300));
    for (int i = 0; i < 300; ++i) {
        const QColor c = rig.saver.createStar().color;
        ASSERT_EQ(c.red(), c.green());
        ASSERT_EQ(c.green(), c.blue());
        ASSERT_GE(c.red(), 56);
        ASSERT_LE(c.red(), 255);
    }
}

TEST_F(StarsSaverTest, AThreePointStarHasSixCornersAndPointsUp)
{
    const QPolygonF outline = StarsSaver::starOutline(QPointF(50, 50), 20, 3);
    ASSERT_EQ(outline.size(), 6);
    EXPECT_NEAR(outline[0].x(), 50, 1e-9);
    EXPECT_NEAR(outline[0].y(), 30, 1e-9);
    for (int i = 0; i < 6; ++i) {
        const QPointF d = outline[i] - QPointF(50, 50);
        EXPECT_NEAR(std::hypot(d.x(), d.y()), i % 2 == 0 ? 20 : 8, 1e-9);
    }

    starsPoints = 3;
    SaverRig<StarsSaver> rig(QSizeF(100, 100));
    rig.saver.stars = { starAt({ 50, 50 }, 20, 1.0, 1.0) };
    const QImage frame = paintFrame(rig.saver, QSize(100, 100));
    EXPECT_EQ(frame.pixelColor(50, 35), QColor(Qt::white)); // inside the upper point
    EXPECT_EQ(frame.pixelColor(50, 64), QColor(Qt::black)); // between the two lower points
    EXPECT_EQ(frame.pixelColor(36, 58), QColor(Qt::white)); // inside the lower left point
    // Brightness is the star's opacity.
    rig.saver.stars[0].brightness = 0.5;
    EXPECT_NEAR(paintFrame(rig.saver, QSize(100, 100)).pixelColor(50, 45).red(), 127, 1);
}

TEST_F(StarsSaverTest, ANewAreaSizeMovesNoStarButPlacesTheNewOnes)
{
    starsQuantity = 20;
    SaverRig<StarsSaver> rig(QSizeF(100, 100));
    rig.start();
    const auto before = rig.saver.stars;
    rig.saver.resize(QSizeF(2000, 50));
    for (int i = 0; i < before.size(); ++i) {
        EXPECT_EQ(rig.saver.stars[i].position, before[i].position);
    }
    for (int i = 0; i < 200; ++i) {
        const Star star = rig.saver.createStar();
        ASSERT_LT(star.position.y(), 50);
    }
}
