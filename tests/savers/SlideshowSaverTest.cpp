// The slideshow saver with temporary picture folders: the scan, the order of the slides,
// the decoding of pictures, the cross-fade and the empty state.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include "SaverTestSupport.h"
#include "TestSupport.h"
#include "core/Log.h"
#include "savers/SlideshowSaver.h"
#include "settings/SaverSettings.h"

namespace {

const QSize box(200, 100);

// The CRC of a PNG chunk (type and data), for a header built byte by byte.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // would flip the upper 24 bits too.
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k) {
            // Subtracting the low bit from zero gives a mask: all ones when the bit is set, so the
            // polynomial is applied, and zero when it is clear, so only the shift remains.
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first, whatever the machine's order. 40000 is
// 0x9C40 and becomes 00 00 9C 40; the shifts run 24, 16, 8, 0.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, 0);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    }
    return bytes;
}

// The slideshow settings are globals, so a test changes them before start() builds the saver. Two
// kinds of time are in play: slides and fades follow the manual clock of the rig, while the scan
// and the decoding take real time and are waited for.
class SlideshowSaverTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        folder = path("pictures");
        QDir().mkpath(folder);
        slideShowPath = folder;
        slideShowInterval = 1;
        slideShowRandom = false;
    }
    void TearDown() override
    {
        // The saver is destroyed before the base class tears down its own part.
        rig.reset();
        AppFolderTest::TearDown();
    }

    void writePicture(const QString &name, QSize size, QColor color)
    {
        QImage picture(size, QImage::Format_ARGB32);
        picture.fill(color);
        // A failed ASSERT leaves only this helper; the calling test goes on with the picture
        // missing. The file format follows from the suffix of the name.
        ASSERT_TRUE(picture.save(folder + u'/' + name)) << name.toStdString();
    }

    // Returns once the folder scan has ended, so imageFiles can be read at once. The reference is
    // valid until the rig is reset or start() is called again. The wait uses EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    SlideshowSaver &start()
    {
        rig = std::make_unique<SaverRig<SlideshowSaver>>(QSizeF(box));
        EXPECT_TRUE(waitUntil([&] { return !rig->saver.loading; }));
        return rig->saver;
    }

    // One interval on, with the picture of the change decoded.
    void nextSlide()
    {
        // The clock stands still while the picture decodes, so the fade has not advanced when this
        // returns, and tests can count its milliseconds from zero.
        rig->timers.advance(rig->saver.intervalMs());
        ASSERT_TRUE(waitUntil([&] { return !rig->saver.isLoadingSlide(); }));
    }

    // Paints a whole frame for each call; a test that needs several pixels of one moment does
    // better to keep the frame.
    QColor pixel(int x, int y) { return paintFrame(rig->saver, box).pixelColor(x, y); }

    QString folder;
    std::unique_ptr<SaverRig<SlideshowSaver>> rig;
};

} // namespace

TEST_F(SlideshowSaverTest, ShowsThePicturesInNameOrderAfterTheBlackBox)
{
    writePicture("c.png", box, Qt::blue);
    writePicture("a.png", box, Qt::red);
    writePicture("B.jpg", box, Qt::green);
    slideShowInterval = 2;
    SlideshowSaver &saver = start();
    ASSERT_TRUE(saver.imageFiles.has_value());
    // The order ignores case: by character code, "B.jpg" would come before "a.png".
    EXPECT_EQ(*saver.imageFiles,
        QStringList({ folder + "/a.png", folder + "/B.jpg", folder + "/c.png" }));
    EXPECT_TRUE(saver.picture().isNull());
    EXPECT_TRUE(saver.caption.isEmpty());
    EXPECT_EQ(pixel(100, 50), QColor(Qt::black));

    // The black box stands in for the first picture, so the first change goes to index 1. The list
    // then wraps round: 1, 2, 0, 1.
    const QStringList expected = { "B.jpg", "c.png", "a.png", "B.jpg" };
    for (const QString &name : expected) {
        nextSlide();
        EXPECT_EQ(saver.caption, name);
        EXPECT_TRUE(saver.isFading());
    }
    rig->timers.advance(1008); // the fade's last frame
    EXPECT_FALSE(saver.isFading());
    const QColor shown = pixel(100, 50);
    EXPECT_LT(shown.red(), 10);
    EXPECT_GT(shown.green(), 240); // the JPEG's green, give or take its compression
    EXPECT_LT(shown.blue(), 10);
}

