// The focus-border painters by their pixels, which painter each style takes, when a new
// painter repaints, and how the shared focus animation runs.
#include <cmath>

#include <gtest/gtest.h>

#include <QConicalGradient>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "colors/NamedColors.h"
#include "screen/FocusAnimation.h"
#include "screen/FocusBorder.h"
#include "screen/FocusBorderPainters.h"

namespace {

constexpr int margin = 10;
const QColor mediumBlue(0x00, 0x00, 0xCD);

// The painter's stroke on a transparent canvas with room around the area.
QImage painted(const BorderPainter &painter, const QSize &area)
{
    QImage image(area + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    canvas.translate(margin, margin);
    painter.paint(canvas, QSizeF(area));
    return image;
}

// The pixel at (x, y) of the painter's own coordinates.
QColor at(const QImage &image, int x, int y) { return image.pixelColor(x + margin, y + margin); }

bool blank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return false;
            }
        }
    }
    return true;
}

TEST(FocusBorderPainters, ThrobSquareFadesFromTheColourToNothing)
{
    const QSize area(100, 40);
    const auto full = borderPainterForStyle(BorderStyleType::throbsquare, 0.0, mediumBlue, 3.0);
    const QImage start = painted(*full, area);
    // The stroke straddles the edge: both sides of it are blue, the inside is not.
    EXPECT_EQ(at(start, 50, 0), mediumBlue);
    EXPECT_EQ(at(start, 50, -1), mediumBlue);
    EXPECT_EQ(at(start, 100, 20), mediumBlue);
    EXPECT_EQ(qAlpha(at(start, 50, 20).rgba()), 0);
    // Square corners (radius 2) reach the corner; the round ones of throb (16) do not.
    EXPECT_GT(qAlpha(at(start, 0, 1).rgba()), 200);
    const QImage round
        = painted(*borderPainterForStyle(BorderStyleType::throb, 0.0, mediumBlue, 3.0), area);
    EXPECT_EQ(qAlpha(at(round, 0, 1).rgba()), 0);
    EXPECT_EQ(at(round, 50, 0), mediumBlue);

    const QImage half
        = painted(*borderPainterForStyle(BorderStyleType::throbsquare, 0.5, mediumBlue, 3.0), area);
    EXPECT_NEAR(qAlpha(at(half, 50, 0).rgba()), 128, 2);
    EXPECT_TRUE(blank(
        painted(*borderPainterForStyle(BorderStyleType::throbsquare, 1.0, mediumBlue, 3.0), area)));
}

TEST(FocusBorderPainters, MarchingAntsRunClockwiseAndRepeatEveryWholePhase)
{
    const QSize area(100, 40);
    const QColor red(255, 0, 0);
    // Dashes of 4 with gaps of 4: at phase 0 the top edge has dashes over 0-4, 8-12, ...
    const QImage zero = painted(MarchingAntsBorderPainter(2.0, 0.0, red), area);
    EXPECT_EQ(at(zero, 2, 0), red);
    EXPECT_EQ(qAlpha(at(zero, 6, 0).rgba()), 0);
    EXPECT_EQ(at(zero, 98, 0), red); // the last dash, 96-100
    EXPECT_EQ(at(zero, 100, 2), red); // right edge, 0-4 downwards
    EXPECT_EQ(qAlpha(at(zero, 100, 6).rgba()), 0);
    EXPECT_EQ(at(zero, 98, 40), red); // bottom edge, ending at 100
    EXPECT_EQ(at(zero, 0, 38), red); // left edge, starting at 40 upwards
    EXPECT_EQ(qAlpha(at(zero, 0, 2).rgba()), 0); // the left edge stops short of the corner
    // Half a phase later everything has moved on by 4.
    const QImage shifted = painted(MarchingAntsBorderPainter(2.0, 0.5, red), area);
    EXPECT_EQ(qAlpha(at(shifted, 2, 0).rgba()), 0);
    EXPECT_EQ(at(shifted, 6, 0), red);
    EXPECT_EQ(at(shifted, 100, 6), red);
    EXPECT_EQ(painted(MarchingAntsBorderPainter(2.0, 1.0, red), area), zero);
    EXPECT_EQ(painted(MarchingAntsBorderPainter(2.0, 37.0, red), area), zero);
}

