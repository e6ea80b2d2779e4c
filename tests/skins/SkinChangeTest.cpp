// Switching skins: stepping and wrapping, the notices, what a failed load leaves on
// screen, and changes that arrive while one is running.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "SkinFixture.h"
#include "core/Log.h"
#include "display/ScreenAreas.h"
#include "models/DisplayLines.h"
#include "models/IconDeckPlacement.h"
#include "models/Snackbar.h"
#include "models/TitlePages.h"
#include "playback/Messages.h"
#include "screen/ButtonAction.h"
#include "screen/IconDeckController.h"
#include "screen/SkinChange.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGlobals.h"

namespace {

class SkinChange : public SkinFixture
{
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        layoutRevision.reset(0);
        currentMessageName.clear();
        snackbarsSuppressed.reset(true);
        primaryArea.reset(QRectF(0, 0, 1920, 1080)); // where the notices go
        skinSoundPlayer = [this](QString name) -> QCoro::Task<> {
            sounds << name;
            co_return;
        };
    }
    void writeGridSkin(const QString &name, int lines)
    {
        writePng("skins/" + name + ".png", 640, 360);
        writeSkin(name + ".skn",
            QStringLiteral("[skin]\nAuthor = Maker of %1\nDescription = The %1 look\n"
                           "background = %1.png\n"
                           "[TitleStrips]\nSongsPerStrip = 2\n[StripGrid]\ncols = 3\nrows = 4\n"
                           "[Display1]\nw = 10\nlines = %2\n[Display2]\nw = 10\nlines = 7\n")
                .arg(name)
                .arg(lines));
    }

    QStringList sounds;
};

TEST_F(SkinChange, PreviousAndNextWrapAndTheSkinButtonsStopAtTheLastSkin)
{
    for (const char *name : { "A", "B", "C" }) {
        writeGridSkin(name, 3);
    }
    skinNames = { "A", "B", "C" };
    currentSkinNumber = 1;
    currentMessageName = "BTN_SKIN_PREV";
    runTask(previousSkin());
    EXPECT_EQ(currentSkinNumber, 3);
    EXPECT_EQ(currentSkinName, QString("C"));
    currentMessageName = "BTN_SKIN_NEXT"; // the load raised messages of its own since
    runTask(nextSkin());
    EXPECT_EQ(currentSkinNumber, 1);
    EXPECT_EQ(currentSkinName, QString("A"));
    runTask(ButtonAction("BTN_SKIN_5"));
    EXPECT_EQ(currentSkinNumber, 3);
    EXPECT_EQ(currentSkinName, QString("C"));
    runTask(ButtonAction("BTN_SKIN_NEXT"));
    EXPECT_EQ(currentSkinName, QString("A"));
    EXPECT_EQ(
        sounds, QStringList({ "BTN_SKIN_PREV", "BTN_SKIN_NEXT", "BTN_SKIN_5", "BTN_SKIN_NEXT" }));
}

TEST_F(SkinChange, ALoadedSkinIsLaidOutAndAnnounced)
{
    writeGridSkin("A", 3);
    skinNames = { "A" };
    snackbarsSuppressed.reset(false);
    EXPECT_EQ(runTask(changeSkin(1)), 1);
    EXPECT_EQ(nowPlayingLineCount, 3);
    EXPECT_EQ(queueDisplayLineCount, 7);
    EXPECT_EQ(titlesPerPage, 24);
    EXPECT_EQ(layoutRevision.value(), 1);
    // The icon deck is set up and shows at full opacity.
    EXPECT_TRUE(iconDeckEnabled.value());
    EXPECT_EQ(iconDeckOpacity.value(), 1.0);
    EXPECT_TRUE(iconDeck().followsWallpaper());
    EXPECT_FALSE(snackbarsSuppressed.value());
    ASSERT_TRUE(snackbarQueue().current().has_value());
    EXPECT_EQ(snackbarQueue().current()->title, QString("Skin 1 loaded: \"A\""));
    EXPECT_EQ(snackbarQueue().current()->line2, QString("Author: \"Maker of A\""));
    EXPECT_EQ(snackbarQueue().current()->line3, QString("Description: \"The A look\""));
}

