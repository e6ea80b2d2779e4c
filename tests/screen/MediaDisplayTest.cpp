// The media display: where it stands, how it shows, the zoom, and a real video in it.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QTemporaryDir>

#include "DisplayFixture.h"
#include "MediaFixtures.h"
#include "RecordingPresenter.h"
#include "core/Log.h"
#include "display/ScreenAreas.h"
#include "library/MediaKindFlags.h"
#include "models/DisplayLooks.h"
#include "models/MediaDisplayState.h"
#include "models/Snackbar.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayState.h"
#include "playback/PlaybackReset.h"
#include "playback/TrackPlayer.h"
#include "playback/VideoFrameSource.h"
#include "screen/MediaDisplay.h"
#include "screen/MediaVideoView.h"
#include "screen/VideoSurface.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

const QColor wallpaper(0x12, 0x34, 0x56);

// Whether a pixel is within a video's colour noise of the colour wanted.
bool near(QColor pixel, QColor want)
{
    return qAbs(pixel.red() - want.red()) < 40 && qAbs(pixel.green() - want.green()) < 40
        && qAbs(pixel.blue() - want.blue()) < 40;
}

class MediaDisplayTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        singleScreenActive = true;
        skinScale.reset(SkinScale { 1.5, 1.5 });
        displayDefinitions = { definition(1, 0, 0, 1, 1, 1), definition(2, 0, 0, 1, 1, 1),
            definition(3, 0, 0, 1, 1, 1), definition(4, 0, 0, 1, 1, 1),
            definition(5, 100, 40, 640, 360, 1) };
        primaryArea.reset(QRectF(0, 0, 1280, 720));
        secondaryArea.reset(QRectF(0, 0, 1280, 720));
        mediaDisplayVisible.reset(true);
        mediaOpacity.reset(1.0);
        isVideoMedia.reset(true);
        // The layer of the secondary area, over a wallpaper.
        background = std::make_unique<WallpaperStandIn>(QSize(1280, 720), wallpaper);
        layer = new QWidget(background.get());
        layer->setGeometry(background->rect());
    }
    void TearDown() override
    {
        background.reset();
        displayDefinitions.clear();
        primaryArea.reset(QRectF());
        secondaryArea.reset(QRectF());
        isVideoMedia.reset(false);
        snackbarQueue().clear();
        DisplayFixture::TearDown();
    }
    MediaDisplay *makeDisplay(MediaPlayer *player = nullptr)
    {
        auto *display = new MediaDisplay(layer, player);
        display->setGeometry(layer->rect());
        return display;
    }
    // A 320 x 180 display at 100,100 of the shown layer, playing the player's video.
    MediaDisplay *makeVideoDisplay(MediaPlayer &player)
    {
        skinScale.reset(SkinScale { 1.0, 1.0 });
        displayDefinitions[4] = definition(5, 100, 100, 320, 180, 1);
        MediaDisplay *display = makeDisplay(&player);
        background->show();
        return display;
    }
    // A 4:3 video of the given length, its left half red and its right half blue, played
    // without sound; empty when it cannot be made.
    static QString halvesVideo(const QTemporaryDir &folder, int seconds)
    {
        qputenv("JUKEBOX_AUDIO_OUTPUT", "null");
        const QString video = folder.filePath(QStringLiteral("halves.mp4"));
        const bool made
            = runFfmpeg({ "-f", "lavfi", "-i",
                            QStringLiteral("color=c=red:size=160x120:rate=25:duration=%1,"
                                           "drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill")
                                .arg(seconds) },
                { "-c:v", "libx264", "-pix_fmt", "yuv420p" }, video);
        return made ? video : QString();
    }

    std::unique_ptr<WallpaperStandIn> background;
    QWidget *layer = nullptr;
};