TEST_F(SlideshowSaverTest, RandomOrderNeverShowsAPictureTwiceInARow)
{
    writePicture("one.png", box, Qt::red);
    writePicture("two.png", box, Qt::green);
    slideShowRandom = true;
    SlideshowSaver &saver = start();
    // The first pick is never the first picture; then the two alternate.
    for (int i = 0; i < 8; ++i) {
        nextSlide();
        EXPECT_EQ(saver.caption, i % 2 == 0 ? "two.png" : "one.png");
    }
}

TEST_F(SlideshowSaverTest, ASinglePictureReplacesTheBlackBoxWithoutAFade)
{
    writePicture("only.png", QSize(40, 30), Qt::red);
    SlideshowSaver &saver = start();
    nextSlide();
    EXPECT_EQ(saver.caption, "only.png");
    EXPECT_FALSE(saver.isFading());
    // The picture covers x 80 to 119 and y 35 to 64 of the box, so this point lies inside it. It
    // is fully red with no time passed since the change.
    EXPECT_EQ(pixel(100, 50), QColor(Qt::red));
    nextSlide();
    EXPECT_FALSE(saver.isFading());
    EXPECT_EQ(saver.shownSlideIndex(), 0);
}

TEST_F(SlideshowSaverTest, OnlyLowerCaseJpgAndPngNamesCountAndABrokenOneShowsBlack)
{
    writePicture("x.JPG", box, Qt::red);
    writePicture("y.jpeg", box, Qt::red);
    writePicture("shown.png", box, Qt::green);
    writeFileBytes(folder + "/notes.txt", "text");
    // A folder with a matching name: the scan goes by names alone and lists it, and the failure
    // shows only when the slide is decoded.
    QDir(folder).mkdir("z.jpg");
    openLog(1);
    SlideshowSaver &saver = start();
    EXPECT_EQ(*saver.imageFiles, QStringList({ folder + "/shown.png", folder + "/z.jpg" }));
    nextSlide();
    // The caption changes even though the decoding failed; only the picture stays null.
    EXPECT_EQ(saver.caption, "z.jpg");
    EXPECT_TRUE(saver.picture().isNull());
    rig->timers.advance(990);
    EXPECT_EQ(pixel(100, 50), QColor(Qt::black));
    // The show goes on.
    nextSlide();
    EXPECT_EQ(saver.caption, "shown.png");
    flushLogFile();
    EXPECT_TRUE(logText().contains(
        "SCREENSAVE:\tERROR:\tCannot show the picture \"" + folder + "/z.jpg\""));
}

TEST_F(SlideshowSaverTest, PicturesKeepTheirSizeOrShrinkToFitCentred)
{
    struct Case
    {
        QSize picture;
        QRect shown;
    };
    // Smaller pictures are centred, never enlarged: (200 - 40) / 2 = 80 and (100 - 30) / 2 = 35.
    // For 400 x 100 the width decides, with a factor of 0.5, giving 200 x 50. For 100 x 400 the
    // factor is 0.25, and the left edge of 87.5 is rounded down to 87.
    const Case cases[] = {
        { QSize(40, 30), QRect(80, 35, 40, 30) },
        { QSize(200, 100), QRect(0, 0, 200, 100) },
        { QSize(400, 100), QRect(0, 25, 200, 50) },
        { QSize(100, 400), QRect(87, 0, 25, 100) },
    };
    for (const Case &c : cases) {
        const QString name = QString("p%1x%2.png").arg(c.picture.width()).arg(c.picture.height());
        writePicture(name, c.picture, Qt::red);
        const auto slide
            = SlideshowSaver::decodeSlide(folder + u'/' + name, box, QImage(), QRect());
        EXPECT_TRUE(slide.failure.isEmpty());
        EXPECT_EQ(slide.rect, c.shown) << name.toStdString();
        // The decoded image already has its final size, so scaling is part of the decoding and not
        // of the painting.
        EXPECT_EQ(slide.picture.size(), c.shown.size());
    }
}

