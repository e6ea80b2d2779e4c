/*
 * Runs the whole startup sequence against recording services and compares the recorded calls, the
 * log file and the global startup state with what a given situation should produce. Tests set
 * switches on the recorder first, such as a missing display or a throwing step, then call
 * runStartup(), then inspect the calls. Log checks need openLog() before the run. The tests
 * without the fixture cover time formatting, command line parsing and product texts, and the last
 * test checks how installing and removing the services connects the gamepad callbacks.
 */
#include <gtest/gtest.h>

#include "RecordingServices.h"
#include "TestSupport.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "core/AppFolders.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/StartupSignals.h"
#include "platform/FakeGamepadBackend.h"
#include "screen/Browsing.h"
#include "screen/Gamepads.h"
#include "screen/HomePage.h"

using namespace std::chrono;

class StartupTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // The stopwatch is shared by all tests in the process, so time left by an earlier run has
        // to be cleared before the next one.
        startupStopwatch().reset();
        setAppServices(&services);
    }
    void TearDown() override
    {
        setAppServices(nullptr);
        AppFolderTest::TearDown();
    }
    // Goes through the guarded entry point, so an exception in a step ends in a shutdown with exit
    // code 1 and does not reach the test. The failure tests poll for that exit code after this
    // returns.
    void runStartup(QStringList args = {})
    {
        runTask(runStartupGuarded(AppArguments { args }, &services));
    }
    RecordingServices services;
};

TEST_F(StartupTest, StepsRunInTheirFixedOrder)
{
    services.intro = path("intro.mp3");
    // The file has to exist for the play call to be recorded; its content is irrelevant here, as
    // the recorder plays nothing.
    writeFileBytes(*services.intro, "not really music");
    runStartup();
    const QStringList expected = {
        "setScreenSaverAllowed 0",
        "createAppFolders",
        "processJukeboxIni",
        "ensureSkinsFolder",
        "loadSettings",
        "initMediaPlayerLibrary",
        "subscribeTrackPlayerEvents",
        "applyVolume",
        "initAudioController",
        "playIntroMusic " + path("intro.mp3"),
        "registerFontFolders",
        "logAvailableFonts",
        "setWindowTitle Tessaly V0.967(Beta)",
        "initScreens",
        "detectGamepads",
        "resetSongCardIndex",
        "setReadyToLoadSkin",
        "changeSkin 1",
        "initMediaLibrary",
        "stopIntroMusic",
        "playSound MSG_START",
        "updateDisplayLine 1 1 ",
        "updateDisplayLine 1 2 ",
        "updateDisplayLine 1 3 ",
        "updateDisplayLine 1 4 ",
        "updateDisplayLine 1 5 ",
        "updateDisplayLine 2 2 ",
        "updateDisplayLine 2 3 ",
        "updateDisplayLine 2 1 Jukebox ready.",
        "raiseMsgIdle",
        "startPlayIfIdle",
    };
    EXPECT_EQ(services.calls, expected);
    EXPECT_TRUE(startupComplete);
    EXPECT_FALSE(startupStopwatch().isRunning());
}

TEST_F(StartupTest, WithoutDisplaysNoGamepadsAreLookedFor)
{
    services.screensFound = false;
    runStartup();
    EXPECT_TRUE(services.calls.contains("initScreens"));
    // Without displays the gamepad step alone is checked as skipped; the skin is still loaded.
    EXPECT_FALSE(services.calls.contains("detectGamepads"));
    EXPECT_TRUE(services.calls.contains("changeSkin 1"));
}

TEST_F(StartupTest, ReadyLibraryEntersTheReadyState)
{
    services.libraryReady = true;
    runStartup();
    const qsizetype ready = services.calls.indexOf("enterReadyState");
    ASSERT_GE(ready, 0);
    // Requires the two calls to be neighbours. If raiseMsgIdle were absent, indexOf() would give
    // -1 and the sum 0, which matches only if enterReadyState were the very first call.
    EXPECT_EQ(services.calls.indexOf("raiseMsgIdle") + 1, ready);
    EXPECT_EQ(services.calls.last(), QString("startPlayIfIdle"));
}

