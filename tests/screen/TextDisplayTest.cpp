// The text displays on screen: their boxes, colours, rows, moving lines and the credit blink.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QScreen>

#include "DisplayFixture.h"
#include "core/Log.h"
#include "models/DisplayLines.h"
#include "models/DisplayLooks.h"
#include "screen/DisplayFonts.h"
#include "screen/SkinTextDisplay.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

const QColor wallpaper(0x12, 0x34, 0x56);
const QColor limeGreen(0x32, 0xCD, 0x32);

class TextDisplayTest : public DisplayFixture
{
protected:
    void look(int display, QRectF box, QColor font, QColor back)
    {
        TextDisplayLook &values = textDisplayLook(display);
        values.position.set(box.topLeft());
        values.size.set(box.size());
        values.fontColor.set(font);
        values.backColor.set(back);
        values.enabled.set(true);
    }
    // The columns of the row that hold a lit pixel of the colour.
    static QList<int> litColumns(const QImage &image, const QRect &row, const QColor &color)
    {
        QList<int> columns;
        for (int x = row.left(); x <= row.right(); ++x) {
            if (shareOf(image, QRect(x, row.top(), 1, row.height()), color, 40) > 0) {
                columns << x;
            }
        }
        return columns;
    }
};

TEST_F(TextDisplayTest, TheBoxStandsAtTheScaledPositionFilledWithItsBackground)
{
    WallpaperStandIn layer(QSize(800, 400), wallpaper);
    skinScale.reset(SkinScale { 0.5, 0.5 });
    // "Transparent" resolves to the registry's value 0: opaque black.
    look(1, QRectF(100, 100, 600, 300), limeGreen, QColor(0, 0, 0, 255));
    // A colour the registry did not know: a see-through box.
    look(2, QRectF(800, 100, 400, 300), limeGreen, QColor(0, 0, 0, 0));
    displayLines(1).set({ "" });
    displayLines(2).set({ "" });
    NowPlayingDisplay nowPlaying(&layer);
    QueueDisplay queue(&layer);
    nowPlaying.setGeometry(layer.rect());
    queue.setGeometry(layer.rect());
    EXPECT_EQ(nowPlaying.boxRect(), QRect(50, 50, 300, 150));
    EXPECT_EQ(queue.boxRect(), QRect(400, 50, 200, 150));

    const QImage image = shot(layer);
    EXPECT_GT(shareOf(image, QRect(52, 52, 296, 146), Qt::black, 0), 0.99);
    EXPECT_GT(shareOf(image, QRect(402, 52, 196, 146), wallpaper, 0), 0.99);
    EXPECT_GT(shareOf(image, QRect(0, 0, 800, 45), wallpaper, 0), 0.99); // only the box paints

    // The scale follows the skin: the box is laid out again.
    skinScale.set(SkinScale { 1.0, 1.0 });
    EXPECT_EQ(nowPlaying.boxRect(), QRect(100, 100, 600, 300));
    // Disabled: nothing at all.
    nowPlayingDisplay().enabled.set(false);
    EXPECT_GT(shareOf(shot(layer), QRect(0, 0, 800, 400), wallpaper, 0), 0.99);
}

TEST_F(TextDisplayTest, RowsShareTheBoxAndTheTextIsDrawnInItsColour)
{
    WallpaperStandIn layer(QSize(1200, 300), wallpaper);
    look(1, QRectF(0, 0, 1200, 300), limeGreen, QColor(0, 0, 0, 255));
    displayLines(1).set({ "Initialising", " ", " " });
    NowPlayingDisplay display(&layer);
    display.setGeometry(layer.rect());
    ASSERT_EQ(display.scoreboard().rowCount(), 3);
    EXPECT_EQ(display.scoreboard().rowRect(1), QRect(0, 100, 1200, 100));
    EXPECT_EQ(display.scoreboard().fontPixelSize(), 90);

    const QImage image = shot(layer);
    const double litTop = shareOf(image, QRect(0, 0, 1200, 100), limeGreen);
    EXPECT_GT(litTop, 0.02); // "INITIALISING" in Lime Green
    EXPECT_EQ(shareOf(image, QRect(0, 100, 1200, 200), limeGreen), 0.0); // blank rows
    EXPECT_FALSE(display.scoreboard().rowScrolls(0));
    // While a saver shows, the box stays and its text goes.
    screenSaverReady.set(true);
    EXPECT_EQ(shareOf(shot(layer), QRect(0, 0, 1200, 100), limeGreen), 0.0);
    EXPECT_GT(shareOf(shot(layer), QRect(0, 0, 1200, 100), Qt::black, 0), 0.99);
}

