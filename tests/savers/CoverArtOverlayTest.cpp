// The cover-art overlay: the opacity course of a cover change, the polls of the now-playing
// cover, and the pictures as they are decoded.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "TestSupport.h"
#include "core/Log.h"
#include "library/MediaKindFlags.h"
#include "playback/TrackPlayer.h"
#include "savers/CoverArtOverlay.h"
#include "settings/Settings.h"

namespace {

QImage filled(QColor colour, QSize size = QSize(100, 100))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

class CoverArtTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        openLog(5);
        artworkTransparency = 255;
        coverArtBoxWidth = coverArtBoxHeight = 0;
    }
    void TearDown() override
    {
        overlay.reset();
        // A decode still running ends with nobody to hand it to.
        runEventsFor(100);
        AppFolderTest::TearDown();
    }
    void make()
    {
        overlay = std::make_unique<CoverArtOverlay>(nullptr, &clock);
        overlay->resize(200, 150);
    }
    void playCover(const QString &path)
    {
        QueueItem item = nowPlaying.value();
        item.coverArtPath = path;
        nowPlaying.set(item);
    }
    QString writeCover(const QString &name, QColor colour, QSize size = QSize(64, 64))
    {
        const QString file = path(name);
        EXPECT_TRUE(filled(colour, size).save(file, "PNG"));
        return file;
    }
    // On to the next poll, and its picture taken up.
    bool pollAndTakeUp()
    {
        clock.advance(
            CoverArtOverlay::pollIntervalMs - clock.now() % CoverArtOverlay::pollIntervalMs);
        return waitUntil([&] { return overlay->pollsInFlight() == 0; }, 3000);
    }

    ManualSaverTimers clock;
    std::unique_ptr<CoverArtOverlay> overlay;
};

} // namespace

TEST(CoverArtFade, TheEaseInOutCurve)
{
    EXPECT_DOUBLE_EQ(CoverArtOverlay::easeInOut(0), 0);
    EXPECT_NEAR(CoverArtOverlay::easeInOut(0.25), 0.1291, 0.002);
    EXPECT_NEAR(CoverArtOverlay::easeInOut(0.5), 0.5, 0.001);
    EXPECT_NEAR(CoverArtOverlay::easeInOut(0.75), 0.8709, 0.002);
    EXPECT_DOUBLE_EQ(CoverArtOverlay::easeInOut(1), 1);
}

TEST_F(CoverArtTest, ACoverChangeRunsTheOpacityCourse)
{
    const QImage previous = filled(Qt::red);
    const QImage next = filled(Qt::green);
    struct Phase
    {
        const char *name;
        int atMs; // after the change
        QRgb lower;
        double lowerOpacity; // in units of A/510
        QRgb upper;
        double upperOpacity;
    };
    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(0, 255, 0);
    for (const bool video : { false, true }) {
        for (const double a : { 255.0, 100.0 }) {
            SCOPED_TRACE(testing::Message() << "A " << a << (video ? " video" : ""));
            artworkTransparency = a;
            const double rest = a / 510;
            const double peak = video ? 0.0 : 2.0; // in units of rest
            const QList<Phase> phases = {
                { "change taken up", 0, red, 0, green, 1 },
                { "half of the forward run", 496, red, 0.5, green, 1 + (peak - 1) * 0.5 },
                { "completion", 1008, green, 1, green, peak },
                { "half of the reverse run", 1504, green, 0.5, green, 1 + (peak - 1) * 0.5 },
                { "rest", 2100, green, 0, green, 1 },
            };
            make();
            isVideoMedia.set(false);
            overlay->takeUpCoverArt("previous", previous);
            clock.advance(2100);
            // At rest before the change: the previous cover at A/510, nothing below it.
            EXPECT_NEAR(overlay->currentOpacities().lower, 0, 1e-9);
            EXPECT_NEAR(overlay->currentOpacities().upper, rest, 1e-9);
            EXPECT_EQ(overlay->shownPath(), "previous");

            isVideoMedia.set(video);
            overlay->takeUpCoverArt("next", next);
            int now = 0;
            for (const Phase &phase : phases) {
                SCOPED_TRACE(phase.name);
                clock.advance(phase.atMs - now);
                now = phase.atMs;
                EXPECT_EQ(overlay->lowerImage().pixel(0, 0), phase.lower);
                EXPECT_EQ(overlay->upperImage().pixel(0, 0), phase.upper);
                EXPECT_NEAR(overlay->currentOpacities().lower, phase.lowerOpacity * rest, 0.01);
                EXPECT_NEAR(overlay->currentOpacities().upper, phase.upperOpacity * rest, 0.01);
            }
            EXPECT_EQ(overlay->shownPath(), "next");
            EXPECT_FALSE(overlay->fadeRunning()); // nothing ticks at rest
            overlay.reset();
        }
    }
}

