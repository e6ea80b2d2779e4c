#include <QTemporaryDir>

#include "TestSupport.h"
#include "playback/MediaPlayer.h"
#include "playback/VideoFrameSource.h"

namespace {

// Short videos made at test time: left half red, right half blue, 160 x 120 (4:3); red at
// half opacity with an alpha channel; and a 16:9 one with a subtitle all through it.
class VideoFrameSourceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        qputenv("JUKEBOX_AUDIO_OUTPUT", "null");
        s_dir = new QTemporaryDir;
        s_error = runFfmpeg(s_dir->path(),
            { "-f", "lavfi", "-i",
                "color=c=red:size=160x120:rate=25:duration=1,"
                "drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill",
                "-c:v", "libx264", "-pix_fmt", "yuv420p", "halves.mp4" });
        if (s_error.isEmpty()) {
            s_error = runFfmpeg(s_dir->path(),
                { "-f", "lavfi", "-i",
                    "color=c=red@0.5:size=160x120:rate=25:duration=1,format=argb", "-c:v", "qtrle",
                    "alpha.mov" });
        }
        if (s_error.isEmpty()) {
            writeFileBytes(s_dir->filePath(QStringLiteral("words.srt")),
                "1\n00:00:00,000 --> 00:00:05,000\nWORDS UNDER THE PICTURE\n");
            s_error = runFfmpeg(s_dir->path(),
                { "-f", "lavfi", "-i", "color=c=green:size=320x180:rate=25:duration=2", "-i",
                    "words.srt", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:s", "mov_text",
                    "subtitled.mp4" });
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString(); }

    static QString video(const char *name = "halves.mp4")
    {
        return s_dir->filePath(QString::fromLatin1(name));
    }

    // Plays the video into a target of the given size and returns the first picture.
    static QImage firstFrame(MediaPlayer &player, QSize target)
    {
        VideoFrameSource *frames = player.videoFrames();
        frames->setTargetSize(target);
        player.open(video());
        EXPECT_TRUE(waitUntil([&] { return frames->frameCount() > 0; }, 10000));
        return frames->frame();
    }

    // Whether every pixel has the full fourth byte Qt's RGB32 wants.
    static bool allOpaque(const QImage &frame)
    {
        for (int y = 0; y < frame.height(); ++y) {
            const auto *line = reinterpret_cast<const quint32 *>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                if ((line[x] >> 24) != 0xFFu) {
                    return false;
                }
            }
        }
        return true;
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_error;
};

bool near(QRgb pixel, QRgb expected)
{
    return std::abs(qRed(pixel) - qRed(expected)) < 40
        && std::abs(qGreen(pixel) - qGreen(expected)) < 40
        && std::abs(qBlue(pixel) - qBlue(expected)) < 40;
}

