// The display set-up: the skin's [DisplayN] sections become the displays' values.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "colors/NamedColors.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "models/DisplayLines.h"
#include "models/DisplayLooks.h"
#include "models/MediaDisplayState.h"
#include "screen/DisplaySetup.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

namespace {

// Gives each test a 1920 x 1080 primary area, a completed viewport signal and single-screen mode.
// A test then fills the global definitions, runs setupDisplays() and reads the display models. The
// definitions and the rectangle outlive a test, so TearDown empties them before the base cleans
// up.
class DisplaySetupTest : public DisplayFixture
{
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        userPrimaryRect.reset(QRectF(0, 0, 1920, 1080));
        viewportReady().complete();
        singleScreenActive = true;
    }
    void TearDown() override
    {
        userPrimaryRect.reset(QRectF());
        displayDefinitions.clear();
        DisplayFixture::TearDown();
    }
};

TEST_F(DisplaySetupTest, TheSkinsSectionsBecomeTheDisplaysValues)
{
    openLog(5);
    // Each record takes another path: a known font colour, an unknown background with no font
    // colour, zero lines with two known colours, a disabled display, and the media display.
    displayDefinitions = {
        definition(1, 48, 30, 1000, 170, 3, QStringLiteral("Amber")),
        definition(2, 1480, 240, 400, 400, 10, std::nullopt, QStringLiteral("No Such Colour")),
        definition(3, 1080, 30, 360, 64, 0, QStringLiteral("Hot Pink"), QStringLiteral("Navy")),
        definition(4, 1080, 128, 360, 72, 1, QStringLiteral("Not A Colour"),
            QStringLiteral("Transparent"), false),
        definition(5, 100, 40, 640, 360, 1),
    };
    // The list counts from 0 and the displays from 1, so index 2 is display 3.
    displayDefinitions[2].alpha = 0.5;
    // A scale other than 1 tells scaled values from unscaled ones: display 1 stays at 48, 30,
    // while display 5's 100, 40 and 640 x 360 become 150, 60 and 960 x 540.
    skinScale.reset(SkinScale { 1.5, 1.5 });
    runTask(setupDisplays());

    // Line counts, one record a display, a disabled one included; 0 lines count as 1.
    ASSERT_EQ(displayLineCounts().size(), 5);
    const int counts[] = { 3, 10, 1, 1, 1 };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(displayLineCounts().at(i).lines, counts[i]);
    }
    // The list is filled up to the line count with single spaces, here two of them for 3 lines.
    EXPECT_EQ(displayLines(1).value(), (QStringList { "Initialising", " ", " " }));
    EXPECT_EQ(displayLines(2).value().size(), 10);
    EXPECT_EQ(displayLines(2).value().first(), QStringLiteral("Initialising..."));
    // Compared with the shared placeholder and not a fixed text, because its length follows the
    // skin's selector codes.
    EXPECT_EQ(displayLines(3).value(), QStringList { emptySelectorText });

    const TextDisplayLook &nowPlaying = nowPlayingDisplay();
    EXPECT_TRUE(nowPlaying.enabled.value());
    EXPECT_EQ(nowPlaying.position.value(), QPointF(48, 30));
    EXPECT_EQ(nowPlaying.size.value(), QSizeF(1000, 170));
    EXPECT_EQ(
        nowPlaying.fontColor.value(), namedColorToColor(*lookupColor(QStringLiteral("Amber"))));
    // "Transparent" names the registry's value 0: an opaque black box.
    EXPECT_EQ(nowPlaying.backColor.value(), QColor(0, 0, 0, 255));
    // A background name the registry lacks leaves the box see-through; no font colour
    // gives Lime Green.
    EXPECT_EQ(queueDisplay().backColor.value().alpha(), 0);
    EXPECT_EQ(queueDisplay().fontColor.value(), QColor(0x32, 0xCD, 0x32));
    // The display's alpha is its opacity and the alpha of its colours.
    EXPECT_EQ(selectorDisplay().opacity.value(), 0.5);
    // 0.5 of 255 is 127.5, which rounds to 128.
    EXPECT_EQ(selectorDisplay().fontColor.value().alpha(), 128);
    // rgb() leaves the alpha out, so Navy matches in spite of the display's half opacity.
    EXPECT_EQ(selectorDisplay().backColor.value().rgb(), QColor(0, 0, 0x80).rgb());
    // A disabled display is not shown and keeps its other values.
    EXPECT_FALSE(creditDisplay().enabled.value());
    // The record asks for 360 x 72; 1 x 1 is the size the look held before, so none of the
    // record's size was applied.
    EXPECT_EQ(creditDisplay().size.value(), QSizeF(1, 1));

    // One monitor: the media display at the skin's rectangle times the skin scale.
    EXPECT_EQ(
        QRectF(mediaDisplayPosition.value(), mediaDisplaySize.value()), QRectF(150, 60, 960, 540));
    // The same "Transparent" that gives display 1 an opaque black box leaves the media display
    // see-through.
    EXPECT_EQ(mediaDisplayBackColor.value().alpha(), 0);

    const QString log = logText();
    EXPECT_TRUE(log.contains("GUI:\t\"[DISPLAY1] 🎮 (Now Playing)\" enabled. Setting up..."));
    EXPECT_TRUE(log.contains("GUI:\t[DISPLAY4] 🌑 (Credits) not enabled. Skipping."));
    EXPECT_TRUE(log.contains("GUI:\t\"[DISPLAY5] 🎬 (Media)\" enabled. Setting up..."));
    EXPECT_TRUE(log.contains("GUI:\t[DISPLAY1]\t48 , 30 (1000 * 170)"));
    EXPECT_TRUE(log.contains("GUI:\t[DISPLAY1]\tLines:\t3"));
    // The record named an unknown colour; the log shows the fallback's name and value instead.
    EXPECT_TRUE(log.contains("GUI:\t[DISPLAY2]\tBack Colour:\t0x00000000\t(\"Transparent\")"));
}

