// The catalogue makes each drawing saver by name; each runs on real timers in the widget
// that hosts it and stops when the widget goes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include "TestSupport.h"
#include "savers/SaverCatalogue.h"
#include "savers/SaverWidget.h"
#include "settings/SaverSettings.h"

namespace {

const QList<QPair<QString, QString>> catalogue = {
    { "blank", "BlankSaver" },
    { "bubbles", "BubblesSaver" },
    { "life", "LifeSaver" },
    { "mondrian", "MondrianSaver" },
    { "rain", "RainSaver" },
    { "slideshow", "SlideshowSaver" },
    { "stars", "StarsSaver" },
    { "warp", "WarpSaver" },
    { "tron", "TronSaver" },
    { "pipes", "PipesSaver" },
    { "lines", "LinesSaver" },
    { "maze", "MazeSaver" },
};

} // namespace

TEST(SaverCatalogue, MakesEachSaverByName)
{
    ManualSaverTimers timers;
    SaverRandom random(1);
    for (const auto &[name, type] : catalogue) {
        const auto saver = makeSaver(name, timers, random);
        ASSERT_NE(saver, nullptr) << name.toStdString();
        EXPECT_EQ(QString(saver->metaObject()->className()), type);
    }
    for (const QString name : { "", "Rain", "Blank", "none", "windows", "random", "matrix" }) {
        EXPECT_EQ(makeSaver(name, timers, random), nullptr) << name.toStdString();
    }
}

TEST(SaverCatalogue, EverySaverDrawsInItsWidgetAndStopsWithIt)
{
    QTemporaryDir pictures;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(pictures.filePath("a.png")));
    ASSERT_TRUE(picture.save(pictures.filePath("b.jpg")));
    slideShowPath = pictures.path();
    slideShowInterval = 1;
    starsQuantity = 100;
    warpPoints = 50;

    for (const auto &[name, type] : catalogue) {
        if (name == "blank") {
            continue; // draws black only: its own test below
        }
        Saver *made = nullptr;
        auto widget = std::make_unique<SaverWidget>(
            [&, name = name](SaverTimers &timers, SaverRandom &random) {
                auto saver = makeSaver(name, timers, random);
                made = saver.get();
                return saver;
            },
            QSizeF(320, 200));
        ASSERT_NE(made, nullptr);
        widget->grab();
        // Started after the first frame, and something on screen.
        bool drawn = false;
        ASSERT_TRUE(waitUntil(
            [&] {
                const QImage frame = widget->grab().toImage();
                for (int y = 0; y < frame.height() && !drawn; y += 2) {
                    for (int x = 0; x < frame.width() && !drawn; x += 2) {
                        drawn = qGray(frame.pixel(x, y)) > 16;
                    }
                }
                return drawn && widget->timers().runningCount() > 0;
            },
            3000))
            << name.toStdString();
        const QPointer<Saver> watched(made);
        widget.reset();
        EXPECT_TRUE(watched.isNull());
    }
    // Let a slideshow decode that was still running end with nobody to hand it to.
    runEventsFor(200);
    resetSaverSettingsForTesting();
}

TEST(SaverCatalogue, BlankCoversItsAreaWithOpaqueBlackAndRunsNoTimers)
{
    ManualSaverTimers timers;
    SaverRandom random(1);
    const auto saver = makeSaver("blank", timers, random);
    ASSERT_NE(saver, nullptr);
    saver->setUp(QSizeF(40, 30));
    saver->afterFirstFrame();
    // Drawn over white, not black: the box itself must be opaque black, edge to edge.
    QImage frame(48, 36, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    {
        QPainter painter(&frame);
        saver->paint(painter, QSizeF(40, 30));
    }
    EXPECT_EQ(frame.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(39, 29), qRgb(0, 0, 0));
    EXPECT_EQ(frame.pixel(40, 29), qRgb(255, 255, 255));
    EXPECT_EQ(frame.pixel(39, 30), qRgb(255, 255, 255));
    EXPECT_EQ(timers.runningCount(), 0);
}
