/*
 * Checks how loadScreenSaverSection turns a section into a chosen saver, its timeouts and its
 * tuning values, and how several holds on the saver combine. The tables run through runLoaderCases
 * with resetSavers, so each row begins at the start values. That matters because the loader reads
 * only the tuning keys of the chosen saver, or those of all savers for random, and leaves the rest
 * alone. The choice also depends on the disk: slideshow without its folder ends as no saver. The
 * last test needs no INI text and works on the hold and release functions.
 */
#include <QDir>

#include "SettingsFixture.h"

namespace {

void resetSavers() { resetSaverSettingsForTesting(); }

} // namespace

TEST_F(SettingsTest, ScreenSaverSectionChoosesTheSaver)
{
    const std::vector<LoaderCase> cases = {
        { "no saver", "[ScreenSaver]\nScreenSaverTimeout=5\n",
            [] {
                // A timeout alone does not turn saving on. The name reads random even so, which
                // makes the flag, not the name, the sign of whether saving is active.
                EXPECT_FALSE(screenSaverEnabled.value());
                EXPECT_EQ(screenSaver, "random");
                EXPECT_EQ(screenSaverNames, builtInScreenSaverNames);
            } },
        { "capital letter is corrected",
            "[ScreenSaver]\nScreenSaver=Stars\nScreenSaverTimeout=2.5\n",
            [] {
                EXPECT_EQ(screenSaver, "stars");
                EXPECT_TRUE(screenSaverEnabled.value());
                // The key is in minutes and may have a fraction: 2.5 times 60 is 150 seconds. The
                // fallback takes the same value.
                EXPECT_EQ(screenSaverTimeoutSeconds, 150);
                EXPECT_EQ(screenSaverTimeoutFallback, 150);
                // Skipping twelve names must leave exactly these three, so both their order and
                // the length of the list are fixed. The next row relies on such a list to turn the
                // unknown mazes into maze.
                EXPECT_EQ(screenSaverNames.mid(12), (QStringList { "windows", "random", "none" }));
            } },
        { "nearest name", "[ScreenSaver]\nScreenSaver=mazes\nScreenSaverTimeout=1\n",
            [] { EXPECT_EQ(screenSaver, "maze"); } },
        { "windows is valid", "[ScreenSaver]\nScreenSaver=windows\nScreenSaverTimeout=1\n",
            [] {
                EXPECT_EQ(screenSaver, "windows");
                EXPECT_EQ(starsQuantity, 400); // keys of savers not chosen stay as they were
            } },
        { "none turns saving off", "[ScreenSaver]\nScreenSaver=none\nScreenSaverTimeout=1\n",
            [] {
                // The word none is stored as an empty name, and saving stays off despite the
                // timeout of one minute.
                EXPECT_EQ(screenSaver, "");
                EXPECT_FALSE(screenSaverEnabled.value());
            } },
        { "zero timeout", "[ScreenSaver]\nScreenSaver=blank\nScreenSaverTimeout=0\n",
            [] {
                // A valid name is not enough either. The zero is not stored: the seconds read 600,
                // so code using them never sees 0 from this key.
                EXPECT_FALSE(screenSaverEnabled.value());
                EXPECT_EQ(screenSaverTimeoutSeconds, 600);
            } },
        { "cancel timeout in minutes",
            "[ScreenSaver]\nScreenSaver=blank\nScreenSaverTimeout=1\nScreenSaverCancelTimeout=3\n",
            [] { EXPECT_EQ(screenSaverCancelTimeout, 180); } },
        { "cancel timeout missing", "[ScreenSaver]\nScreenSaver=blank\nScreenSaverTimeout=1\n",
            [] {
                // A missing key reads as -1 and is still multiplied by 60, so a negative number
                // here means that no cancel time was given. The row above shows the normal case, 3
                // minutes to 180 seconds.
                EXPECT_EQ(screenSaverCancelTimeout, -60);
                EXPECT_FALSE(showCoverArt);
            } },
        { "huge times are clamped",
            "[ScreenSaver]\nScreenSaver=blank\nScreenSaverTimeout=1e12\nScreenSaverCancelTimeout="
            "99999999999\n",
            [] {
                // 1e12 minutes would be 6e13 seconds, far beyond an int. The bound of 2147483
                // seconds is 2147483000 milliseconds, which still fits in 32 signed bits.
                EXPECT_EQ(screenSaverTimeoutSeconds, 2147483);
                // Only the range is checked. A product that had wrapped around could be negative,
                // and this line would catch it.
                EXPECT_GT(screenSaverCancelTimeout, 0);
                EXPECT_LE(screenSaverCancelTimeout, 2147483);
            } },
    };
    runLoaderCases(cases, loadScreenSaverSection, resetSavers);
}

