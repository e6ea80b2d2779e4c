#include <QTemporaryDir>

#include "TestSupport.h"
#include "playback/MediaPlayer.h"
#include "playback/VideoFrameSource.h"

namespace {

// A short video made at test time: left half red, right half blue, 160 x 120 (4:3).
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
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString(); }

    static QString video() { return s_dir->filePath(QStringLiteral("halves.mp4")); }

    // Plays the video into a target of the given size and returns the first picture.
    static QImage firstFrame(MediaPlayer &player, QSize target)
    {
        VideoFrameSource *frames = player.videoFrames();
        frames->setTargetSize(target);
        player.open(video());
        EXPECT_TRUE(waitUntil([&] { return frames->frameCount() > 0; }, 10000));
        return frames->frame();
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

TEST_F(VideoFrameSourceTest, APlayerWithoutVideoOutputHasNoFrames)
{
    MediaPlayer player(QStringLiteral("audio only"));
    EXPECT_EQ(player.videoFrames(), nullptr);
}

} // namespace