TEST_F(TextDisplayTest, ALineWiderThanTheBoxRunsThroughItAfterFiveSeconds)
{
    const QString text = QStringLiteral("A title much too long for this box");
    const int rowHeight = 40;
    const QFontMetricsF metrics(displayFont(scoreboardFontName, 36));
    const double width = metrics.horizontalAdvance(text.toUpper());
    ASSERT_GT(width, 200);

    WallpaperStandIn layer(QSize(1600, 100), wallpaper);
    skinScale.reset(SkinScale { 1.0, 1.0 });
    // Exactly as wide as the text: it stands still; any narrower and it runs.
    look(1, QRectF(0, 0, std::ceil(width), rowHeight), limeGreen, QColor(0, 0, 0, 255));
    displayLines(1).set({ text });
    NowPlayingDisplay display(&layer);
    display.setGeometry(layer.rect());
    EXPECT_FALSE(display.scoreboard().rowScrolls(0));
    EXPECT_FALSE(display.scrollTimerActive());

    nowPlayingDisplay().size.set(QSizeF(std::floor(width) - 1, rowHeight));
    EXPECT_TRUE(display.scoreboard().rowScrolls(0));
    nowPlayingDisplay().size.set(QSizeF(std::floor(width) - 40, rowHeight));
    ASSERT_TRUE(display.scoreboard().rowScrolls(0));
    const QRect row(0, 0, int(std::floor(width)) - 40, rowHeight);
    const QImage still = shot(layer);

    const QList<int> stillColumns = litColumns(still, row, limeGreen);
    ASSERT_FALSE(stillColumns.isEmpty());
    EXPECT_LE(stillColumns.first(), 6); // starts at the left edge

    clockMs += 4900; // still waiting
    EXPECT_EQ(litColumns(shot(layer), row, limeGreen), stillColumns);
    clockMs += 600; // 0.5 s into the pass at 120 pixels a second
    EXPECT_DOUBLE_EQ(display.scoreboard().scrollOffset(0, clockMs), 60.0);
    const QImage moved = shot(layer);
    for (int x = 0; x + 60 < row.width(); x += 7) {
        const bool litNow = shareOf(moved, QRect(x, 0, 1, rowHeight), limeGreen, 40) > 0;
        const bool litBefore = shareOf(still, QRect(x + 60, 0, 1, rowHeight), limeGreen, 40) > 0;
        EXPECT_EQ(litNow, litBefore) << "column " << x;
    }

    // Publishing the same lines again keeps the line's place; the skin scale sets the speed.
    displayLines(1).set({ text });
    EXPECT_DOUBLE_EQ(display.scoreboard().scrollOffset(0, clockMs), 60.0);
    skinScale.set(SkinScale { 2.0, 2.0 });
    ASSERT_TRUE(display.scoreboard().rowScrolls(0));
    EXPECT_DOUBLE_EQ(display.scoreboard().scrollOffset(0, clockMs), 120.0);

    // After a pass it rests five seconds at its start, then runs again.
    const QFontMetricsF scaled(displayFont(scoreboardFontName, 72));
    const double passMs
        = scaled.horizontalAdvance(text.toUpper() + QStringLiteral("    ")) / 240.0 * 1000.0;
    clockMs += qint64(passMs);
    EXPECT_EQ(display.scoreboard().scrollOffset(0, clockMs), 0.0);
    clockMs += 4000;
    EXPECT_EQ(display.scoreboard().scrollOffset(0, clockMs), 0.0);
    clockMs += 1500;
    EXPECT_GT(display.scoreboard().scrollOffset(0, clockMs), 0.0);
}

