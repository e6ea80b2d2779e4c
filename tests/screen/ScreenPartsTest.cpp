// Small parts the screen is built from: the rebuild over several values, the picture
// element, the animation curves and the fade-and-slide page transition.
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>

#include "TestSupport.h"
#include "core/Log.h"
#include "models/IconGlyphs.h"
#include "screen/BuildImage.h"
#include "screen/Easing.h"
#include "screen/FadeSlideRoute.h"
#include "screen/MultiNotifierBuilder.h"

// The builder must gather several changes into one rebuild, and let go of its sources when it is
// destroyed. Its callback gets no arguments and reads the three values itself, so each tuple
// records what a rebuild would really have shown.
TEST(MultiNotifier, ValuesThatChangeInOneTurnAreSeenTogetherInOneRebuild)
{
    Observable<int> a(1);
    Observable<QString> b(QStringLiteral("x"));
    Observable<bool> c(false);
    std::vector<std::tuple<int, QString, bool>> builds;
    {
        // The builder lives in an inner block so that it is destroyed while the three observables
        // still exist and their listener counts can be read afterwards.
        MultiNotifierBuilder builder([&] { builds.emplace_back(a.value(), b.value(), c.value()); });
        builder.listen(a).listen(b).listen(c);
        // Two sources change before the event loop runs. One rebuild must then see both, giving
        // (2, "x", true), with no entry for the state in between.
        a = 2;
        c = true;
        EXPECT_TRUE(builds.empty()); // not before the event loop turns
        QCoreApplication::processEvents();
        ASSERT_EQ(builds.size(), 1u);
        EXPECT_EQ(builds[0], std::make_tuple(2, QString("x"), true));
        b = QStringLiteral("y");
        QCoreApplication::processEvents();
        ASSERT_EQ(builds.size(), 2u);
        EXPECT_EQ(std::get<1>(builds[1]), QString("y"));
    }
    EXPECT_EQ(a.listenerCount() + b.listenerCount() + c.listenerCount(), 0);
}

class Pictures : public AppFolderTest
{
};

TEST_F(Pictures, BuildImageFitsTheFileOrShowsTheImageIcon)
{
    openLog(5);
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(QColor(0x20, 0x80, 0xE0));
    ASSERT_TRUE(wide.save(path("wide.png"), "PNG"));

    // The height comes before the width in this call: 80, 120 gives a box 120 wide and 80 high.
    std::unique_ptr<QWidget> picture(BuildImage(path("wide.png"), 80, 120));
    auto *box = qobject_cast<ImageBox *>(picture.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->size(), QSize(120, 80));
    // The scale is the smaller of 120/400 and 80/100, which is 0.3, so the 400 x 100 picture
    // becomes 120 x 30.
    EXPECT_EQ(box->image().size(), QSize(120, 30)); // decoded at the fitted size
    const QImage shown = box->grab().toImage();
    // A picture 30 px high in a box of 80 leaves bands of 25 px above and below. Row 40 therefore
    // lies in the picture and row 5 in the upper band.
    EXPECT_EQ(shown.pixelColor(60, 40), QColor(0x20, 0x80, 0xE0)); // centred
    EXPECT_NE(shown.pixelColor(60, 5), QColor(0x20, 0x80, 0xE0)); // letterboxed
    EXPECT_TRUE(logText().contains(
        "BuildImage:\tImage Widget:\t\"" + path("wide.png") + "\" (120.0 x 80.0)"));

    // No path and a path to a file that does not exist end alike. The icon keeps its own 48 x 48
    // size and does not take the 120 x 80 asked for.
    for (const QString &missing : { QString(), path("gone.png") }) {
        std::unique_ptr<QWidget> icon(BuildImage(missing, 80, 120));
        auto *glyph = qobject_cast<IconGlyph *>(icon.get());
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->codePoint(), Glyphs::missingImage);
        EXPECT_EQ(glyph->size(), QSize(48, 48));
        EXPECT_TRUE(logText().contains("BuildImage:\tImage file not found: " + missing));
    }
}