TEST_F(CoverArtTest, ANewCoverDuringAFadeRestartsTheCourseAndUnsetTransparencyShowsNothing)
{
    make();
    overlay->takeUpCoverArt("a", filled(Qt::red));
    clock.advance(1200); // settling
    overlay->takeUpCoverArt("b", filled(Qt::blue));
    EXPECT_TRUE(overlay->fading());
    EXPECT_DOUBLE_EQ(overlay->fadeValue(), 0);
    EXPECT_EQ(overlay->lowerImage().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(overlay->shownPath(), "a");
    clock.advance(1008);
    EXPECT_EQ(overlay->shownPath(), "b");

    artworkTransparency = -1; // missing or unreadable
    EXPECT_EQ(overlay->currentOpacities().lower, 0);
    EXPECT_EQ(overlay->currentOpacities().upper, 0);
}

TEST_F(CoverArtTest, TheCoverShowsCentredAtHalfTheTransparencyAtRest)
{
    // Over the saver area, as the host has it: rendered alone, a masked widget would be laid
    // with its mask's corner at the frame's.
    QWidget area;
    area.resize(200, 150);
    overlay = std::make_unique<CoverArtOverlay>(&area, &clock);
    overlay->setGeometry(area.rect());
    overlay->takeUpCoverArt("white", filled(Qt::white, QSize(40, 30)));
    clock.advance(2100);
    QImage frame(200, 150, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    area.render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_NEAR(qRed(frame.pixel(100, 75)), 128, 2);
    EXPECT_NEAR(qRed(frame.pixel(81, 61)), 128, 2); // the picture's corners:
    EXPECT_EQ(qRed(frame.pixel(79, 59)), 0); // 40 x 30 about the centre
    EXPECT_EQ(qRed(frame.pixel(121, 91)), 0);
    overlay.reset();
}

// Under a saver that repaints many small parts a frame, the overlay over the whole area
// takes part only in the repaints that reach a picture, and in none while it has none.
TEST_F(CoverArtTest, OnlyRepaintsThatReachAPictureRepaintTheOverlay)
{
    QWidget window;
    window.resize(200, 150);
    overlay = std::make_unique<CoverArtOverlay>(&window, &clock);
    overlay->setGeometry(window.rect());
    EventCounter paints(QEvent::Paint);
    overlay->installEventFilter(&paints);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return paints.count > 0; }, 2000)); // the first frame
    // What a mask change leaves to repaint goes first, then the part alone.
    const auto paintsFor = [&](const QRect &part) {
        window.repaint();
        const int before = paints.count;
        window.repaint(part);
        return paints.count - before;
    };
    EXPECT_EQ(paintsFor(QRect(100, 70, 10, 10)), 0) << "no picture yet";

    overlay->takeUpCoverArt("first", filled(Qt::white, QSize(40, 30)));
    EXPECT_EQ(paintsFor(QRect(0, 0, 60, 50)), 0);
    EXPECT_EQ(paintsFor(QRect(10, 70, 69, 10)), 0);
    EXPECT_EQ(paintsFor(QRect(10, 70, 71, 10)), 1) << "its left edge is at 80";
    // During the fade both pictures lie there, the larger one reaching further.
    overlay->takeUpCoverArt("second", filled(Qt::white, QSize(100, 30)));
    EXPECT_EQ(paintsFor(QRect(60, 70, 5, 5)), 1);
    EXPECT_EQ(paintsFor(QRect(0, 0, 200, 50)), 0);
    overlay->resize(100, 150); // centred anew
    EXPECT_EQ(paintsFor(QRect(10, 70, 5, 5)), 1);
    EXPECT_EQ(paintsFor(QRect(150, 70, 5, 5)), 0);
    overlay.reset();
}

