// The song-information overlay: where its lines start and how big they are, the run-time
// text as the play position moves, and the lines bouncing off the area's edges.
#include <gtest/gtest.h>

#include <QImage>

#include "TestSupport.h"
#include "playback/DisplayWriters.h"
#include "playback/TrackPlayer.h"
#include "savers/SongInfoOverlay.h"

namespace {

using std::chrono::seconds;

class SongInfoTest : public ::testing::Test
{
protected:
    void TearDown() override { overlay.reset(); }
    void make(QSizeF size)
    {
        overlay = std::make_unique<SongInfoOverlay>(
            QRectF(QPointF(0, 0), size), nullptr, &clock, &random);
    }
    void play(const QString &title, std::optional<PlayerTimeSpan> position,
        std::optional<double> durationMs, const QString &artist = "Artist",
        const QString &album = "Album")
    {
        QueueItem item;
        item.title = title;
        item.artist = artist;
        item.album = album;
        item.position = position;
        item.duration = durationMs;
        nowPlaying.set(item);
    }

    ManualSaverTimers clock;
    SaverRandom random { 3 };
    std::unique_ptr<SongInfoOverlay> overlay;
};

} // namespace

TEST_F(SongInfoTest, LinesStartAtTheCentreStackedFromAnEighthDown)
{
    make(QSizeF(1920, 1080));
    overlay->placeSongInfoLines();
    // Capped at a tenth of the height: the title (nominally 124) is measured at 108.
    EXPECT_DOUBLE_EQ(overlay->layoutFontSize(SongInfoOverlay::title), 108);
    EXPECT_DOUBLE_EQ(overlay->layoutFontSize(SongInfoOverlay::artist), 50);
    EXPECT_DOUBLE_EQ(overlay->layoutFontSize(SongInfoOverlay::album), 30);
    EXPECT_DOUBLE_EQ(overlay->layoutFontSize(SongInfoOverlay::runTime), 40);
    const QList<QPointF> expected = {
        QPointF(960, 135 + 124), // artist: below the title's nominal size
        QPointF(960, 135 + 124 + 50), // album
        QPointF(960, 135), // title: at an eighth of the height
        QPointF(960, 135 + 124 + 50 + 36), // run time: the album's size and 6 more
    };
    for (int n = 0; n < SongInfoOverlay::lineCount; ++n) {
        EXPECT_EQ(overlay->positions[n], expected[n]) << n;
        EXPECT_LE(overlay->sizes[n].height(), 108) << n;
    }
    for (const QPointF &v : overlay->velocities) {
        EXPECT_GE(v.x(), -1.9);
        EXPECT_LT(v.x(), 2.1);
        EXPECT_GE(v.y(), -1.9);
        EXPECT_LT(v.y(), 2.1);
    }
}

TEST_F(SongInfoTest, ALongTitleIsBoundByItsBoxAndShrinksToFitOneLine)
{
    make(QSizeF(1280, 720));
    play(QString("A very long title ").repeated(8).trimmed(), std::nullopt, std::nullopt);
    overlay->refreshSongInfoTexts();
    const QSizeF box = overlay->sizes[SongInfoOverlay::title];
    EXPECT_DOUBLE_EQ(box.width(), 0.75 * 1280);
    EXPECT_LE(box.height(), 72);
    const int size = overlay->fittedFontSize(SongInfoOverlay::title);
    EXPECT_LT(size, 124);
    EXPECT_GE(size, SongInfoOverlay::smallestFontSize);

    play("Short", std::nullopt, std::nullopt);
    overlay->refreshSongInfoTexts();
    EXPECT_EQ(overlay->shownTexts[SongInfoOverlay::title], "\"Short\"");
    EXPECT_LT(overlay->sizes[SongInfoOverlay::title].width(), 0.75 * 1280);
}

