// The catalogue makes each drawing saver by name; each runs on real timers in the widget
// that hosts it and stops when the widget goes.
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPointer>

#include "TestSupport.h"
#include "savers/SaverCatalogue.h"
#include "savers/SaverWidget.h"
#include "savers/SlideshowSaver.h"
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
        // Started after the first frame, and something on screen (the slideshow's first
        // slide comes after its shortest interval, three seconds).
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
            10000))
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

// A saver that asks to have only what changed repainted must name all of it: a frame kept and
// repainted only in the parts it asked for (as its widget repaints) stays the frame painted
// whole, over a few hundred frames of each saver, through crashes, new rounds and reveals.
// And a saver that leaves out what a paint does not reach must still draw all of what it
// does: boxes repainted at random come out as in the whole frame.
TEST(SaverCatalogue, RepaintingOnlyTheAskedPartsKeepsEveryFrameWhole)
{
    QTemporaryDir pictures;
    QImage picture(96, 54, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    ASSERT_TRUE(picture.save(pictures.filePath("a.png")));
    slideShowPath = pictures.path();
    mazeSolveSpeed = 10;
    mazeFinalDelay = 2;
    const QSize area(640, 360);
    for (const auto &[name, type] : catalogue) {
        SCOPED_TRACE(name.toStdString());
        ManualSaverTimers timers;
        SaverRandom random(9);
        SaverRandom where(5);
        const auto saver = makeSaver(name, timers, random);
        QRegion asked;
        bool whole = true;
        saver->setRepaintRequest([&](const QRectF &part) {
            if (part.isEmpty()) {
                whole = true;
            } else {
                asked += part.toAlignedRect();
            }
        });
        saver->setUp(QSizeF(area));
        QImage kept(area, QImage::Format_ARGB32_Premultiplied);
        // Beneath a saver that paints opaquely the host paints nothing, so whatever was
        // there before (a colour no saver draws) must not show through.
        const QColor beneath = saver->paintsOpaquely() ? QColor(1, 254, 3) : QColor(Qt::black);
        const auto paintWhole = [&] {
            QImage frame(area, QImage::Format_ARGB32_Premultiplied);
            frame.fill(beneath);
            QPainter painter(&frame);
            saver->paint(painter, QSizeF(area));
            return frame;
        };
        kept = paintWhole();
        whole = false;
        saver->afterFirstFrame();
        if (name == "slideshow") {
            ASSERT_TRUE(
                waitUntil([&] { return !qobject_cast<SlideshowSaver *>(saver.get())->loading; }));
        }
        for (int frame = 0; frame < 400; ++frame) {
            timers.advance(Saver::frameIntervalMs);
            if (name == "slideshow") {
                waitUntil(
                    [&] { return !qobject_cast<SlideshowSaver *>(saver.get())->isLoadingSlide(); });
            }
            if (whole) {
                kept = paintWhole();
            } else if (!asked.isEmpty()) {
                QPainter painter(&kept);
                painter.setClipRegion(asked);
                painter.fillRect(kept.rect(), beneath);
                saver->paint(painter, QSizeF(area));
            }
            whole = false;
            asked = QRegion();
            ASSERT_EQ(kept, paintWhole()) << "frame " << frame;
            if (saver->paintsOpaquely() && frame % 50 == 0) {
                const QImage whole = paintWhole();
                const auto *pixels = reinterpret_cast<const QRgb *>(whole.constBits());
                ASSERT_EQ(
                    std::count(pixels, pixels + whole.width() * whole.height(), beneath.rgb()), 0)
                    << "frame " << frame;
            }
            // Boxes repainted for another layer over the saver (the song information's): the
            // saver draws there what the whole frame shows, whatever it leaves out elsewhere.
            QRegion boxes;
            for (int b = 0; b < 3; ++b) {
                boxes += QRect(where.nextInt(area.width()), where.nextInt(area.height()),
                    20 + where.nextInt(200), 10 + where.nextInt(60));
            }
            {
                QPainter painter(&kept);
                painter.setClipRegion(boxes);
                painter.fillRect(kept.rect(), beneath);
                saver->paint(painter, QSizeF(area));
            }
            ASSERT_EQ(kept, paintWhole()) << "boxes over frame " << frame;
        }
    }
    runEventsFor(200);
    resetSaverSettingsForTesting();
}