TEST(FocusBorderPainters, RainbowThrobStartsAtTheLastRainbowEntry)
{
    const QSize area(60, 30);
    const QImage start = painted(
        *borderPainterForStyle(BorderStyleType::rainbowthrob, 0.0, mediumBlue, 2.0), area);
    EXPECT_EQ(at(start, 30, 0), QColor(255, 0, 0));
    // Half way round the rainbow is cyan's side of it: no red left.
    const QImage half = painted(
        *borderPainterForStyle(BorderStyleType::rainbowthrob, 0.5, mediumBlue, 2.0), area);
    EXPECT_LT(at(half, 30, 0).red(), 10);
    EXPECT_GT(at(half, 30, 0).blue(), 200);
}

TEST(FocusBorderPainters, NoneAndASolidBorderOfNoWidthDrawNothing)
{
    const QSize area(60, 30);
    EXPECT_TRUE(
        blank(painted(*borderPainterForStyle(BorderStyleType::none, 0.3, mediumBlue, 4.0), area)));
    const QImage solid
        = painted(*borderPainterForStyle(BorderStyleType::solid, 0.3, mediumBlue, 4.0), area);
    EXPECT_EQ(at(solid, 30, 0), mediumBlue);
    EXPECT_EQ(qAlpha(at(solid, 30, 15).rgba()), 0);
}

TEST(FocusBorderPainters, TheRainbowSweepTurnsWithThePhase)
{
    const QSize area(80, 80);
    const QImage start
        = painted(*borderPainterForStyle(BorderStyleType::rainbow, 0.0, mediumBlue, 4.0), area);
    const QImage quarter
        = painted(*borderPainterForStyle(BorderStyleType::rainbow, 0.25, mediumBlue, 4.0), area);
    // A colour on the right edge moves a quarter turn clockwise, onto the bottom edge
    // (both points 26.8 degrees past an edge's middle as seen from the centre).
    const QColor right = at(start, 80, 60);
    const QColor bottom = at(quarter, 19, 80);
    EXPECT_LT(std::abs(right.red() - bottom.red()) + std::abs(right.green() - bottom.green())
            + std::abs(right.blue() - bottom.blue()),
        40);
    EXPECT_NE(at(start, 19, 80), at(quarter, 19, 80));
}

// The sweep is drawn from a ring measured once for its size: each picture must be the one
// the toolkit's conical gradient strokes (its stops reversed, its angle negated), whatever
// the phase, and a ring of another size or width must not show the one measured before.
TEST(FocusBorderPainters, TheRainbowSweepIsTheConicalGradientStroked)
{
    const struct
    {
        QSize area;
        double thickness;
        double value;
    } cases[] = {
        { QSize(80, 80), 4.0, 0.0 },
        { QSize(80, 80), 4.0, 0.37 },
        { QSize(150, 60), 3.0, 0.5 },
        { QSize(150, 60), 3.0, 0.91 },
        { QSize(80, 80), 4.0, 0.25 }, // back to the first size
        { QSize(45, 120), 2.5, 0.63 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.area.width() << "x" << c.area.height() << " " << c.thickness << " " << c.value);
        const QImage sweep = painted(
            *borderPainterForStyle(BorderStyleType::rainbow, c.value, mediumBlue, c.thickness),
            c.area);
        // The gradient stroke, as the toolkit draws it.
        QImage reference(sweep.size(), QImage::Format_ARGB32);
        reference.fill(Qt::transparent);
        {
            QPainter canvas(&reference);
            canvas.translate(margin, margin);
            canvas.setRenderHint(QPainter::Antialiasing);
            const QRectF rect(QPointF(0, 0), QSizeF(c.area));
            QConicalGradient gradient(rect.center(), -c.value * 360.0);
            const int count = int(rainbowSweepColors.size());
            for (int i = 0; i < count; ++i) {
                gradient.setColorAt(1.0 - double(i) / (count - 1), rainbowSweepColors[size_t(i)]);
            }
            QPen pen(QBrush(gradient), c.thickness);
            pen.setCapStyle(Qt::FlatCap);
            pen.setJoinStyle(Qt::MiterJoin);
            canvas.setPen(pen);
            canvas.drawRect(rect);
        }
        int covered = 0;
        int differing = 0;
        for (int y = 0; y < sweep.height(); ++y) {
            for (int x = 0; x < sweep.width(); ++x) {
                const QColor a = sweep.pixelColor(x, y);
                const QColor b = reference.pixelColor(x, y);
                // The stroke covers the same pixels, as much.
                EXPECT_NEAR(a.alpha(), b.alpha(), 2) << x - margin << "," << y - margin;
                if (b.alpha() == 255) {
                    ++covered;
                    // Where it covers a pixel fully, the colour is the gradient's but for
                    // rounding between two stops, and a pixel across the stroke at the seam,
                    // where the last colour meets the first.
                    const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
                        + std::abs(a.blue() - b.blue());
                    differing += d > 24 ? 1 : 0;
                }
            }
        }
        EXPECT_GT(covered, 100);
        EXPECT_LE(differing, int(std::ceil(c.thickness)));
    }
}