TEST_F(TextDisplayTest, TheLcdRowsFitTheirBoxAndShowPlaceholders)
{
    WallpaperStandIn layer(QSize(400, 200), wallpaper);
    look(3, QRectF(0, 0, 360, 64), QColor(0xFF, 0x69, 0xB4), QColor(0, 0, 0, 255));
    look(4, QRectF(0, 100, 360, 72), limeGreen, QColor(0, 0, 0, 255));
    displayLines(3).set({ QString() });
    displayLines(4).set({ QString() });
    SelectorDisplay selector(&layer);
    CreditDisplay credits(&layer);
    selector.setGeometry(layer.rect());
    credits.setGeometry(layer.rect());
    EXPECT_EQ(selector.lcd().shownText(0), QStringLiteral("--"));
    EXPECT_EQ(credits.lcd().shownText(0), QStringLiteral("00"));
    const int size = selector.lcd().fontPixelSize(0);
    const QFontMetricsF fitted(displayFont(lcdFontName, size));
    const QFontMetricsF larger(displayFont(lcdFontName, size + 1));
    EXPECT_LE(fitted.height(), 64);
    EXPECT_TRUE(larger.height() > 64 || larger.horizontalAdvance("--") > 360);
    EXPECT_GT(shareOf(shot(layer), QRect(0, 0, 360, 64), QColor(0xFF, 0x69, 0xB4), 40), 0.002);

    displayLines(3).set({ QStringLiteral("b7") });
    EXPECT_EQ(selector.lcd().shownText(0), QStringLiteral("B7"));
    const QString longText = QString(200, u'8');
    displayLines(3).set({ longText });
    EXPECT_EQ(selector.lcd().fontPixelSize(0), 4);
    const QString cut = selector.lcd().shownText(0);
    EXPECT_LT(cut.size(), longText.size());
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)) || cut.endsWith(QStringLiteral("...")))
        << cut.toStdString();
}

TEST_F(TextDisplayTest, TheSelectorHidesWhileASaverIsActiveAndComesBackWhenItEnds)
{
    WallpaperStandIn layer(QSize(400, 100), wallpaper);
    look(3, QRectF(0, 0, 360, 64), limeGreen, QColor(0, 0, 0, 255));
    screenSaverActive.reset(true);
    screenSaverReady.reset(true);
    SelectorDisplay selector(&layer);
    EXPECT_FALSE(selector.boxShown());
    // A run ends as a dismissal ends it: the saver leaves the screen, then the run ends.
    screenSaverReady.set(false);
    EXPECT_FALSE(selector.boxShown());
    screenSaverActive.set(false);
    EXPECT_TRUE(selector.boxShown()) << "display 3 stayed empty until the next key";
}

TEST_F(TextDisplayTest, TheCreditsBlinkWhileNoneAreLeft)
{
    openLog(3);
    blinkCredit = true;
    CreditDisplay::setBlinkPeriodForTesting(40);
    WallpaperStandIn layer(QSize(400, 100), wallpaper);
    look(4, QRectF(0, 0, 360, 72), limeGreen, QColor(0, 0, 0, 255));
    displayLines(4).set({ QStringLiteral("00") });
    CreditDisplay credits(&layer);
    credits.setGeometry(layer.rect());
    ASSERT_TRUE(credits.blinking());
    QList<bool> visible;
    Subscription listening = creditDisplay().fontColor.subscribe(
        [&visible](const QColor &color) { visible << (color.alpha() > 0); });
    // Shown for two periods, then hidden and shown in turn.
    ASSERT_TRUE(waitUntil([&visible] { return visible.size() >= 3; }));
    EXPECT_EQ(visible.mid(0, 3), (QList<bool> { false, true, false }));
    EXPECT_TRUE(logText().contains("[DISPLAY4]: 🌑 Blinking started."));

    // The text is really gone from the screen while hidden.
    ASSERT_TRUE(waitUntil([] { return creditDisplay().fontColor.value().alpha() == 0; }));
    EXPECT_EQ(shareOf(shot(layer), QRect(0, 0, 360, 72), limeGreen, 40), 0.0);

    // More empty updates change nothing; a coin stops it and restores the colour.
    displayLines(4).set({ QStringLiteral("0") });
    displayLines(4).set({ QStringLiteral("01") });
    listening.reset();
    EXPECT_FALSE(credits.blinking());
    EXPECT_EQ(creditDisplay().fontColor.value(), limeGreen);
    EXPECT_GT(shareOf(shot(layer), QRect(0, 0, 360, 72), limeGreen, 40), 0.002);
    EXPECT_TRUE(logText().contains("[DISPLAY4]: 🌑 Blinking stopped."));

    // A skin's new colour set while it blinks is the one restored.
    displayLines(4).set({ QStringLiteral("00") });
    ASSERT_TRUE(credits.blinking());
    creditDisplay().fontColor.set(QColor(0xFF, 0xC1, 0x07));
    displayLines(4).set({ QStringLiteral("03") });
    EXPECT_EQ(creditDisplay().fontColor.value(), QColor(0xFF, 0xC1, 0x07));
}

