// The wallpaper layer, painted headless: still images and videos stretched over the
// wallpaper rectangle, nothing for a missing file, and a video path not opened twice.
#include <gtest/gtest.h>

#include <QImage>
#include <QScreen>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "core/Log.h"
#include "display/ScreenSetup.h"
#include "playback/MediaPlayer.h"
#include "playback/VideoFrameSource.h"
#include "playback/WallpaperController.h"
#include "screen/WallpaperLayer.h"
#include "skins/SkinGlobals.h"

namespace {

bool near(QRgb pixel, QRgb expected, int tolerance = 40)
{
    return std::abs(qRed(pixel) - qRed(expected)) < tolerance
        && std::abs(qGreen(pixel) - qGreen(expected)) < tolerance
        && std::abs(qBlue(pixel) - qBlue(expected)) < tolerance;
}

class WallpaperLayerTest : public AppFolderTest
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("JUKEBOX_AUDIO_OUTPUT", "null");
        s_media = new QTemporaryDir;
        // Two clips of half a second: left red and right blue, and all green.
        s_error = runFfmpeg(s_media->path(),
            { "-f", "lavfi", "-i",
                "color=c=red:size=160x120:rate=25:duration=0.5,"
                "drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill",
                "-c:v", "libx264", "-pix_fmt", "yuv420p", "halves.mp4" });
        if (s_error.isEmpty()) {
            s_error = runFfmpeg(s_media->path(),
                { "-f", "lavfi", "-i", "color=c=green:size=64x64:rate=25:duration=0.5", "-c:v",
                    "libx264", "-pix_fmt", "yuv420p", "green.mp4" });
        }
    }
    static void TearDownTestSuite()
    {
        delete s_media;
        s_media = nullptr;
    }
    void SetUp() override
    {
        AppFolderTest::SetUp();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
        userPrimaryRect.reset(QRectF(0, 0, 200, 120));
        controller = std::make_unique<WallpaperController>();
        window.resize(400, 400);
    }
    void TearDown() override
    {
        controller.reset();
        userPrimaryRect.reset(QRectF());
        AppFolderTest::TearDown();
    }

    static QString media(const QString &name) { return s_media->filePath(name); }

    // A still image of four quadrants, 40 x 10: a shape quite unlike the layer's.
    QString writeQuadrants()
    {
        QImage image(40, 10, QImage::Format_ARGB32);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 40; ++x) {
                image.setPixel(x, y,
                    y < 5 ? (x < 20 ? 0xFFFF0000 : 0xFF00FF00)
                          : (x < 20 ? 0xFF0000FF : 0xFFFFFF00));
            }
        }
        const QString file = path(QStringLiteral("quadrants.png"));
        image.save(file);
        return file;
    }

    static QImage render(WallpaperLayer &layer)
    {
        QImage image(layer.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        layer.render(&image);
        return image;
    }

    void show(const QString &file, bool video)
    {
        wallpaperIsVideo = video;
        controller->filename.set(file);
        controller->active.set(true);
    }

    std::unique_ptr<WallpaperController> controller;
    QWidget window; // the layer's parent, covering the window
    static inline QTemporaryDir *s_media = nullptr;
    static inline QString s_error;
};

TEST_F(WallpaperLayerTest, AStillImageIsStretchedOverTheWholeRectangle)
{
    openLog(5);
    WallpaperLayer layer(*controller, nullptr, &window);
    show(writeQuadrants(), false);
    ASSERT_EQ(layer.shows(), WallpaperLayer::Shows::image);
    EXPECT_EQ(layer.geometry(), QRect(0, 0, 200, 120));
    ASSERT_TRUE(waitUntil([&] { return layer.hasPicture(); }));
    const QImage image = render(layer);
    EXPECT_TRUE(near(image.pixel(1, 1), 0xFFFF0000));
    EXPECT_TRUE(near(image.pixel(198, 1), 0xFF00FF00));
    EXPECT_TRUE(near(image.pixel(1, 118), 0xFF0000FF));
    EXPECT_TRUE(near(image.pixel(198, 118), 0xFFFFFF00));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("[WALLPAPER]: 🖼️ Build Wallpaper:\t")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[WALLPAPER]: 🖼️ 🖌️ Painting static image wallpaper. Width: 200 Height: 120")));

    // A new rectangle: the layer moves there and the picture is scaled to it again.
    controller->rect.set(QRectF(10, 20, 100, 300));
    EXPECT_EQ(layer.geometry(), QRect(10, 20, 100, 300));
    ASSERT_TRUE(waitUntil([&] {
        return layer.hasPicture() && render(layer).size() == QSize(100, 300)
            && near(render(layer).pixel(98, 298), 0xFFFFFF00);
    }));
    // Placed by a parent, the layer keeps the geometry it is given.
    layer.setPlacedAtOrigin(true);
    layer.setGeometry(0, 0, 100, 300);
    controller->rect.set(QRectF(50, 50, 10, 10));
    EXPECT_EQ(layer.geometry(), QRect(0, 0, 100, 300));
}