TEST_F(DisplaySetupTest, OpacitiesAreKeptWithinZeroToOne)
{
    displayDefinitions = { definition(1, 0, 0, 100, 50, 1), definition(2, 0, 0, 100, 50, 1) };
    displayDefinitions[0].alpha = 1.7;
    displayDefinitions[1].alpha = -0.2;
    runTask(setupDisplays());
    EXPECT_EQ(nowPlayingDisplay().opacity.value(), 1.0);
    EXPECT_EQ(queueDisplay().opacity.value(), 0.0);
    // NaN fails every comparison with the bounds, so it is checked apart from 1.7 and -0.2; it
    // must come out as 0.
    EXPECT_EQ(clampedOpacity(std::nan("")), 0.0);
}

TEST_F(DisplaySetupTest, TheSelectorPlaceholderFollowsEachSkinsCodes)
{
    displayDefinitions = { definition(3, 0, 0, 100, 50, 1) };
    selectorCodeLength = 2;
    runTask(setupDisplays());
    EXPECT_EQ(displayLines(3).value(), QStringList { "--" });
    // The definitions stay as they were, so only the code length can change the result: 2 gives
    // two dashes, 1 gives one. A placeholder kept from the first run would fail here.
    selectorCodeLength = 1; // the next skin codes titles with one symbol
    runTask(setupDisplays());
    EXPECT_EQ(emptySelectorText, QStringLiteral("-"));
    EXPECT_EQ(displayLines(3).value(), QStringList { "-" });
}

TEST_F(DisplaySetupTest, TheCreditDisplayShowsTheCreditsAfterItsPreset)
{
    displayDefinitions = { definition(4, 0, 0, 100, 50, 1) };
    // Listening starts before the task, because the pre-set is soon overwritten and the final
    // value would not show it. Each reported list is stored as one string, so an empty list is
    // recorded as an empty string.
    QStringList seen;
    Subscription listening
        = displayLines(4).subscribe([&seen](const QStringList &lines) { seen << lines.join('|'); });
    runTask(setupDisplays());
    listening.reset();
    // Stops the test if nothing was reported, since first() must not be called on an empty list.
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), QString()); // emptied first
}

} // namespace