TEST_F(MediaDisplayTest, OnOneMonitorTheMiniDisplayStandsAtTheScaledSkinRectangle)
{
    MediaDisplay *display = makeDisplay();
    // [Display5] 100, 40, 640 x 360 at scale 1.5: left 150, top 60, right 1110, bottom 600.
    EXPECT_EQ(display->displayRect(), QRect(150, 60, 960, 540));
    const QImage image = shot(*background);
    EXPECT_GT(
        shareOf(image, QRect(152, 62, 956, 536), Qt::black, 0), 0.99); // no picture yet: black
    EXPECT_GT(shareOf(image, QRect(0, 0, 1280, 58), wallpaper, 0), 0.99);
    EXPECT_GT(shareOf(image, QRect(1112, 0, 168, 720), wallpaper, 0), 0.99);
    // Values the set-up writes are for two monitors; the mini display keeps to the skin.
    mediaDisplayPosition.set(QPointF(5, 5));
    EXPECT_EQ(display->targetRect(), QRect(150, 60, 960, 540));
    // The pointer passes around the display, not over it.
    EXPECT_EQ(layer->mask(), QRegion(QRect(150, 60, 960, 540)));

    // Two monitors: the rectangle the set-up gives (the whole second monitor).
    singleScreenActive = false;
    mediaDisplaySize.set(QSizeF(1280, 720));
    mediaDisplayPosition.set(QPointF(0, 0));
    EXPECT_EQ(display->targetRect(), QRect(0, 0, 1280, 720));
}

TEST_F(MediaDisplayTest, TheBackgroundShowsAtTheOpacityAndTheContentAtItsSquare)
{
    background = std::make_unique<WallpaperStandIn>(QSize(1280, 720), QColor(0, 0, 0));
    layer = new QWidget(background.get());
    layer->setGeometry(background->rect());
    mediaOpacity.reset(0.5);
    mediaDisplayBackColor.reset(QColor(255, 255, 255));
    MediaDisplay *display = makeDisplay();
    EXPECT_EQ(display->paintedOpacity(), 0.5);
    EXPECT_DOUBLE_EQ(display->content()->surface()->paintOpacity(), 0.25);
    // White at 0.5 over black, then the black content at 0.25 over that.
    const QColor pixel = shot(*background).pixelColor(600, 300);
    EXPECT_NEAR(pixel.red(), 96, 3);
    // Out of range opacities are kept within 0 to 1.
    mediaOpacity.set(4.0);
    ASSERT_TRUE(waitUntil([display] { return display->paintedOpacity() == 1.0; }, 3000));
}

TEST_F(MediaDisplayTest, ItGoesOffstageWhenHiddenAndOnOneMonitorDuringASaver)
{
    MediaDisplay *display = makeDisplay();
    ASSERT_TRUE(display->onStage());
    screenSaverReady.set(true);
    EXPECT_FALSE(display->onStage());
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    singleScreenActive = false; // the saver runs on the other monitor
    mediaOpacity.set(0.9);
    EXPECT_TRUE(display->onStage());
    screenSaverReady.set(false);

    // Hidden: off stage at once, and a move then takes half a second.
    singleScreenActive = true;
    mediaDisplayVisible.set(false);
    EXPECT_FALSE(display->onStage());
    playerExpanded.set(true);
    mediaDisplayPosition.set(QPointF(0, 0));
    mediaDisplaySize.set(QSizeF(1280, 720));
    EXPECT_EQ(display->targetRect(), QRect(0, 0, 1280, 720));
    EXPECT_TRUE(
        waitUntil([display] { return display->displayRect() == QRect(0, 0, 1280, 720); }, 900));
}