TEST_F(TextDisplayTest, WithoutBlinkCreditTheCreditsNeverBlink)
{
    blinkCredit = false;
    look(4, QRectF(0, 0, 360, 72), limeGreen, QColor(0, 0, 0, 255));
    displayLines(4).set({ QStringLiteral("00") });
    CreditDisplay credits;
    displayLines(4).set({ QString() });
    EXPECT_FALSE(credits.blinking());
    EXPECT_EQ(creditDisplay().fontColor.value(), limeGreen);
}

TEST_F(TextDisplayTest, AHalfOpaqueBoxFadesAsOneLayer)
{
    WallpaperStandIn layer(QSize(200, 100), QColor(0, 0, 0));
    look(1, QRectF(0, 0, 200, 100), QColor(0, 0, 0, 0), QColor(200, 100, 0, 255));
    nowPlayingDisplay().opacity.set(0.5);
    NowPlayingDisplay display(&layer);
    display.setGeometry(layer.rect());
    const QColor pixel = shot(layer).pixelColor(100, 50);
    EXPECT_NEAR(pixel.red(), 100, 2);
    EXPECT_NEAR(pixel.green(), 50, 2);
    // A new opacity fades over 1.2 s instead of jumping.
    nowPlayingDisplay().opacity.set(1.0);
    EXPECT_LT(display.paintedOpacity(), 0.6);
    EXPECT_TRUE(waitUntil([&display] { return display.paintedOpacity() == 1.0; }, 3000));
}

// A skin may make a display far larger than any screen: its pictures are the screen's
// size at most (the rows are laid out in the part of the box the screen can show), a
// line longer than the widest picture runs as far as it holds, and the box still paints,
// also as one half-opaque layer.
TEST_F(TextDisplayTest, ADisplayLargerThanTheScreenDrawsPicturesOfTheScreensSize)
{
    WallpaperStandIn layer(QSize(800, 400), QColor(0, 0, 0));
    const QSize bound = QSize(800, 400).expandedTo(layer.screen()->geometry().size());
    look(1, QRectF(-1000, -1000, 1e9, 1e9), limeGreen, QColor(200, 100, 0, 255));
    look(2, QRectF(0, 0, 1e9, 100), limeGreen, QColor(0, 0, 0, 0));
    displayLines(1).set({ QString(20000, u'W') });
    displayLines(2).set({ QString(20000, u'W'), QStringLiteral("short") });
    nowPlayingDisplay().opacity.set(0.5);
    NowPlayingDisplay nowPlaying(&layer);
    QueueDisplay queue(&layer);
    nowPlaying.setGeometry(layer.rect());
    queue.setGeometry(layer.rect());
    for (const SkinTextDisplay *display : { static_cast<const SkinTextDisplay *>(&nowPlaying),
             static_cast<const SkinTextDisplay *>(&queue) }) {
        SCOPED_TRACE(display->display());
        const ScoreboardLines &rows = display->scoreboard();
        ASSERT_GE(rows.rowCount(), 1);
        EXPECT_LE(rows.rowRect(rows.rowCount() - 1).bottom(), bound.height());
        EXPECT_LE(rows.fontPixelSize(), bound.height());
        for (int row = 0; row < rows.rowCount(); ++row) {
            EXPECT_LE(rows.pictureSize(row).width(), ScoreboardLines::maxPictureWidth) << row;
            EXPECT_LE(rows.pictureSize(row).height(), bound.height()) << row;
        }
        EXPECT_TRUE(rows.rowScrolls(0));
    }
    const QColor pixel = shot(layer).pixelColor(400, 300);
    EXPECT_NEAR(pixel.red(), 100, 2);
    EXPECT_NEAR(pixel.green(), 50, 2);
}

} // namespace