TEST(FocusBorderPainters, EachStyleTakesItsPainterAndStaticOnesDoNotRepaint)
{
    const struct
    {
        BorderStyleType style;
        bool (*is)(const BorderPainter *);
        bool repaintsOnTicks;
    } cases[] = {
        { BorderStyleType::marchingants,
            [](const BorderPainter *p) {
                return dynamic_cast<const MarchingAntsBorderPainter *>(p) != nullptr;
            },
            true },
        { BorderStyleType::rainbow,
            [](const BorderPainter *p) {
                return dynamic_cast<const RainbowBorderPainter *>(p) != nullptr;
            },
            true },
        { BorderStyleType::rainbowants,
            [](const BorderPainter *p) {
                return dynamic_cast<const RainbowAntsBorderPainter *>(p) != nullptr;
            },
            true },
        { BorderStyleType::rainbowthrob,
            [](const BorderPainter *p) {
                return dynamic_cast<const RainbowThrobBorderPainter *>(p) != nullptr;
            },
            true },
        { BorderStyleType::solid,
            [](const BorderPainter *p) {
                return dynamic_cast<const SolidBorderPainter *>(p) != nullptr;
            },
            false },
        { BorderStyleType::throb,
            [](const BorderPainter *p) {
                return dynamic_cast<const ThrobBorderPainter *>(p) != nullptr;
            },
            true },
        { BorderStyleType::throbsquare,
            [](const BorderPainter *p) {
                return dynamic_cast<const ThrobBorderPainter *>(p) != nullptr;
            },
            true },
        { BorderStyleType::none,
            [](const BorderPainter *p) {
                return dynamic_cast<const SolidBorderPainter *>(p) != nullptr;
            },
            false },
    };
    for (const auto &c : cases) {
        const auto first = borderPainterForStyle(c.style, 0.2, mediumBlue, 3.0);
        const auto next = borderPainterForStyle(c.style, 0.3, mediumBlue, 3.0);
        const auto same = borderPainterForStyle(c.style, 0.3, mediumBlue, 3.0);
        EXPECT_TRUE(c.is(first.get())) << borderStyleName(c.style).toStdString();
        EXPECT_EQ(next->shouldRepaint(*first), c.repaintsOnTicks)
            << borderStyleName(c.style).toStdString();
        EXPECT_FALSE(same->shouldRepaint(*next)) << borderStyleName(c.style).toStdString();
        EXPECT_TRUE(borderPainterForStyle(c.style, 0.3, mediumBlue, 5.0)->shouldRepaint(*next));
    }
    // Another kind of painter always repaints.
    EXPECT_TRUE(SolidBorderPainter(mediumBlue, 3.0)
                    .shouldRepaint(ThrobBorderPainter(0, mediumBlue, Qt::transparent, 3.0, true)));
}