// A switch to a skin that cannot load keeps the skin on screen as it was: nothing is laid
// out again, the displays keep taking their lines, and the notice says which skin stays.
TEST_F(SkinChange, ASwitchToASkinThatCannotLoadKeepsTheSkinOnScreen)
{
    openLog(1);
    writePng("skins/a.png", 1280, 720);
    writeSkin("A.skn",
        "[skin]\nbackground = a.png\n[TitleStrips]\nSongsPerStrip = 2\n[StripGrid]\ncols = "
        "3\nrows = 4\n[Display1]\nw = 10\nlines = 4\n");
    writePng("skins/b.png", 800, 600);
    writeText("skins/Broken.skn", "[skin]\nbackground = b.png\n[Selection]\nHighLetter = C\n");
    for (const QString &failing : { QString("Gone"), QString("Broken") }) {
        SCOPED_TRACE(failing.toStdString());
        resetSkinChangeForTesting();
        snackbarQueue().clear();
        snackbarsSuppressed.reset(true); // as at the start
        skinNames = { "A", failing, "A" };
        currentSkinNumber = 1;
        runTask(changeSkin(1));
        EXPECT_FALSE(snackbarQueue().current().has_value()); // suppressed until the first load ends
        snackbarQueue().clear();
        const int revision = layoutRevision.value();
        currentSkinNumber = 2;
        EXPECT_EQ(runTask(changeSkin(2)), 2);
        ASSERT_TRUE(snackbarQueue().current().has_value());
        EXPECT_EQ(snackbarQueue().current()->title, QString("ERROR: Skin 2 not loaded!"));
        EXPECT_EQ(snackbarQueue().current()->line2, quoted(failing));
        EXPECT_EQ(snackbarQueue().current()->line3, QString("Still shown: Skin 1 \"A\""));
        EXPECT_TRUE(logText().contains(
            "[SKIN]: ❌ ERROR: Something went wrong while loading Skin:\t" + quoted(failing)));
        EXPECT_TRUE(logText().contains("[SKIN]: ⚠️ Kept on screen: Skin 1 \"A\""));
        EXPECT_EQ(currentSkinName, QString("A"));
        EXPECT_EQ(currentSkinNumber, 2); // the next skin button goes on from the failed one
        EXPECT_EQ(skinWallpaperFile.value(), path("skins/a.png"));
        EXPECT_EQ(skinDesignSize.value(), QSizeF(1280, 720));
        EXPECT_EQ(layoutRevision.value(), revision);
        EXPECT_EQ(nowPlayingLineCount, 4);
        EXPECT_EQ(titlesPerPage, 24);
        updateDisplayLine(1, 4, "still written");
        EXPECT_EQ(displayLines(1).value().value(3), QString("still written"));
    }
}

// A skin whose background is gone is laid out all the same, at the display's size, and
// says why it shows no wallpaper: on a switch in place of the loaded notice, at the start
// once notices can show.
TEST_F(SkinChange, ASkinWithoutItsBackgroundIsLaidOutAndSaysWhy)
{
    openLog(1);
    writeGridSkin("A", 3);
    writeSkin("Bare.skn",
        "[skin]\nbackground = gone.png\n[TitleStrips]\nSongsPerStrip = 2\n[StripGrid]\ncols = "
        "3\nrows = 4\n[Display1]\nw = 10\nlines = 5\n");
    skinNames = { "Bare", "A" };
    currentSkinNumber = 1;
    runTask(changeSkin(1));
    // At the start it is kept until notices may show, which the end of the change allows.
    ASSERT_TRUE(snackbarQueue().current().has_value());
    EXPECT_EQ(snackbarQueue().current()->title, QString("No background picture: Skin 1 \"Bare\""));
    EXPECT_EQ(skinDesignSize.value(), QSizeF(1920, 1080));
    EXPECT_EQ(titlesPerPage, 24);
    EXPECT_EQ(nowPlayingLineCount, 5);
    EXPECT_TRUE(logText().contains("[SKIN]: ⚠️ No background: the skin's titles, displays and "
                                   "buttons are laid out on black at 1920 x 1080."));

    snackbarQueue().clear();
    currentSkinNumber = 2;
    runTask(changeSkin(2));
    currentSkinNumber = 1;
    runTask(changeSkin(1));
    ASSERT_TRUE(snackbarQueue().current().has_value());
    EXPECT_EQ(snackbarQueue().current()->title, QString("No background picture: Skin 1 \"Bare\""));
    EXPECT_EQ(snackbarQueue().current()->line2,
        QString("\"gone.png\" is not found or cannot be read (the log says which)."));
    EXPECT_EQ(snackbarQueue().current()->backgroundColor, snackbarErrorColor);
}

TEST_F(SkinChange, AFailedFirstLoadLeavesTheDisplaysWithoutLines)
{
    // No skin can load: the listed one is missing and the owner's copy of the shipped
    // one is not text.
    writeFileBytes(path("skins/Default/Default.skn"), QByteArray("\xff\xfe\xfd", 3));
    skinNames = { "Nowhere" };
    EXPECT_EQ(runTask(changeSkin(1)), 1);
    EXPECT_EQ(nowPlayingLineCount, 0);
    EXPECT_EQ(queueDisplayLineCount, 0);
    EXPECT_EQ(titlesPerPage, 0);
    updateDisplayLine(1, 1, "dropped");
    EXPECT_EQ(displayLines(1).value(), QStringList { " " });
    EXPECT_EQ(skinDesignSize.value(), QSizeF(1600, 1200));
}

