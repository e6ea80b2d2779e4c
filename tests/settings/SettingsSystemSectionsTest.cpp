/*
 * Runs the system, joystick and mouse loaders over short ini texts. The first two tests compare
 * globals and hand their rows to runLoaderCases with a loader and a reset; the last one reads only
 * the log, where the debug level decides which notes appear.
 */
#include <chrono>

#include "SettingsFixture.h"

using namespace std::chrono_literals;

TEST_F(SettingsTest, SystemSectionReadsPointerBackupAndPalette)
{
    const QString app = appFolder;
    const std::vector<LoaderCase> cases = {
        { "defaults", "[system]\nDeduplicate=true\n",
            [&] {
                // Deduplicate=true in this section leaves the flag false.
                EXPECT_FALSE(deduplicate);
                EXPECT_FALSE(backupDBOnExit);
                EXPECT_FALSE(hideMousePointer.value());
                EXPECT_EQ(hideMouseTimer, -1ms);
                EXPECT_EQ(paletteSwatchesFilename, "ColourSwatches.html");
                EXPECT_EQ(paletteSwatchSortOrder, "HSV");
                EXPECT_EQ(paletteExportPath, app + "/ColourSwatches.html");
            } },
        { "timer zero stops hiding", "[system]\nHideMousePointer=true\nHideMouseTimer=0\n",
            [] { EXPECT_FALSE(hideMousePointer.value()); } },
        { "hiding without timer", "[system]\nHideMousePointer=true\nBackupDBOnExit=true\n",
            [] {
                // A missing timer is not the same as zero: here hiding stays on and the timer
                // keeps -1ms, while HideMouseTimer=0 in the row before switches hiding off.
                EXPECT_TRUE(hideMousePointer.value());
                EXPECT_EQ(hideMouseTimer, -1ms);
                EXPECT_TRUE(backupDBOnExit);
            } },
        { "timer", "[system]\nHideMouseTimer=3000\n", [] { EXPECT_EQ(hideMouseTimer, 3s); } },
        { "palette file",
            "[system]\nExportPaletteSwatches=true\nPaletteSwatchesFilename=colours.html\n"
            "PaletteSwatchSortOrder=rainbow\n",
            [&] {
                // The sort order is kept as written, so "rainbow" passes through without being
                // checked against known orders here.
                EXPECT_TRUE(exportPaletteSwatchesEnabled);
                EXPECT_EQ(paletteExportPath, app + "/colours.html");
                EXPECT_EQ(paletteSwatchSortOrder, "rainbow");
            } },
        { "empty palette name", "[system]\nPaletteSwatchesFilename=\nPaletteSwatchSortOrder=\n",
            [&] {
                // An empty value counts as a missing one for both keys.
                EXPECT_EQ(paletteExportPath, app + "/ColourSwatches.html");
                EXPECT_EQ(paletteSwatchSortOrder, "HSV");
            } },
        { "palette name leaving the folder",
            "[system]\nPaletteSwatchesFilename=../../etc/colours.html\n",
            [&] { EXPECT_EQ(paletteExportPath, app + "/ColourSwatches.html"); } },
        { "palette name with a folder", "[system]\nPaletteSwatchesFilename=sub\\colours.html\n",
            [&] { EXPECT_EQ(paletteExportPath, app + "/ColourSwatches.html"); } },
    };
    // The last two rows give names with a folder part, one using / and one using a backslash. Both
    // end at the default path, so the export stays directly in the application folder.
    runLoaderCases(cases, loadSystemSection, [] {
        resetSettingsForTesting();
        // Set by hand besides the common reset, so that a name such as colours.html does not
        // remain once this has run.
        paletteSwatchesFilename = "ColourSwatches.html";
    });
}

TEST_F(SettingsTest, JoystickDeadZoneIsAlwaysPositive)
{
    // Zero, a missing key and -5 all give 60.0, while 25 is kept. The last row also writes the
    // section name with a capital, which must still match.
    const std::vector<LoaderCase> cases = {
        { "zero", "[joystick]\nDeadZone=0\n", [] { EXPECT_EQ(deadZone, 60.0); } },
        { "missing", "[joystick]\n", [] { EXPECT_EQ(deadZone, 60.0); } },
        { "negative", "[joystick]\nDeadZone=-5\n", [] { EXPECT_EQ(deadZone, 60.0); } },
        { "given", "[Joystick]\nDeadZone=25\n", [] { EXPECT_EQ(deadZone, 25.0); } },
    };
    runLoaderCases(cases, loadJoystickSection, [] { resetSettingsForTesting(); });
}

TEST_F(SettingsTest, RefusedPaletteNameAndDeprecatedMouseAreLogged)
{
    openLog(3);
    loadSystemSection(parse("[system]\nPaletteSwatchesFilename=../x.html\n"));
    loadMouseSection(parse("[Mouse]\nMouse=hidden\n"));
    // Lowered between the two mouse loads, which share one log: at level 3 the deprecated value is
    // noted, at level 2 "shown" must leave no trace.
    debugLevel = 2;
    loadMouseSection(parse("[Mouse]\nMouse=shown\n"));
    const QString log = logText();
    EXPECT_TRUE(
        log.contains("[KORVEN]: 💾\tSYSTEM:\tERROR:\tPaletteSwatchesFilename \"../x.html\""));
    EXPECT_TRUE(log.contains("[KORVEN]: 💾🙈\tMOUSE:\t\"hidden\" (deprecated)."));
    EXPECT_FALSE(log.contains("shown"));
}