// How often the animation needs to tick: as often as the border draws another picture
// over a period. At the shipped 3 s period every moving style changes faster than the
// frame ticks at most; a slow one ticks less.
TEST(FocusBorderPainters, EachStyleNamesHowManyPicturesAPeriodItDraws)
{
    ensureColorRegistry();
    const struct
    {
        BorderStyleType style;
        QSizeF size;
        int pictures;
    } cases[] = {
        // The sweep's far corner, half the diagonal (50) from the centre, travels 2 pi x 50.
        { BorderStyleType::rainbow, QSizeF(80, 60), 315 },
        { BorderStyleType::rainbow, QSizeF(450, 216), 1569 },
        { BorderStyleType::rainbowthrob, QSizeF(80, 60), 1530 },
        { BorderStyleType::marchingants, QSizeF(80, 60), 800 },
        { BorderStyleType::rainbowants, QSizeF(80, 60), 15300 },
        { BorderStyleType::throb, QSizeF(80, 60), 255 },
        { BorderStyleType::throbsquare, QSizeF(450, 216), 255 },
        { BorderStyleType::solid, QSizeF(80, 60), 0 },
        { BorderStyleType::none, QSizeF(80, 60), 0 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(borderPicturesPerPeriod(c.style, c.size), c.pictures)
            << borderStyleName(c.style).toStdString();
        if (c.pictures > 0) {
            EXPECT_LT(3000 / c.pictures, FocusBorder::leastTickMs);
        }
    }
}

TEST(FocusAnimation, RunsBackAndForthForwardsOrStandsStill)
{
    using Mode = FocusAnimation::Mode;
    const struct
    {
        Mode mode;
        qint64 elapsed;
        double value;
    } cases[] = {
        { Mode::backAndForth, 0, 0.0 },
        { Mode::backAndForth, 500, 0.25 },
        { Mode::backAndForth, 2000, 1.0 },
        { Mode::backAndForth, 3000, 0.5 },
        { Mode::backAndForth, 4000, 0.0 },
        { Mode::forward, 1000, 0.5 },
        { Mode::forward, 3000, 0.5 },
        { Mode::forward, 4000, 0.0 },
        { Mode::stopped, 1234, 0.0 },
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(FocusAnimation::valueAt(c.mode, 2000, c.elapsed), c.value)
            << int(c.mode) << " " << c.elapsed;
    }
    FocusAnimation animation(2000);
    std::vector<double> told;
    QObject::connect(
        &animation, &FocusAnimation::valueChanged, [&told](double v) { told.push_back(v); });
    animation.run(Mode::backAndForth);
    EXPECT_FALSE(animation.ticking()); // nothing shows it yet
    animation.setShown(true);
    EXPECT_TRUE(animation.ticking());
    animation.advanceTo(3000);
    animation.run(Mode::stopped);
    EXPECT_FALSE(animation.ticking());
    EXPECT_EQ(told, std::vector<double>({ 0.5, 0.0 }));
}

TEST(FocusAnimation, TheFirstShownBorderSetsHowTheAnimationRuns)
{
    const struct
    {
        BorderStyleType style;
        double thickness;
        FocusAnimation::Mode expected;
    } cases[] = {
        { BorderStyleType::throbsquare, 3.0, FocusAnimation::Mode::backAndForth },
        { BorderStyleType::marchingants, 3.0, FocusAnimation::Mode::forward },
        { BorderStyleType::rainbow, 3.0, FocusAnimation::Mode::forward },
        { BorderStyleType::none, 3.0, FocusAnimation::Mode::stopped },
        { BorderStyleType::solid, 3.0, FocusAnimation::Mode::stopped },
        { BorderStyleType::marchingants, 0.0,
            FocusAnimation::Mode::backAndForth }, // no border, no change
    };
    for (const auto &c : cases) {
        QWidget parent;
        parent.resize(300, 200);
        FocusAnimation animation(2000);
        animation.run(FocusAnimation::Mode::backAndForth);
        FocusBorder border(c.style, &animation, c.thickness, mediumBlue, &parent);
        border.frame(QRectF(10, 10, 100, 40));
        QCoreApplication::processEvents();
        EXPECT_EQ(animation.mode(), c.expected)
            << borderStyleName(c.style).toStdString() << " " << c.thickness;
        // Moving the frame does not set it again.
        animation.run(FocusAnimation::Mode::backAndForth);
        border.frame(QRectF(120, 10, 100, 40));
        QCoreApplication::processEvents();
        EXPECT_EQ(animation.mode(), FocusAnimation::Mode::backAndForth);
    }
}

} // namespace