TEST_F(SettingsTest, ScreenSaverSectionClampsSaverTuning)
{
    const std::vector<LoaderCase> cases = {
        { "random reads every saver's keys",
            "[ScreenSaver]\nScreenSaver=random\nMazeFinalDelay=1\n",
            [] {
                EXPECT_EQ(starsQuantity, 10); // a missing key reads as -1: the lower bound
                EXPECT_EQ(mazeSolveSpeed, 10);
                // Below the lower bound, 1 is raised to 2.
                EXPECT_EQ(mazeFinalDelay, 2);
                EXPECT_EQ(linesLineCount, 80);
                // This one keeps the -1 of a missing key, while linesLineCount replaces it with
                // 80. A written 0 is different again and becomes 1, as the row with the zeros
                // shows.
                EXPECT_EQ(linesLineQuantity, -1);
                EXPECT_TRUE(warpUseColor);
                ASSERT_TRUE(mazeStartColor.has_value());
                EXPECT_EQ(mazeStartColor->name.toLower(), "red");
            } },
        { "stars", "[ScreenSaver]\nScreenSaver=stars\nStarsQuantity=0\nStarsPoints=40\n",
            [] {
                // A written 0 gives the default of 400, not the lower bound of 10 that a missing
                // key ended at above. StarsPoints=40 is simply cut to 12.
                EXPECT_EQ(starsQuantity, 400);
                EXPECT_EQ(starsPoints, 12);
                EXPECT_EQ(mazeSolveSpeed, 40); // maze not chosen
            } },
        { "stars upper bound", "[ScreenSaver]\nScreenSaver=stars\nStarsQuantity=5000\n",
            [] { EXPECT_EQ(starsQuantity, 1000); } },
        { "lines",
            "[ScreenSaver]\nScreenSaver=lines\nLinesMinSpeed=20\nLinesMaxSpeed=5\nRotationSpeed="
            "150\n"
            "LineQuantity=5000\nKaleidoscopeSegments=1000\nLineCount=0\n",
            [] {
                // The speeds were written the wrong way round, 20 and 5, and are swapped so that
                // the minimum is never above the maximum.
                EXPECT_EQ(linesMinSpeed, 5.0);
                EXPECT_EQ(linesMaxSpeed, 20.0);
                // A rotation speed of 150 is dropped to 0 instead of being cut to a bound, unlike
                // the two values below, which go from 5000 to 1000 and from 1000 to 360.
                EXPECT_EQ(linesRotationSpeed, 0.0);
                EXPECT_EQ(linesLineQuantity, 1000);
                EXPECT_EQ(linesKaleidoscopeSegments, 360);
                EXPECT_EQ(linesLineCount, 80);
            } },
        { "lines zeros",
            "[ScreenSaver]\nScreenSaver=lines\nLineQuantity=0\nKaleidoscopeSegments="
            "0\nRotationSpeed=50\n",
            [] {
                EXPECT_EQ(linesLineQuantity, 1);
                EXPECT_EQ(linesKaleidoscopeSegments, 6);
                // The key is divided by 1000, so 50 becomes 0.05. That fraction has no exact
                // binary form, hence the comparison with a tolerance.
                EXPECT_DOUBLE_EQ(linesRotationSpeed, 0.05);
            } },
        { "warp", "[ScreenSaver]\nScreenSaver=warp\nWarpMono=true\nWarpSpeed=0\nWarpPoints=1\n",
            [] {
                // The key says mono and the global says colour, so the value is inverted. A speed
                // of 0 gives 6, and a single point is raised to 10.
                EXPECT_FALSE(warpUseColor);
                EXPECT_EQ(warpSpeed, 6.0);
                EXPECT_EQ(warpPoints, 10);
            } },
        { "maze colours by number",
            "[ScreenSaver]\nScreenSaver=maze\nMazeWallColor=#0000FF\nMazeMaxRows=500\n",
            [] {
                ASSERT_TRUE(mazeWallColor.has_value());
                EXPECT_EQ(mazeWallColor->value, 0x0000FF);
                EXPECT_EQ(mazeMaxRows, 200);
                // Without a MazeExportDir key the mazes go to the screenshot folder.
                EXPECT_EQ(mazeExportDir, screenshotFolder);
            } },
    };
    runLoaderCases(cases, loadScreenSaverSection, resetSavers);
}