TEST_F(CoverArtTest, PollsTakeUpNewExistingCoversOnly)
{
    const QString red = writeCover("red.png", Qt::red);
    const QString green = writeCover("green.png", Qt::green);
    make();
    overlay->show();
    // No cover until the first existing file, and no word about the missing ones.
    playCover(path("missing.png"));
    ASSERT_TRUE(pollAndTakeUp());
    EXPECT_TRUE(overlay->upperImage().isNull());
    EXPECT_FALSE(logText().contains("Cover Art image file not found."));

    // A path with spaces around it is compared and loaded without them.
    playCover("  " + red + " ");
    ASSERT_TRUE(pollAndTakeUp());
    ASSERT_FALSE(overlay->upperImage().isNull());
    EXPECT_EQ(overlay->pendingPath(), red);
    EXPECT_TRUE(logText().contains("SCREENSAVE:\tCover Art update:\t \"" + red + "\""));
    clock.advance(1008);
    EXPECT_EQ(overlay->shownPath(), red);

    // The same cover again: no fade.
    playCover(red);
    ASSERT_TRUE(pollAndTakeUp());
    EXPECT_FALSE(overlay->fading());

    // A missing file once a cover shows: a line at every poll, nothing changes.
    playCover(path("gone.png"));
    ASSERT_TRUE(pollAndTakeUp());
    ASSERT_TRUE(pollAndTakeUp());
    EXPECT_EQ(logText().count("SCREENSAVE:\tCover Art image file not found."), 2);
    EXPECT_EQ(overlay->shownPath(), red);

    playCover(green);
    ASSERT_TRUE(pollAndTakeUp());
    EXPECT_TRUE(overlay->fading());
    EXPECT_EQ(qGreen(overlay->upperImage().pixel(5, 5)), 255);
}

TEST_F(CoverArtTest, AnOverlayRemovedWhileItsPictureDecodesChangesNothing)
{
    // A large picture takes a moment to decode.
    const QString big = writeCover("big.png", Qt::red, QSize(2000, 2000));
    make();
    playCover(big);
    clock.advance(CoverArtOverlay::pollIntervalMs - 1);
    EXPECT_EQ(overlay->pollsInFlight(), 0); // the first look comes one interval after the start
    clock.advance(1);
    ASSERT_EQ(overlay->pollsInFlight(), 1);
    overlay.reset();
    EXPECT_EQ(clock.runningCount(), 0); // its poll and fade stopped
    runEventsFor(300); // the decode ends with nobody to hand it to
}

TEST_F(CoverArtTest, TheBoxIsThreeQuartersOfTheWindow)
{
    QWidget window;
    window.resize(800, 600);
    overlay = std::make_unique<CoverArtOverlay>(&window, &clock);
    overlay->setGeometry(0, 0, 400, 600); // the saver area: the window's left half
    window.show();
    ASSERT_TRUE(waitUntil([] { return coverArtBoxWidth > 0; }, 2000));
    EXPECT_DOUBLE_EQ(coverArtBoxWidth, 600);
    EXPECT_DOUBLE_EQ(coverArtBoxHeight, 450);
    overlay.reset();
}

TEST(CoverArtDecode, PicturesFitTheBoxWholeAndBadFilesAreReported)
{
    QTemporaryDir dir;
    const auto write = [&](const QString &name, QSize size) {
        const QString file = dir.filePath(name);
        EXPECT_TRUE(filled(Qt::blue, size).save(file));
        return file;
    };
    struct Case
    {
        QString file;
        QSize box;
        QSize decoded;
    };
    const QList<Case> cases = {
        { write("wide.png", QSize(2000, 1000)), QSize(400, 300), QSize(400, 200) },
        { write("tall.jpg", QSize(500, 1000)), QSize(400, 300), QSize(150, 300) },
        { write("small.png", QSize(100, 100)), QSize(400, 300),
            QSize(300, 300) }, // grows to the box
    };
    for (const Case &c : cases) {
        const CoverArtOverlay::DecodedCover cover = CoverArtOverlay::decodeCover(c.file, c.box);
        EXPECT_TRUE(cover.failure.isEmpty()) << cover.failure.toStdString();
        EXPECT_EQ(cover.picture.size(), c.decoded) << c.file.toStdString();
    }
    const QString broken = dir.filePath("broken.jpg");
    writeFileBytes(broken, QByteArray("\xFF\xD8\xFF\xE0 not really a picture", 26));
    const CoverArtOverlay::DecodedCover cover
        = CoverArtOverlay::decodeCover(broken, QSize(400, 300));
    EXPECT_TRUE(cover.picture.isNull());
    EXPECT_FALSE(cover.failure.isEmpty());
}