// A skin change: the old picture stays painted until the new one is decoded, so no frame
// between the two is empty; a new file that cannot be read leaves no old picture behind.
TEST_F(WallpaperLayerTest, ANewPictureReplacesTheOldOneOnlyOnceItIsDecoded)
{
    WallpaperLayer layer(*controller, nullptr, &window);
    show(writeQuadrants(), false);
    ASSERT_TRUE(waitUntil([&] { return layer.hasPicture(); }));

    // A large picture takes its time to decode: meanwhile the quadrants show.
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(QColor(0x20, 0xA0, 0xE0));
    const QString next = path(QStringLiteral("large.png"));
    ASSERT_TRUE(large.save(next));
    controller->filename.set(next);
    EXPECT_TRUE(layer.loading());
    EXPECT_FALSE(layer.hasPicture()); // not the new file's picture yet
    int painted = 0;
    while (layer.loading()) {
        EXPECT_TRUE(near(render(layer).pixel(1, 1), 0xFFFF0000));
        ++painted;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_GT(painted, 0);
    runTask(wallpapersDecoded(1000)); // nothing left to wait for
    EXPECT_TRUE(layer.hasPicture());
    EXPECT_TRUE(near(render(layer).pixel(1, 1), 0xFF20A0E0));

    // A file that is no picture: the layer shows nothing, not the picture before.
    const QString broken = path(QStringLiteral("broken.png"));
    writeFileBytes(broken, "not a picture");
    controller->filename.set(broken);
    ASSERT_TRUE(waitUntil([&] { return !layer.loading(); }));
    EXPECT_FALSE(layer.hasPicture());
    EXPECT_EQ(qAlpha(render(layer).pixel(1, 1)), 0);
}

TEST_F(WallpaperLayerTest, TheColourShowsThroughTransparentPartsAndTheOpacityFades)
{
    QImage clear(8, 8, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QString file = path(QStringLiteral("clear.png"));
    clear.save(file);
    WallpaperLayer layer(*controller, nullptr, &window);
    controller->color.set(QColor(0, 0, 255));
    show(file, false);
    ASSERT_TRUE(waitUntil([&] { return layer.hasPicture(); }));
    EXPECT_EQ(render(layer).pixel(100, 60), 0xFF0000FFu);

    controller->opacity.set(0.0);
    EXPECT_GT(layer.paintedOpacity(), 0.9); // it fades, it does not jump
    ASSERT_TRUE(waitUntil([&] { return layer.paintedOpacity() == 0.0; }, 4000));
    EXPECT_EQ(qAlpha(render(layer).pixel(100, 60)), 0);
}

TEST_F(WallpaperLayerTest, NothingShowsForAMissingFileAnEmptyNameOrWhileInactive)
{
    openLog(5);
    WallpaperLayer layer(*controller, nullptr, &window);
    show(path(QStringLiteral("missing.png")), false);
    EXPECT_EQ(layer.shows(), WallpaperLayer::Shows::nothing);
    EXPECT_FALSE(layer.isVisibleTo(nullptr));
    EXPECT_FALSE(logText().contains(QStringLiteral("Build Wallpaper")));

    const QString file = writeQuadrants();
    controller->filename.set(file);
    EXPECT_EQ(layer.shows(), WallpaperLayer::Shows::image);
    controller->active.set(false);
    EXPECT_EQ(layer.shows(), WallpaperLayer::Shows::nothing);
    controller->active.set(true);
    controller->filename.set(QString());
    EXPECT_EQ(layer.shows(), WallpaperLayer::Shows::nothing);
}

TEST_F(WallpaperLayerTest, AVideoPlaysStretchedSilentLoopingAndIsNotOpenedTwice)
{
    MediaPlayer player(
        QStringLiteral("wallpaper test"), nullptr, MediaPlayer::VideoOutput::software);
    int opens = 0;
    int ends = 0;
    // A file's start is announced as a buffer event; a file looping in place starts once.
    QObject::connect(&player, &MediaPlayer::playerEvent, [&](const PlayerEvent &event) {
        opens += event.type == PlayerEventType::buffer;
        ends += event.type == PlayerEventType::completed;
    });
    WallpaperLayer layer(*controller, &player, &window);
    controller->rect.set(QRectF(0, 0, 300, 60));
    show(media(QStringLiteral("halves.mp4")), true);
    ASSERT_EQ(layer.shows(), WallpaperLayer::Shows::video);
    EXPECT_EQ(player.volume(), 0.0);
    ASSERT_TRUE(waitUntil([&] { return layer.hasPicture(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return near(render(layer).pixel(1, 1), 0xFFFF0000); }, 5000));
    QImage image = render(layer);
    // Stretched: 4:3 over 5:1, and still the picture reaches every corner.
    EXPECT_TRUE(near(image.pixel(1, 58), 0xFFFF0000));
    EXPECT_TRUE(near(image.pixel(298, 1), 0xFF0000FF)) << std::hex << image.pixel(298, 1);
    EXPECT_TRUE(near(image.pixel(298, 58), 0xFF0000FF));
    EXPECT_EQ(qAlpha(image.pixel(150, 30)), 255);

    // A skin reload with the same background changes the look but opens nothing again;
    // the clip loops in place past its half second.
    controller->color.set(QColor(10, 10, 10));
    controller->rect.set(QRectF(0, 0, 300, 61));
    const quint64 framesBefore = player.videoFrames()->frameCount();
    EXPECT_TRUE(
        waitUntil([&] { return player.videoFrames()->frameCount() > framesBefore + 30; }, 30000));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(player.isPlaying());

    // Another file is opened at once.
    controller->filename.set(media(QStringLiteral("green.mp4")));
    ASSERT_TRUE(
        waitUntil([&] { return near(render(layer).pixel(150, 30), 0xFF008000, 60); }, 10000));
    EXPECT_EQ(opens, 2);

    // A still image in its place stops the video.
    wallpaperIsVideo = false;
    controller->filename.set(writeQuadrants());
    EXPECT_EQ(layer.shows(), WallpaperLayer::Shows::image);
    EXPECT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
}

TEST_F(WallpaperLayerTest, ReleaseStopsFollowingAndDisposesTheWallpaperPlayer)
{
    openLog(5);
    wallpaperPlayer
        = new MediaPlayer(QStringLiteral("wallpaper"), nullptr, MediaPlayer::VideoOutput::software);
    WallpaperLayer layer(*controller, nullptr, &window);
    show(media(QStringLiteral("halves.mp4")), true);
    ASSERT_TRUE(waitUntil([&] { return layer.hasPicture(); }, 10000));
    EXPECT_TRUE(
        logText().contains(QStringLiteral("VIDEOPLAYER:\t Wallpaper Initialisation complete.")));

    layer.release();
    EXPECT_EQ(wallpaperPlayer, nullptr);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("[MAINUI]: ⚓🪞🗑️ Cleaning up Wallpaper resources...")));
    EXPECT_FALSE(layer.hasPicture());
    controller->filename.set(writeQuadrants());
    EXPECT_EQ(layer.shows(), WallpaperLayer::Shows::video); // no longer follows
}

TEST_F(WallpaperLayerTest, AVideoThatCannotBeOpenedIsLoggedAndShowsBlack)
{
    openLog(1);
    MediaPlayer player(
        QStringLiteral("wallpaper test"), nullptr, MediaPlayer::VideoOutput::software);
    WallpaperLayer layer(*controller, &player, &window);
    const QString broken = path(QStringLiteral("broken.mp4"));
    writeFileBytes(broken, QByteArray(4096, 'x'));
    show(broken, true);
    ASSERT_TRUE(waitUntil(
        [&] {
            return logText().contains(
                QStringLiteral("[WALLPAPER]: 🖼️ 📽️ ❌ Failed to open video: "));
        },
        10000));
    EXPECT_EQ(layer.shows(), WallpaperLayer::Shows::video);
    EXPECT_EQ(render(layer).pixel(100, 60), 0xFF000000u);
}

// Two things above the wallpaper go away at once: the wallpaper repaints the two places in one
// paint, over a region of two rectangles, and shows its picture in both.
TEST_F(WallpaperLayerTest, WhatLayAboveInSeveralPlacesIsReplacedByThePictureInEach)
{
    WallpaperLayer layer(*controller, nullptr, &window);
    show(writeQuadrants(), false);
    ASSERT_TRUE(waitUntil([&] { return layer.hasPicture(); }));
    const auto cover = [this](const QRect &area) {
        auto *widget = new QWidget(&window);
        widget->setAutoFillBackground(true);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, Qt::magenta);
        widget->setPalette(palette);
        widget->setGeometry(area);
        return widget;
    };
    QWidget *left = cover(QRect(10, 10, 40, 30));
    QWidget *right = cover(QRect(140, 70, 50, 40));
    window.show();
    const auto onScreen = [this] {
        return window.screen()
            ->grabWindow(window.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto magentaAt = [&](const QImage &image) {
        return std::pair { image.pixel(20, 20) == 0xFFFF00FFu,
            image.pixel(150, 80) == 0xFFFF00FFu };
    };
    ASSERT_TRUE(waitUntil([&] { return magentaAt(onScreen()) == std::pair { true, true }; }));
    left->hide();
    right->hide();
    EXPECT_TRUE(waitUntil([&] { return magentaAt(onScreen()) == std::pair { false, false }; }));
    const QImage shown = onScreen();
    const QImage picture = render(layer);
    for (const QRect &area : { left->geometry(), right->geometry() }) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                ASSERT_EQ(shown.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
            }
        }
    }
    window.hide();
    delete left;
    delete right;
}

} // namespace