TEST_F(StartupTest, EmptyLibraryStaysOutOfTheReadyState)
{
    runStartup();
    EXPECT_FALSE(services.calls.contains("enterReadyState"));
    EXPECT_TRUE(services.calls.contains("startPlayIfIdle"));
}

TEST_F(StartupTest, MissingIntroMusicIsNotPlayedButStillStopped)
{
    services.intro = path("missing.mp3");
    runStartup();
    // The recorded entry carries the file path after the call name, so a substring filter is
    // needed; contains() on the list compares whole entries and would miss it.
    EXPECT_FALSE(services.calls.filter("playIntroMusic").size());
    EXPECT_TRUE(services.calls.contains("stopIntroMusic"));
}

TEST_F(StartupTest, AnUnusableIniStopsTheStartupWithAnErrorExit)
{
    services.iniUsable = false;
    runStartup();
    // An exit code of -1 means that no exit has been requested yet.
    ASSERT_TRUE(waitUntil([&] { return services.exitCode != -1; }));
    EXPECT_EQ(services.exitCode, 1);
    EXPECT_FALSE(services.calls.contains("ensureSkinsFolder"));
    EXPECT_FALSE(services.calls.contains("initMediaPlayerLibrary"));
    EXPECT_FALSE(services.calls.contains("changeSkin 1"));
    EXPECT_FALSE(startupComplete);
    // This test does not call openLog(), so the absent file shows that the aborted startup did not
    // create one either.
    EXPECT_FALSE(QFile::exists(logFilePath));
}

TEST_F(StartupTest, AFailingStepShutsDownInsteadOfHanging)
{
    openLog(1);
    services.throwInMediaInit = true;
    runStartup();
    ASSERT_TRUE(waitUntil([&] { return services.exitCode != -1; }));
    EXPECT_EQ(services.exitCode, 1);
    EXPECT_FALSE(services.calls.contains("initScreens"));
    // The error exit still passes through the shutdown steps, so the database is closed although
    // startup never reached the screens.
    EXPECT_TRUE(services.calls.contains("closeMediaDatabase"));
}

TEST_F(StartupTest, FontFailureIsLoggedAndStartupGoesOn)
{
    openLog(1);
    // Unlike the media failure above, an exception from the font step is caught and logged, and
    // the later steps still run.
    services.throwInFonts = true;
    runStartup();
    EXPECT_TRUE(services.calls.contains("initScreens"));
    EXPECT_TRUE(
        logText().contains("FONT:\tERROR:\tUnable to load system fonts:\n\t\"no fonts here\""));
}

TEST_F(StartupTest, CheckpointLinesFollowTheLevel)
{
    // SetUp() runs once for both levels, so the log, recorded calls and stopwatch are rewound by
    // hand in each pass. The folder must be set before openLog(), and openLog() must come before
    // the run whose lines are checked.
    for (int level : { 2, 3 }) {
        resetLogForTesting();
        setAppFolderForTesting(m_dir.path());
        services.calls.clear();
        startupStopwatch().reset();
        openLog(level);
        runStartup();
        const QString log = logText();
        const qsizetype finished
            = log.indexOf("[STARTUP]: ⏱️🥁 System initialisation finished. Took ");
        ASSERT_GE(finished, 0) << level;
        const qsizetype ready
            = log.indexOf("[STARTUP]: ⏱️📣 Checkpoint: Ready to load skin:\t");
        const qsizetype skin = log.indexOf("[STARTUP]: ⏱️📣 Checkpoint: Skin loaded:\t");
        const qsizetype media
            = log.indexOf("[STARTUP]: ⏱️📣 Checkpoint: Media data initialised:\t");
        if (level == 2) {
            EXPECT_EQ(ready, -1);
            EXPECT_EQ(skin, -1);
            EXPECT_EQ(media, -1);
        } else {
            // With ready at least 0 and the other positions strictly rising, this one chain also
            // proves that none of them is -1.
            EXPECT_TRUE(ready >= 0 && ready < skin && skin < media && media < finished);
        }
    }
}