TEST_F(SongInfoTest, TheRunTimeFollowsThePlayPosition)
{
    struct Step
    {
        const char *name;
        std::optional<PlayerTimeSpan> position;
        std::optional<double> durationMs;
        QString runTime;
    };
    const QList<Step> steps = {
        { "nothing played yet", std::nullopt, std::nullopt, "" },
        { "a start exactly at zero", PlayerTimeSpan(0), 222'000.0, "" },
        { "playing", seconds(65), 222'000.0, "01:05/03:42" },
        { "the same position, whatever the duration", seconds(65), 999'000.0, "01:05/03:42" },
        { "the next track starts", PlayerTimeSpan(0), 222'000.0, "00:00/03:42" },
        { "an hour and more", seconds(3725), 7'384'000.0, "01:02:05/02:03:04" },
        { "a track of no duration", seconds(3726), 0.0, "" },
        { "stopped", std::nullopt, 0.0, "" },
    };
    make(QSizeF(800, 600));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        play("Title", step.position, step.durationMs);
        overlay->refreshSongInfoTexts();
        EXPECT_EQ(overlay->runTimeText, step.runTime);
        EXPECT_EQ(overlay->shownTexts[SongInfoOverlay::runTime], step.runTime);
        EXPECT_EQ(songInfoLines.at(SongInfoOverlay::runTime), step.runTime);
    }
    EXPECT_EQ(trackDurationMs, 0.0); // copied from the record at each position change
    EXPECT_EQ(songInfoLines, QStringList({ "Artist", "Album", "\"Title\"", "" }));

    // Missing fields give empty lines; a position back at zero measures every line anew.
    play("", seconds(1), 1000.0, "", "");
    overlay->refreshSongInfoTexts();
    overlay->placeSongInfoLines();
    play("", PlayerTimeSpan(0), 1000.0, "", "");
    overlay->refreshSongInfoTexts();
    EXPECT_EQ(overlay->sizes[SongInfoOverlay::artist], QSizeF(1, 1));
    EXPECT_EQ(songInfoLines, QStringList({ "", "", "", "00:00/00:01" }));
}

TEST_F(SongInfoTest, LinesBounceOffTheEdgesAndMoveOnEveryFrame)
{
    make(QSizeF(800, 600));
    play("Title", std::nullopt, std::nullopt);
    overlay->placeSongInfoLines();
    const int n = SongInfoOverlay::title;
    const double w = overlay->sizes[n].width();
    const double h = overlay->sizes[n].height();
    overlay->positions[n] = QPointF(800 - w - 0.5, 300);
    overlay->velocities[n] = QPointF(2, -1);
    overlay->moveSongInfoLines();
    EXPECT_DOUBLE_EQ(overlay->positions[n].x(), 800 - w); // set exactly to the edge
    EXPECT_DOUBLE_EQ(overlay->velocities[n].x(), -2);
    EXPECT_DOUBLE_EQ(overlay->positions[n].y(), 299);
    overlay->moveSongInfoLines();
    EXPECT_DOUBLE_EQ(overlay->positions[n].x(), 800 - w - 2);

    overlay->positions[n] = QPointF(100, 1);
    overlay->velocities[n] = QPointF(0.5, -1.5);
    overlay->moveSongInfoLines();
    EXPECT_EQ(overlay->positions[n], QPointF(100.5, 0));
    EXPECT_DOUBLE_EQ(overlay->velocities[n].y(), 1.5);
    overlay->positions[n] = QPointF(100, 600 - h - 1);
    overlay->moveSongInfoLines();
    EXPECT_DOUBLE_EQ(overlay->positions[n].y(), 600 - h);
    EXPECT_DOUBLE_EQ(overlay->velocities[n].y(), -1.5);

    // The frame ticker moves every line each 16 ms, and stops with the overlay.
    const auto before = overlay->positions;
    clock.advance(SongInfoOverlay::frameMs);
    for (int line = 0; line < SongInfoOverlay::lineCount; ++line) {
        EXPECT_NE(overlay->positions[line], before[line]) << line;
    }
    overlay.reset();
    EXPECT_EQ(clock.runningCount(), 0);
}

TEST_F(SongInfoTest, ASecondShowingStartsWithTheLastTextsAndDrawsTheLines)
{
    make(QSizeF(800, 600));
    play("Yellow", seconds(5), 60'000.0, "Cyan Band", "Blue Album");
    overlay->songInfoFrame();
    overlay.reset();

    make(QSizeF(800, 600));
    EXPECT_EQ(overlay->shownTexts[SongInfoOverlay::title], "\"Yellow\"");
    EXPECT_EQ(overlay->shownTexts[SongInfoOverlay::runTime], "00:05/01:00");
    overlay->placeSongInfoLines();
    QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    overlay->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    // The title in yellow inside its box, nothing outside the boxes.
    const QRectF box(
        overlay->positions[SongInfoOverlay::title], overlay->sizes[SongInfoOverlay::title]);
    int yellow = 0;
    for (int y = int(box.top()); y < int(box.bottom()); ++y) {
        for (int x = int(box.left()); x < int(box.right()); ++x) {
            const QColor c = frame.pixelColor(x, y);
            yellow += c.red() > 200 && c.green() > 200 && c.blue() < 120;
        }
    }
    EXPECT_GT(yellow, 20);
    EXPECT_EQ(frame.pixel(5, 595), qRgb(0, 0, 0));
}