TEST_F(SettingsTest, ScreenSaverFoldersKeepTheirWrittenCase)
{
    // Only these spellings exist on disk, one with a capital and one without, which lets a
    // case-sensitive file system tell the two lookups apart.
    ASSERT_TRUE(QDir().mkpath(path("Pics")));
    ASSERT_TRUE(QDir().mkpath(path("lower/maze")));
    qputenv("JUKEBOX_TEST_APP", appFolder.toUtf8());
    const QString app = appFolder;
    // The written spelling is tried first and the lower-case one second. If neither exists, the
    // export folder keeps its written form, as with New, while a slide show folder makes its saver
    // unusable.
    const std::vector<LoaderCase> cases = {
        { "written case exists",
            "[ScreenSaver]\nScreenSaver=slideshow\nSlideShowPath=Pics\nSlideShowInterval=7\n",
            [&] {
                // A relative path is taken from the application folder.
                EXPECT_EQ(slideShowPath, app + "/Pics");
                EXPECT_EQ(slideShowInterval, 7);
                EXPECT_TRUE(screenSaverNames.contains("slideshow"));
            } },
        { "only the lower-cased folder exists",
            "[ScreenSaver]\nScreenSaver=random\nSlideShowPath=%JUKEBOX_TEST_APP%/LOWER\n"
            "MazeExportDir=%JUKEBOX_TEST_APP%/Lower/Maze\n",
            [&] {
                EXPECT_EQ(slideShowPath, app + "/lower");
                EXPECT_EQ(mazeExportDir, app + "/lower/maze");
            } },
        { "export folder that does not exist yet",
            "[ScreenSaver]\nScreenSaver=maze\nMazeExportDir=%JUKEBOX_TEST_APP%/New\n",
            [&] { EXPECT_EQ(mazeExportDir, app + "/New"); } },
        { "no such folder",
            "[ScreenSaver]\nScreenSaver=slideshow\nScreenSaverTimeout=5\nSlideShowPath=Nowhere\n",
            [] {
                // The saver is taken out of the list, not merely passed over, so it can no longer
                // be offered. The choice becomes empty and saving stays off in spite of the five
                // minutes.
                EXPECT_FALSE(screenSaverNames.contains("slideshow"));
                EXPECT_EQ(screenSaver, "");
                EXPECT_FALSE(screenSaverEnabled.value());
                EXPECT_EQ(slideShowInterval, 10);
            } },
    };
    runLoaderCases(cases, loadScreenSaverSection, resetSavers);
}

TEST_F(SettingsTest, ScreenSaverSectionLogsItsChoice)
{
    // Level 3 is needed for the lines about validity and choice, and it is just below the level of
    // the list that must be absent at the end.
    openLog(3);
    loadScreenSaverSection(parse("[ScreenSaver]\nScreenSaver=slideshow\nSlideShowPath=Nowhere\n"));
    const QString log = logText();
    // The name is accepted first because slideshow is a known saver. Only afterwards does the
    // folder fail, which sets the choice to none and gives the empty name in the last message.
    EXPECT_TRUE(
        log.contains("[KORVEN]: 💾\tScreenSaver:\tSpecified screensaver \"slideshow\" is valid."));
    EXPECT_TRUE(
        log.contains("[KORVEN]: 💾\tERROR:\tScreen saver Slide Show:\tInvalid slideshow path:\t\""));
    EXPECT_TRUE(log.contains(
        "[KORVEN]: 💾\tERROR:\tScreen saver \"slideshow\" is not valid. Setting to \"none\"."));
    EXPECT_TRUE(log.contains("[KORVEN]: 💾\tScreenSaver:\tScreen saver selected:\t\"\"."));
    EXPECT_FALSE(log.contains("Screen savers available")); // level 4 only
}

TEST(SaverBlockers, TheSaverIsAllowedOnlyWhenNoBlockerHoldsIt)
{
    // This reset puts the start-up hold in place, so the saver is not allowed until that hold is
    // released.
    resetSaverSettingsForTesting();
    EXPECT_FALSE(screenSaverAllowed.value()); // the start-up holds it from the first moment
    EXPECT_TRUE(screenSaverHeldBy(SaverBlocker::startup));
    releaseScreenSaver(SaverBlocker::startup);
    EXPECT_TRUE(screenSaverAllowed.value());

    // The options menu opens over a zoomed media display and closes first: the zoom
    // still holds the saver back.
    holdScreenSaver(SaverBlocker::mediaZoom);
    // Two different blockers now hold the saver, and releasing one must not undo the other.
    holdScreenSaver(SaverBlocker::optionsMenu);
    releaseScreenSaver(SaverBlocker::optionsMenu);
    EXPECT_FALSE(screenSaverAllowed.value());
    releaseScreenSaver(SaverBlocker::optionsMenu); // a second release changes nothing
    EXPECT_FALSE(screenSaverAllowed.value());
    releaseScreenSaver(SaverBlocker::mediaZoom);
    EXPECT_TRUE(screenSaverAllowed.value());

    holdScreenSaver(SaverBlocker::fullScreenPlayer);
    // Holding twice with the same blocker counts once, so the single release below is enough. The
    // holds behave as a set of blockers, not as a counter.
    holdScreenSaver(SaverBlocker::fullScreenPlayer);
    releaseScreenSaver(SaverBlocker::fullScreenPlayer);
    EXPECT_TRUE(screenSaverAllowed.value());
    // The holds are global, so they are put back for whichever test runs next.
    resetSaverSettingsForTesting();
}