TEST(StartupFormat, ElapsedTime)
{
    // Hours are not padded, while minutes and seconds take two digits and the fraction six. 4500
    // ms is 4 s and 500000 µs, giving 0:00:04.500000.
    EXPECT_EQ(formatElapsed(milliseconds(4500)), QString("0:00:04.500000"));
    EXPECT_EQ(formatElapsed(hours(12) + minutes(3) + microseconds(7)), QString("12:03:00.000007"));
    EXPECT_EQ(formatElapsed(microseconds(0)), QString("0:00:00.000000"));
}

TEST(StartupCommandLine, EveryFormIsAcceptedAndChangesNothing)
{
    // The first argument is the program name, and an empty list is accepted too. The reset value
    // stays free text, so "yes" is not turned into "true", and its default is the word "false". An
    // unknown option is passed over without losing the options after it.
    struct Case
    {
        QStringList args;
        QString reset;
        bool fullscreen;
    } cases[] = {
        { { "jukebox" }, "false", false },
        { { "jukebox", "--reset", "true" }, "true", false },
        { { "jukebox", "-r", "yes" }, "yes", false },
        { { "jukebox", "--reset=all" }, "all", false },
        { { "jukebox", "--fullscreen" }, "false", true },
        { { "jukebox", "-f" }, "false", true },
        { { "jukebox", "--no-fullscreen" }, "false", false },
        { { "jukebox", "--unknown", "--fullscreen" }, "false", true },
        { {}, "false", false },
    };
    for (const Case &c : cases) {
        const ParsedCommandLine parsed = parseCommandLine(AppArguments { c.args });
        EXPECT_EQ(parsed.reset, c.reset) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.fullscreen, c.fullscreen) << c.args.join(' ').toStdString();
    }
}

TEST(ProductGlobals, Texts)
{
    // Fills the global texts compared below, so it has to run first.
    setProductGlobals();
    EXPECT_EQ(productTitle, QString("Tessaly"));
    EXPECT_EQ(productShortName, QString("Orvelle"));
    EXPECT_EQ(windowTitleText(), QString("Tessaly V0.967(Beta)"));
    EXPECT_TRUE(aboutText.startsWith("\n\n" + versionText + "\n"));
}

// The services connect the home page's poll hooks and let the page buttons rumble pad 0:
// the right motor for a page turn, both for the first or last page.
TEST_F(StartupTest, TheServicesWireTheGameControllersIntoTheScreen)
{
    FakeGamepadBackend pads;
    // Gamepad state is global, so it is reset before the local backend is installed.
    resetGamepadsForTesting();
    setGamepadBackend(&pads);
    pads.plug(0);
    ASSERT_TRUE(homeHooks().startGamepadPolling);
    ASSERT_TRUE(homeHooks().stopGamepadPolling);
    ASSERT_TRUE(pageRumble);
    pageRumble(5, false, true);
    pageRumble(5, true, true);
    using Vibration = FakeGamepadBackend::Vibration;
    // Two rumble calls produce four recorded vibrations, which arrive asynchronously. The
    // comparison takes the first two, one per call: motor values 0 and 65535 for the page turn,
    // then 65535 for both.
    ASSERT_TRUE(waitUntil([&] { return pads.vibrations.size() == 4; }));
    EXPECT_EQ(
        pads.vibrations.mid(0, 2), QList<Vibration>({ { 0, 0, 65535 }, { 0, 65535, 65535 } }));
    // Removing the services must also empty the callbacks, so that none stays installed without
    // services behind it. TearDown() repeats the call with the same null pointer.
    setAppServices(nullptr);
    EXPECT_FALSE(pageRumble);
    EXPECT_FALSE(homeHooks().startGamepadPolling);
    // Runs while pads is still alive, because the installed backend pointer refers to this local
    // object.
    resetGamepadsForTesting();
}
