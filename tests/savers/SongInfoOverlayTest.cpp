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
    // Each line below the one before by that one's nominal size, or by its measured height
    // where the font is taller than its size (the artist's 50 px letters need about 57).
    const auto step = [&](int line) {
        return std::max(SongInfoOverlay::nominalFontSizes[line], overlay->sizes[line].height());
    };
    const double artistTop = 135 + 124; // below the title's nominal size
    const double albumTop = artistTop + step(SongInfoOverlay::artist);
    const QList<QPointF> expected = {
        QPointF(960, artistTop), QPointF(960, albumTop),
        QPointF(960, 135), // title: at an eighth of the height
        QPointF(960, albumTop + step(SongInfoOverlay::album) + 6), // run time: 6 more
    };
    EXPECT_GT(albumTop, artistTop + 50);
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

// However the lines run and their texts change, no line is ever drawn over another: they
// bounce off one another as off the edges, and one a new text made larger moves aside.
TEST_F(SongInfoTest, NoLineIsEverDrawnOverAnother)
{
    for (const std::uint32_t seed : { 3u, 11u, 2024u }) {
        SCOPED_TRACE(seed);
        random = SaverRandom { seed };
        make(QSizeF(1280, 720));
        play("First", seconds(1), 200'000.0, "A Band", "An Album");
        overlay->songInfoFrame();
        overlay->placeSongInfoLines();
        const auto start = overlay->positions;
        int overlaps = 0;
        for (int frame = 0; frame < 4000; ++frame) {
            if (frame % 700 == 350) {
                // A new track: every text changes, the title to a long one now and then.
                const QString title = frame % 1400 == 350
                    ? QString("A much longer title of a song ").repeated(3)
                    : QStringLiteral("Short");
                play(title, seconds(frame / 60), 3'725'000.0, "Band " + QString::number(frame),
                    "Album of the year " + QString::number(frame));
            } else if (frame % 60 == 0) {
                play(nowPlaying.value().title, seconds(frame / 60), nowPlaying.value().duration,
                    nowPlaying.value().artist, nowPlaying.value().album);
            }
            clock.advance(SongInfoOverlay::frameMs);
            for (int a = 0; a < SongInfoOverlay::lineCount; ++a) {
                for (int b = a + 1; b < SongInfoOverlay::lineCount; ++b) {
                    overlaps += overlay->lineBox(a).intersects(overlay->lineBox(b));
                }
            }
        }
        EXPECT_EQ(overlaps, 0);
        // They still move: every line is somewhere else than where it started.
        for (int n = 0; n < SongInfoOverlay::lineCount; ++n) {
            EXPECT_FALSE(overlay->lineBox(n).isEmpty()) << n;
            EXPECT_NE(overlay->positions[n], start[n]) << n;
        }
        overlay.reset();
    }
}