TEST_F(SkinChange, ChangesDoNotOverlapAndTheLatestRequestWins)
{
    openLog(2);
    // A video background makes the first load wait for its size off the event loop.
    {
        QFile video(path("skins/slow.mp4"));
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
        ASSERT_TRUE(video.resize(16 * 1024 * 1024)); // long enough to read that the load waits
    }
    writeSkin("A.skn", "[skin]\nbackground = slow.mp4\n");
    writeGridSkin("B", 2);
    writeGridSkin("C", 5);
    skinNames = { "A", "B", "C" };
    currentSkinNumber = 1;
    auto first = changeSkin(1);
    ASSERT_TRUE(skinChangeRunning());
    currentSkinNumber = 2;
    auto second = changeSkin(2);
    currentSkinNumber = 3;
    auto third = changeSkin(3);
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(third.isReady());
    EXPECT_EQ(runTask(std::move(first)), 3);
    EXPECT_FALSE(skinChangeRunning());
    const QString log = logText();
    EXPECT_TRUE(log.contains("Processing Skin#: \"A\""));
    EXPECT_FALSE(log.contains("Processing Skin#: \"B\""));
    EXPECT_TRUE(log.contains("Processing Skin#: \"C\""));
    EXPECT_LT(log.indexOf("Processing Skin#: \"A\""), log.indexOf("Processing Skin#: \"C\""));
    EXPECT_EQ(nowPlayingLineCount, 5);
}

// A skin that does not load gives way to the skins after it that do, then to the shipped
// skin, put back from the jukebox's own copy when the skins folder lacks it; the notice
// says which, also at the start, when notices cannot show yet: it waits until they can.
TEST_F(SkinChange, AFailingSkinGivesWayToTheNextThatLoadsThenToTheShippedOne)
{
    openLog(1);
    writeText("skins/Broken.skn", "[skin]\nAuthor = Broken\n[Selection]\nHighLetter = C\n");
    writeGridSkin("Good", 6);
    writeText("skins/scoreboard.ttf", "the owner's own");
    enum class Shipped { missing, good, broken };
    struct Case
    {
        QStringList skins;
        Shipped shipped;
        int number;
        const char *name;
        const char *shownInstead;
    };
    const Case cases[] = {
        { { "Broken", "Gone", "Good" }, Shipped::missing, 3, "Good",
            "Shown instead: Skin 3 \"Good\"" },
        { { "Broken" }, Shipped::missing, 1, "Default",
            "Shown instead: the shipped skin \"Default\"" },
        { { "Broken", "Gone" }, Shipped::good, 1, "Default",
            "Shown instead: the shipped skin \"Default\"" },
        { { "Broken" }, Shipped::broken, 1, "Broken", "No other skin could be loaded." },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("skins/Default")).removeRecursively();
        if (c.shipped == Shipped::good) {
            writeGridSkin("Default/Default", 2);
        } else if (c.shipped == Shipped::broken) {
            writeText("skins/Default/Default.skn",
                "[skin]\nAuthor = Edited\n[Selection]\nHighLetter = C\n");
        }
        resetSkinChangeForTesting(); // each case is a start
        snackbarQueue().clear();
        presenter.shown.clear();
        snackbarsSuppressed.reset(true); // as at the start
        skinNames = c.skins;
        currentSkinNumber = 1;
        EXPECT_EQ(runTask(changeSkin(1)), 1);
        EXPECT_EQ(currentSkinNumber, c.number);
        EXPECT_EQ(currentSkinName, QString::fromUtf8(c.name));
        ASSERT_TRUE(snackbarQueue().current().has_value());
        EXPECT_EQ(snackbarQueue().current()->title, QString("ERROR: Skin 1 not loaded!"));
        EXPECT_EQ(snackbarQueue().current()->line2, QString("\"Broken\""));
        EXPECT_EQ(snackbarQueue().current()->line3, QString::fromUtf8(c.shownInstead));
        // The shipped skin is put back only when it is needed and missing; an owner's
        // own copy, even a broken one, stays as it is.
        EXPECT_EQ(QFileInfo::exists(path("skins/Default")),
            c.shipped != Shipped::missing || c.number == 1);
        if (c.shipped == Shipped::broken) {
            EXPECT_TRUE(
                readFileText(path("skins/Default/Default.skn")).contains("Author = Edited"));
        }
    }
    // The shipped files the skin uses came back with it; the owner's own stayed.
    EXPECT_TRUE(QFileInfo(path("skins/PixelLcd7.ttf")).isFile());
    EXPECT_EQ(readFileText(path("skins/scoreboard.ttf")), QString("the owner's own"));
    EXPECT_TRUE(logText().contains("[SKIN]: ✅ Loaded instead: Skin 3 \"Good\""));
    EXPECT_EQ(logText().count("The shipped skin \"Default\" is missing from"), 1);
    EXPECT_EQ(nowPlayingLineCount, 2); // the last case keeps what loaded before it
}

} // namespace