TEST_F(SlideshowSaverTest, OversizedOrBrokenPicturesAreNotDecoded)
{
    // A PNG header claiming 40000 x 40000 pixels, with nothing behind it.
    QByteArray ihdr
        = "IHDR" + bigEndian(40000) + bigEndian(40000) + QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray idat = "IDAT";
    const QByteArray iend = "IEND";
    // The length of a chunk counts its data only, 4 + 4 + 5 = 13 here, while the CRC covers the
    // type as well. IDAT and IEND have no data, so their length is zero and their CRC is that of
    // the type alone.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + ihdr
        + bigEndian(pngCrc(ihdr)) + bigEndian(0) + idat + bigEndian(pngCrc(idat)) + bigEndian(0)
        + iend + bigEndian(pngCrc(iend));
    writeFileBytes(folder + "/huge.png", png);
    writeFileBytes(folder + "/broken.png", "not a picture at all");
    for (const QString name : { "huge.png", "broken.png", "missing.png" }) {
        const auto slide
            = SlideshowSaver::decodeSlide(folder + u'/' + name, box, QImage(), QRect());
        EXPECT_FALSE(slide.failure.isEmpty()) << name.toStdString();
        EXPECT_TRUE(slide.picture.isNull());
    }
    const auto huge = SlideshowSaver::decodeSlide(folder + "/huge.png", box, QImage(), QRect());
    // The message names the size, which shows that the picture was refused for its claimed
    // dimensions and not for its missing data. At four bytes a pixel it would need 6.4 GB.
    EXPECT_TRUE(huge.failure.contains("40000")) << huge.failure.toStdString();
}

TEST_F(SlideshowSaverTest, TheFadeBlendsTheSlidesOverABlurOfTheOutgoingOne)
{
    writePicture("a.png", box, Qt::red);
    // Half the box in each direction, so centred it covers x 50 to 149 and y 25 to 74. The point
    // (100, 50) lies inside it and (5, 5) outside.
    writePicture("b.png", QSize(100, 50), QColor(0, 0, 255));
    slideShowInterval = 2; // room for a whole fade before the next change
    SlideshowSaver &saver = start();
    // Black box to b, b to a, a to b.
    for (const char *name : { "b.png", "a.png", "b.png" }) {
        nextSlide();
        ASSERT_EQ(saver.caption, name);
    }
    // a (all red) to b (a blue picture in the middle) at time t: in the middle a at 1 - t
    // and b at t; around it the blur of a fading a shows through: (1-t)^2 + t(1-t) = 1 - t.
    rig->timers.advance(496);
    const qreal t = 0.496;
    const QImage frame = paintFrame(saver, box);
    const QColor middle = frame.pixelColor(100, 50);
    // At t = 0.496 this is about 65 for red, with about 126 for blue; the edge below expects about
    // 129 for red. The margin of 4 allows for rounding in the blending.
    EXPECT_NEAR(middle.red(), 255 * (1 - t) * (1 - t), 4);
    EXPECT_NEAR(middle.blue(), 255 * t, 4);
    const QColor edge = frame.pixelColor(5, 5);
    EXPECT_NEAR(edge.red(), 255 * (1 - t), 4);
    EXPECT_EQ(edge.blue(), 0);
    // 496 + 512 = 1008 ms, the fade's last frame. With a gone, the area that b does not cover is
    // black.
    rig->timers.advance(512);
    EXPECT_FALSE(saver.isFading());
    EXPECT_EQ(paintFrame(saver, box).pixelColor(5, 5), QColor(Qt::black));
}

TEST_F(SlideshowSaverTest, AMissingFolderShowsTheMessageAndLogsItOnce)
{
    slideShowPath = folder + "/gone";
    openLog(4);
    SlideshowSaver &saver = start();
    // No value means that the folder could not be listed; a folder without pictures gives an empty
    // list instead.
    EXPECT_FALSE(saver.imageFiles.has_value());
    // Goes past the three-second interval, so a slide change falls due with nothing to show. That
    // and the repeated painting must not log the errors again.
    rig->timers.advance(5000);
    for (int i = 0; i < 5; ++i) {
        paintFrame(saver, QSize(800, 200));
    }
    // The message, in the caption colour that has changed by now.
    const QImage frame = paintFrame(saver, QSize(800, 200));
    bool drawn = false;
    // Looks along the middle row for any pixel that is not black, so the test depends on neither
    // the font nor the exact colour.
    for (int x = 0; x < 800 && !drawn; ++x) {
        drawn = frame.pixelColor(x, 100) != QColor(Qt::black);
    }
    EXPECT_TRUE(drawn);
    flushLogFile();
    const QString text = logText();
    EXPECT_TRUE(text.contains("SCREENSAVE:\tImage Slideshow."));
    EXPECT_TRUE(text.contains("Scanning folder for images: \"" + folder + "/gone\""));
    EXPECT_TRUE(text.contains("SCREENSAVE:\tSlideshow start."));
    EXPECT_EQ(text.count("SCREENSAVE:\tERROR:\tDirectory does not exist."), 1);
    EXPECT_EQ(text.count("SCREENSAVE:\tERROR:\tNo images found in the specified path."), 1);
}