TEST_F(MediaDisplayTest, ZoomExpandsTheMiniDisplayAndPutsItBack)
{
    openLog(5);
    notificationsEnabled.reset(true);
    snackbarsSuppressed.reset(false);
    visualisationTransparency = 60;
    QueueItem item;
    item.title = QStringLiteral("Title");
    item.artist = QStringLiteral("Artist");
    item.album = QStringLiteral("Album");
    nowPlaying.reset(item);
    RecordingPresenter presenter;
    snackbarQueue().setPresenter(&presenter);
    releaseScreenSaver(SaverBlocker::startup);
    ASSERT_TRUE(screenSaverAllowed.value());
    MediaDisplay *display = makeDisplay();

    runTask(toggleMediaZoom());
    EXPECT_TRUE(playerExpanded.value());
    EXPECT_FALSE(screenSaverAllowed.value());
    EXPECT_EQ(mediaOpacity.value(), 1.0);
    EXPECT_EQ(display->targetRect(), QRect(0, 0, 1280, 720));
    ASSERT_TRUE(waitUntil([&presenter] { return !presenter.shown.empty(); }));
    const SnackbarRequest &notice = presenter.shown.front().first;
    EXPECT_EQ(notice.title, QStringLiteral("Title"));
    EXPECT_EQ(notice.line2, QStringLiteral("Artist"));
    EXPECT_EQ(notice.line3, QStringLiteral("Album"));
    EXPECT_EQ(notice.backgroundColor, QColor(0, 0, 0, 128));
    EXPECT_EQ(notice.iconBoxSize, 110);
    EXPECT_TRUE(
        waitUntil([display] { return display->displayRect() == QRect(0, 0, 1280, 720); }, 2000));
    EXPECT_GT(shareOf(shot(*background), QRect(0, 0, 1280, 720), Qt::black, 0), 0.99);

    // Back while playing: the opacity of the setting; the saver may start again unless
    // something else holds it.
    playState.set(PlayState::playing);
    runTask(toggleMediaZoom());
    EXPECT_FALSE(playerExpanded.value());
    EXPECT_TRUE(screenSaverAllowed.value());
    EXPECT_DOUBLE_EQ(mediaOpacity.value(), 0.6);
    EXPECT_EQ(display->targetRect(), QRect(150, 60, 960, 540));
    EXPECT_EQ(
        QRectF(mediaDisplayPosition.value(), mediaDisplaySize.value()), QRectF(150, 60, 960, 540));

    // Back while idle: the display goes see-through and the queue shows fully. Another
    // hold (the options menu) keeps the saver away after the zoom's own goes.
    playState.set(PlayState::stopped);
    queueDisplay().opacity.set(0.3);
    holdScreenSaver(SaverBlocker::optionsMenu);
    runTask(toggleMediaZoom());
    runTask(toggleMediaZoom());
    EXPECT_FALSE(screenSaverAllowed.value());
    releaseScreenSaver(SaverBlocker::optionsMenu);
    EXPECT_EQ(mediaOpacity.value(), 0.0);
    EXPECT_EQ(queueDisplay().opacity.value(), 1.0);
    const QString log = logText();
    EXPECT_TRUE(log.contains("\tSetting player window to full-screen and blocking Screensaver."));
    EXPECT_TRUE(log.contains("\tPlayer is not idle. Mini-display mode transparency set: 0.6."));

    // Two monitors: nothing but the log line.
    singleScreenActive = false;
    runTask(toggleMediaZoom());
    EXPECT_FALSE(playerExpanded.value());
    EXPECT_TRUE(logText().contains("\tMini-display mode is disabled, Zoom ignored."));
    snackbarQueue().clear();
    snackbarQueue().setPresenter(nullptr);
}