TEST_F(VideoFrameSourceTest, StretchedPictureFillsTheTargetWithTheRightColours)
{
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    ASSERT_TRUE(player.videoFrames() && player.videoFrames()->isValid());
    player.videoFrames()->setFit(VideoFrameSource::Fit::stretch);
    const QImage frame = firstFrame(player, QSize(320, 90));
    ASSERT_EQ(frame.size(), QSize(320, 90));
    // No bars: the corners hold the picture, red on the left and blue on the right.
    EXPECT_TRUE(near(frame.pixel(1, 1), qRgb(255, 0, 0))) << std::hex << frame.pixel(1, 1);
    EXPECT_TRUE(near(frame.pixel(1, 88), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(frame.pixel(318, 1), qRgb(0, 0, 255))) << std::hex << frame.pixel(318, 1);
    EXPECT_TRUE(near(frame.pixel(318, 88), qRgb(0, 0, 255)));
    // Qt's RGB32 wants the fourth byte full, whatever libmpv left there.
    const auto *bytes = reinterpret_cast<const quint32 *>(frame.constBits());
    EXPECT_EQ(bytes[0] >> 24, 0xFFu);
}

TEST_F(VideoFrameSourceTest, ContainedPictureKeepsItsProportionsBetweenBlackBars)
{
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    player.videoFrames()->setFit(VideoFrameSource::Fit::contain);
    const QImage frame = firstFrame(player, QSize(320, 90));
    // 4:3 in 320 x 90 is 120 wide, centred: black from 0 to 100 and from 220 on.
    EXPECT_TRUE(near(frame.pixel(50, 45), qRgb(0, 0, 0))) << std::hex << frame.pixel(50, 45);
    EXPECT_TRUE(near(frame.pixel(270, 45), qRgb(0, 0, 0)));
    EXPECT_TRUE(near(frame.pixel(130, 45), qRgb(255, 0, 0)));
    EXPECT_TRUE(near(frame.pixel(190, 45), qRgb(0, 0, 255)));
}

// Once the player knows the video's shape, a picture names the rectangle libmpv drew the
// video in, so that only that part need be painted anew: its bars are opaque black, the
// video fills it to the edges, and every pixel is valid RGB32.
TEST_F(VideoFrameSourceTest, AContainedPictureNamesTheVideosRectangleBetweenOpaqueBlackBars)
{
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    VideoFrameSource *frames = player.videoFrames();
    frames->setFit(VideoFrameSource::Fit::contain);
    frames->setTargetSize(QSize(320, 90));
    player.open(video());
    const struct
    {
        QSize target;
        QRect video;
    } cases[] = {
        { QSize(320, 90), QRect(100, 0, 120, 90) }, // bars left and right
        { QSize(161, 90), QRect(20, 0, 120, 90) }, // an odd margin: the wider one on the right
        { QSize(160, 200), QRect(0, 40, 160, 120) }, // bars above and below
        { QSize(400, 300), QRect(0, 0, 400, 300) }, // the same shape: no bars
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.target));
        frames->setTargetSize(c.target);
        ASSERT_TRUE(waitUntil(
            [&] { return frames->frame().size() == c.target && frames->pictureRect() == c.video; },
            10000))
            << ::testing::PrintToString(frames->frame().size()) << " "
            << ::testing::PrintToString(frames->pictureRect());
        const QImage frame = frames->frame();
        EXPECT_TRUE(allOpaque(frame));
        int notBlack = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                notBlack += !c.video.contains(x, y) && frame.pixel(x, y) != qRgb(0, 0, 0);
            }
        }
        EXPECT_EQ(notBlack, 0);
        const QRect &v = c.video;
        EXPECT_TRUE(near(frame.pixel(v.left(), v.top()), qRgb(255, 0, 0)))
            << std::hex << frame.pixel(v.left(), v.top());
        EXPECT_TRUE(near(frame.pixel(v.left(), v.bottom()), qRgb(255, 0, 0)));
        EXPECT_TRUE(near(frame.pixel(v.right(), v.top()), qRgb(0, 0, 255)))
            << std::hex << frame.pixel(v.right(), v.top());
        EXPECT_TRUE(near(frame.pixel(v.right(), v.bottom()), qRgb(0, 0, 255)));
    }
}

// A video with an alpha channel is shown as before: on black, every pixel opaque.
TEST_F(VideoFrameSourceTest, AVideoWithAlphaShowsOnBlack)
{
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    VideoFrameSource *frames = player.videoFrames();
    frames->setFit(VideoFrameSource::Fit::contain);
    frames->setTargetSize(QSize(160, 120));
    player.open(video("alpha.mov"));
    ASSERT_TRUE(waitUntil([&] { return frames->frameCount() > 2; }, 10000));
    const QImage frame = frames->frame();
    EXPECT_EQ(frames->pictureRect(), frame.rect());
    EXPECT_TRUE(allOpaque(frame));
    // Half of full red over black.
    EXPECT_TRUE(near(frame.pixel(80, 60), qRgb(128, 0, 0))) << std::hex << frame.pixel(80, 60);
}