// Each case gives a time x and the expected height y, with 0.002 allowed for the numeric solution.
// Ease-in and ease-out mirror each other, so their values at 0.5 add up to 1 (0.3153 + 0.6847).
TEST(Curves, CubicCurvesThroughTheirControlPoints)
{
    struct Case
    {
        const char *name;
        QEasingCurve curve;
        double x;
        double y;
    } cases[] = {
        { "ease-in-out", easeInOutCurve(), 0.5, 0.5 },
        { "ease-in-out", easeInOutCurve(), 0.25, 0.1291 },
        { "ease-in", easeInCurve(), 0.5, 0.3153 },
        { "ease-out", easeOutCurve(), 0.5, 0.6847 },
        { "ease-out", easeOutCurve(), 1.0, 1.0 },
        { "ease-in", easeInCurve(), 0.0, 0.0 },
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(c.curve.valueForProgress(c.x), c.y, 0.002) << c.name << " at " << c.x;
    }
    EXPECT_DOUBLE_EQ(phaseProgress(0.1, 0.2, 0.4), 0.0);
    // The time is measured within the phase from 0.2 to 0.4: (0.3 - 0.2) / (0.4 - 0.2) = 0.5.
    // Times outside it are held at 0 or 1.
    EXPECT_DOUBLE_EQ(phaseProgress(0.3, 0.2, 0.4), 0.5);
    EXPECT_DOUBLE_EQ(phaseProgress(0.9, 0.2, 0.4), 1.0);
    EXPECT_DOUBLE_EQ(phaseProgress(0.3, 0.5, 0.5), 0.0); // an empty phase
}

TEST(PageTransition, FadesInAndSlidesUpOverThePageItReplaces)
{
    // Red stands for the old page and blue for the new one, so a single pixel tells which of them
    // shows.
    QPixmap replaced(400, 300);
    replaced.fill(Qt::red);
    auto *page = new QWidget;
    // A child widget does not paint its own background unless told to. Without this the blue would
    // be missing from the grabbed pictures.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    page->setPalette(palette);
    FadeSlideRoute route(page, replaced);
    route.resize(400, 300);
    route.show();
    route.start();
    ASSERT_TRUE(route.transitioning());
    ASSERT_NE(qobject_cast<QGraphicsOpacityEffect *>(page->graphicsEffect()), nullptr);

    // At the midpoint the curve also gives 0.5, so this checks only the size of the slide: 1 % of
    // the 300 px height, half of it still to go, is 1.5 px. The step at 0.25 is what tells the
    // curve from a straight line.
    route.setProgress(0.5);
    EXPECT_NEAR(route.pageOpacity(), 0.5, 1e-6);
    EXPECT_NEAR(route.pageOffset(), 0.01 * 300 * 0.5, 1e-6);
    route.setProgress(0.25);
    EXPECT_NEAR(route.pageOpacity(), 0.1291, 0.002); // shaped by the ease-in-out curve
    EXPECT_EQ(page->y(), 3); // 2.6 px below its place, rounded
    const QImage midway = route.grab().toImage();
    EXPECT_EQ(midway.pixelColor(200, 1), QColor(Qt::red)); // the replaced page above the slid page
    // At opacity 0.1291 red is about 255 x 0.87 = 222 and blue about 255 x 0.13 = 33, so both
    // limits leave room for rounding.
    const QColor blend = midway.pixelColor(200, 150);
    EXPECT_GT(blend.red(), 0xC0); // mostly the old page still
    EXPECT_GT(blend.blue(), 0x10);

    bool finished = false;
    QObject::connect(&route, &FadeSlideRoute::finished, [&] { finished = true; });
    ASSERT_TRUE(waitUntil([&] { return finished; }, 3000));
    EXPECT_EQ(page->graphicsEffect(), nullptr); // no off-screen pass once it stands
    EXPECT_EQ(page->geometry(), QRect(0, 0, 400, 300));
    // This is the pixel that was red midway, when the page's top edge still lay below it.
    EXPECT_EQ(route.grab().toImage().pixelColor(200, 1), QColor(Qt::blue));
}