TEST_F(SlideshowSaverTest, AnEmptyFolderLogsItsCount)
{
    openLog(3);
    SlideshowSaver &saver = start();
    EXPECT_TRUE(saver.imageFiles.has_value());
    EXPECT_TRUE(saver.imageFiles->isEmpty());
    // With no picture to decode, the wait inside ends at once and the caption stays empty.
    nextSlide();
    EXPECT_TRUE(saver.caption.isEmpty());
    flushLogFile();
    EXPECT_TRUE(logText().contains("SCREENSAVE:\tFolder contains 0 images."));
    EXPECT_EQ(logText().count("No images found in the specified path."), 1);
}

TEST_F(SlideshowSaverTest, CaptionColourChangesFourTimesASecond)
{
    SlideshowSaver &saver = start();
    EXPECT_EQ(saver.captionColor, QColor(Qt::black));
    QSet<QRgb> colours;
    for (int i = 0; i < 8; ++i) {
        rig->timers.advance(250);
        colours.insert(saver.captionColor.rgb());
        EXPECT_EQ(saver.captionColor.alpha(), 255);
    }
    // Eight changes in two seconds, with room for one random colour to come up twice.
    EXPECT_GE(colours.size(), 7);
}

TEST_F(SlideshowSaverTest, ASaverRemovedWhileAPictureDecodesIgnoresIt)
{
    // Pictures far larger than the box take longer to decode. The clock is advanced directly, not
    // through nextSlide(), so that the decoding is still running when the saver is destroyed.
    writePicture("a.png", QSize(1600, 800), Qt::red);
    writePicture("b.png", QSize(1600, 800), Qt::green);
    SlideshowSaver &saver = start();
    rig->timers.advance(saver.intervalMs());
    EXPECT_TRUE(saver.isLoadingSlide());
    rig.reset();
    // The decode ends on its worker; nothing may touch the saver afterwards.
    runEventsFor(300);
}

TEST(SlideshowSaver, CaptionIsThePartAfterTheLastSlash)
{
    EXPECT_EQ(SlideshowSaver::captionFor("/pictures/holiday/beach.jpg"), "beach.jpg");
    // A backslash does not separate folders here, so a path without a forward slash is returned
    // whole.
    EXPECT_EQ(SlideshowSaver::captionFor("C:\\pictures\\beach.jpg"), "C:\\pictures\\beach.jpg");
    EXPECT_EQ(SlideshowSaver::captionFor("beach.jpg"), "beach.jpg");
}

// A missing setting (-1) or one too short for a picture to stand after its fade takes three
// seconds: a second of fade, two of rest.
TEST(SlideshowSaver, IntervalIsAtLeastThreeSeconds)
{
    // The first element names the type, which lets the others be plain braces. Up to 3 seconds the
    // minimum applies; 7 shows that a longer setting is used as it stands.
    for (const auto &[seconds, ms] : { std::pair { -1, 3000 }, { 0, 3000 }, { 1, 3000 },
             { 2, 3000 }, { 3, 3000 }, { 7, 7000 } }) {
        slideShowInterval = seconds;
        slideShowPath = QStringLiteral("/nonexistent-slides");
        // The saver receives references to both objects, so they are declared before it and
        // destroyed after it.
        ManualSaverTimers timers;
        SaverRandom random(1);
        SlideshowSaver saver(timers, random);
        saver.setUp(QSizeF(box));
        EXPECT_EQ(saver.intervalMs(), ms) << seconds;
        // Lets the scan of this saver finish before the saver goes out of scope.
        waitUntil([&] { return !saver.loading; });
    }
    // These tests have no fixture, so the global settings are put back by hand for the tests that
    // follow.
    resetSaverSettingsForTesting();
}