// libmpv puts a subtitle under a letterboxed picture, into the bar: then the whole picture
// is new each time, not only the video's rectangle.
TEST_F(VideoFrameSourceTest, ASubtitleInTheBarMakesTheWholePictureNew)
{
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    VideoFrameSource *frames = player.videoFrames();
    frames->setFit(VideoFrameSource::Fit::contain);
    frames->setTargetSize(QSize(320, 400)); // the video 320 x 180, bars of 110 above and below
    player.open(video("subtitled.mp4"));
    const QRect lowerBar(0, 290, 320, 110);
    const auto subtitleInBar = [&] {
        const QImage &frame = frames->frame();
        if (frame.size() != QSize(320, 400)) {
            return false;
        }
        for (int y = lowerBar.top(); y <= lowerBar.bottom(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                if (qGray(frame.pixel(x, y)) > 128) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(subtitleInBar, 10000));
    EXPECT_EQ(frames->pictureRect(), QRect(0, 0, 320, 400));
    EXPECT_TRUE(allOpaque(frames->frame()));
    const quint64 seen = frames->frameCount();
    ASSERT_TRUE(waitUntil([&] { return frames->frameCount() > seen + 3; }, 10000));
    EXPECT_EQ(frames->pictureRect(), QRect(0, 0, 320, 400));
    EXPECT_TRUE(allOpaque(frames->frame()));
}

// A phone's video stands upright through the turn its file names, as FFmpeg itself turns it
// (here a quarter against the clock); libmpv's own turning would abort the program.
TEST_F(VideoFrameSourceTest, AVideoWithARotationShowsUpright)
{
    ASSERT_TRUE(runFfmpeg(s_dir->path(),
        { "-y", "-f", "lavfi", "-i",
            "color=c=red:size=160x120:rate=25:duration=4,"
            "drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "upright.mp4" })
                    .isEmpty());
    ASSERT_TRUE(runFfmpeg(s_dir->path(),
        { "-y", "-i", "upright.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", "turned.mp4" })
                    .isEmpty());
    MediaPlayer player(QStringLiteral("video test"), nullptr, MediaPlayer::VideoOutput::software);
    VideoFrameSource *frames = player.videoFrames();
    frames->setFit(VideoFrameSource::Fit::contain);
    frames->setTargetSize(QSize(320, 90));
    player.open(video("turned.mp4"));
    // 120 x 160 in 90 rows: the right half (blue) above the left (red), between wide bars.
    QImage frame;
    const bool upright = waitUntil(
        [&] {
            frame = frames->frame();
            return frame.size() == QSize(320, 90) && near(frame.pixel(160, 15), qRgb(0, 0, 255))
                && near(frame.pixel(160, 75), qRgb(255, 0, 0));
        },
        10000);
    ASSERT_TRUE(upright) << std::hex << frame.pixel(160, 15) << " " << frame.pixel(160, 75);
    EXPECT_TRUE(near(frame.pixel(60, 45), qRgb(0, 0, 0))) << std::hex << frame.pixel(60, 45);
    EXPECT_TRUE(near(frame.pixel(260, 45), qRgb(0, 0, 0))) << std::hex << frame.pixel(260, 45);
    // The next file has no turn: it is shown as it is.
    player.open(video());
    EXPECT_TRUE(waitUntil(
        [&] {
            frame = frames->frame();
            return near(frame.pixel(130, 45), qRgb(255, 0, 0))
                && near(frame.pixel(190, 45), qRgb(0, 0, 255));
        },
        10000))
        << std::hex << frame.pixel(130, 45) << " " << frame.pixel(190, 45);
}

TEST_F(VideoFrameSourceTest, APlayerWithoutVideoOutputHasNoFrames)
{
    MediaPlayer player(QStringLiteral("audio only"));
    EXPECT_EQ(player.videoFrames(), nullptr);
}

} // namespace