// The display's layer lies over the main layer, and the notification layer over both. Opaque,
// the display needs nothing beneath it repainted for a new picture; showing through, it does.
TEST_F(MediaDisplayTest, AnOpaqueDisplayRepaintsNothingBeneathIt)
{
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    QWidget window;
    window.resize(1280, 720);
    auto *beneath = new WallpaperStandIn(QSize(1280, 720), wallpaper);
    beneath->setParent(&window);
    layer = new QWidget(&window);
    layer->setGeometry(window.rect());
    MediaDisplay *display = makeDisplay();
    auto *notifications = new QWidget(&window);
    notifications->setGeometry(window.rect());
    notifications->setAttribute(Qt::WA_TransparentForMouseEvents);
    VideoSurface *surface = display->content()->surface();
    PaintCounter beneathPaints, surfacePaints;
    beneath->installEventFilter(&beneathPaints);
    surface->installEventFilter(&surfacePaints);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return beneathPaints.paints > 0 && surfacePaints.paints > 0; }));
    const auto newPicture = [&] {
        beneathPaints.paints = 0;
        const int before = surfacePaints.paints;
        surface->update();
        return waitUntil([&] { return surfacePaints.paints > before; });
    };
    const QRect inside(152, 62, 956, 536);
    for (const double opacity : { 1.0, 0.5 }) {
        mediaOpacity.set(opacity);
        ASSERT_TRUE(waitUntil([&] { return display->paintedOpacity() == opacity; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); // the fade's last step
        EXPECT_EQ(display->paintsOpaque(), opacity == 1.0);
        ASSERT_TRUE(newPicture());
        EXPECT_EQ(beneathPaints.paints > 0, opacity < 1.0) << opacity;
        // What shows: the black display, at full opacity or through it the wallpaper.
        const QImage image = window.grab().toImage();
        EXPECT_GT(shareOf(image, QRect(0, 0, 1280, 58), wallpaper, 0), 0.99);
        if (opacity == 1.0) {
            EXPECT_GT(shareOf(image, inside, Qt::black, 0), 0.99);
        } else {
            EXPECT_EQ(shareOf(image, inside, Qt::black, 0), 0.0);
            EXPECT_EQ(shareOf(image, inside, wallpaper, 0), 0.0);
        }
    }
}

TEST_F(MediaDisplayTest, AudioWithTheVisualizerOnShowsTheVisualizer)
{
    visualizerEnabled = true;
    isVideoMedia.reset(false);
    int made = 0;
    MediaVideoView::visualizerFactory() = [&made](QWidget *parent) {
        ++made;
        return new QWidget(parent);
    };
    MediaDisplay *display = makeDisplay();
    EXPECT_EQ(display->content()->shows(), MediaVideoView::Shows::visualizer);
    EXPECT_EQ(made, 1);
    isVideoMedia.set(true);
    EXPECT_EQ(display->content()->shows(), MediaVideoView::Shows::video);
    EXPECT_TRUE(display->content()->visualizer()->isHidden());
    MediaVideoView::visualizerFactory() = nullptr;
}

TEST_F(MediaDisplayTest, AVideoOnTheTrackPlayerShowsInTheDisplay)
{
    QTemporaryDir folder;
    const QString video = halvesVideo(folder, 2);
    ASSERT_FALSE(video.isEmpty());
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    ASSERT_TRUE(player.videoFrames() && player.videoFrames()->isValid());
    MediaDisplay *display = makeVideoDisplay(player);
    player.open(video);
    VideoSurface *surface = display->content()->surface();
    ASSERT_TRUE(waitUntil(
        [&] { return player.videoFrames()->frameCount() > 0 && surface->paintedFrames() > 0; },
        10000));
    EXPECT_EQ(player.videoFrames()->targetSize(), QSize(320, 180));
    const QImage image = shot(*background);
    // 4:3 in 320 x 180 is 240 wide, centred: black bars of 40 at each side.
    EXPECT_TRUE(near(image.pixelColor(100 + 20, 190), Qt::black));
    EXPECT_TRUE(near(image.pixelColor(100 + 100, 190), Qt::red))
        << image.pixelColor(200, 190).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(100 + 220, 190), Qt::blue))
        << image.pixelColor(320, 190).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(100 + 300, 190), Qt::black));
    EXPECT_EQ(image.pixelColor(50, 50), wallpaper);
    player.stop();
    delete display;
}

// What a paint event covered, for each paint of the widget it watches.
class PaintSpy : public QObject
{
public:
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            rects.push_back(static_cast<QPaintEvent *>(event)->rect());
        }
        return false;
    }
};

// The bars beside a letterboxed video stay black from one picture to the next, so a new
// picture repaints the video's rectangle only, and the display still shows the whole.
TEST_F(MediaDisplayTest, ANewPictureRepaintsOnlyTheVideoBetweenItsBars)
{
    QTemporaryDir folder;
    const QString video = halvesVideo(folder, 4);
    ASSERT_FALSE(video.isEmpty());
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    ASSERT_TRUE(player.videoFrames() && player.videoFrames()->isValid());
    MediaDisplay *display = makeVideoDisplay(player);
    VideoSurface *surface = display->content()->surface();
    PaintSpy spy(surface);
    player.open(video);
    // 4:3 in 320 x 180 is 240 wide, centred.
    const QRect inSurface(40, 0, 240, 180);
    ASSERT_TRUE(waitUntil(
        [&] { return player.videoFrames()->pictureRect() == inSurface && !spy.rects.empty(); },
        10000));
    spy.rects.clear();
    ASSERT_TRUE(waitUntil([&] { return spy.rects.size() >= 5; }, 10000));
    for (const QRect &painted : spy.rects) {
        EXPECT_EQ(painted, inSurface);
    }
    const QImage image = shot(*background);
    for (const int x : { 101, 139, 381, 418 }) {
        EXPECT_TRUE(near(image.pixelColor(x, 190), Qt::black)) << x;
    }
    EXPECT_TRUE(near(image.pixelColor(141, 101), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(378, 278), Qt::blue));
    EXPECT_EQ(image.pixelColor(50, 50), wallpaper);
    player.stop();
    delete display;
}

} // namespace
