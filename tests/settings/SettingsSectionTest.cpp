/*
 * Feeds short [Settings] texts to the section loader and checks the globals it leaves behind. In
 * the first test each row pairs a name and an ini text with a lambda of expectations, and
 * runLoaderCases receives the rows together with the loader and a reset for the settings globals.
 * The second test works through the log instead: it opens it at level 5, loads one section and
 * searches the resulting text. Most expectations concern what happens when a value is missing, out
 * of range or unusable.
 */
#include <climits>

#include "SettingsFixture.h"

namespace {

// Takes just the document and returns nothing, which is the form handed to runLoaderCases; any
// result of loadSettingsSection is dropped.
void loadSection(const IniDocument &document) { loadSettingsSection(document); }

} // namespace

TEST_F(SettingsTest, SettingsSectionAppliesDefaultsClampsAndFallbacks)
{
    // Has to be set before the rows run, because the "resource paths" row names this variable
    // between percent signs and expects its value in the path.
    qputenv("JUKEBOX_TEST_RES", "/srv/res");
    const QString app = appFolder;
    const std::vector<LoaderCase> cases = {
        { "empty section", "[Settings]\n",
            [&] {
                EXPECT_EQ(maxQueueSize, 250); // not -1: that would refuse every selection
                EXPECT_EQ(maxBackCheck, 10);
                EXPECT_TRUE(freePlay);
                EXPECT_EQ(freePlayCreditBonus, 1);
                EXPECT_EQ(songDelay, 0);
                EXPECT_EQ(songSort, "artist");
                EXPECT_TRUE(songSortEnabled);
                EXPECT_EQ(visualizerMode, VisualizerMode::none);
                EXPECT_EQ(selectionNumberSize, 20.0);
                EXPECT_EQ(selectionNumberFont, "Arial");
                EXPECT_EQ(introMusic, app + "/skins/sounds/intro_ambient.mp3");
                EXPECT_EQ(resourcePaths, QStringList { "skins" });
                EXPECT_EQ(mediaExtensions, supportedMediaExtensions);
                EXPECT_EQ(coin1Credit, -1);
            } },
        { "queue size bounds", "[Settings]\nMaxQueueSize=501\nMaxBackCheck=0\n",
            [] {
                // The two ends of the range differ: 501 is cut to the upper limit of 500, while 0
                // and -4 in the next rows fall back to the default of 250.
                EXPECT_EQ(maxQueueSize, 500);
                EXPECT_EQ(maxBackCheck, 10);
            } },
        { "queue size zero", "[Settings]\nMaxQueueSize=0\n", [] { EXPECT_EQ(maxQueueSize, 250); } },
        { "queue size negative", "[Settings]\nMaxQueueSize=-4\n",
            [] { EXPECT_EQ(maxQueueSize, 250); } },
        { "queue size kept", "[Settings]\nMaxQueueSize=500\nRandomSongPopularityPreference=25\n",
            [] {
                // The limit itself is allowed, so 500 passes unchanged.
                EXPECT_EQ(maxQueueSize, 500);
                EXPECT_EQ(randomSongPopularityPreference, 10);
            } },
        { "credits required", "[Settings]\nRequireCredits=true\nCoin2Credit=99999999999\n",
            [] {
                // RequireCredits is the inverse of freePlay. Turning it on also takes the bonus
                // from its default of 1 down to 0.
                EXPECT_FALSE(freePlay);
                EXPECT_EQ(freePlayCreditBonus, 0);
                EXPECT_EQ(coin2Credit, INT_MAX); // saturates instead of wrapping
            } },
        { "extensions partly usable", "[Settings]\nExtensionsAudio=MP3, .flac, ape, mp3\n",
            [] {
                // MP3 is lower-cased, .flac is dropped for its leading dot, ape stays, and the
                // last mp3 repeats the first. With no ExtensionsVideo given, the built-in video
                // list follows the audio one; the order counts in this comparison.
                EXPECT_EQ(
                    mediaExtensions, QStringList({ "mp3", "ape" }) + supportedVideoExtensions);
            } },
        // Every listed extension counts, in the list that names it.
        { "extensions beyond the built-in lists",
            "[Settings]\nExtensionsAudio=aiff, Opus, m4b\nExtensionsVideo=mov, mp4\n",
            [] {
                EXPECT_EQ(mediaExtensions, QStringList({ "aiff", "opus", "m4b", "mov", "mp4" }));
                EXPECT_EQ(configuredAudioExtensions, QStringList({ "aiff", "opus", "m4b" }));
                EXPECT_EQ(configuredVideoExtensions, QStringList({ "mov", "mp4" }));
            } },
        { "no usable extension", "[Settings]\nExtensionsAudio=.ape\nExtensionsVideo=di vx, \n",
            [] {
                // A leading dot, a space inside the name and the empty item after the comma each
                // make an entry unusable. Nothing is left in either list, so the built-in ones
                // apply.
                EXPECT_EQ(mediaExtensions, supportedMediaExtensions);
                EXPECT_EQ(configuredAudioExtensions, supportedAudioExtensions);
            } },
        { "visualizer off at zero transparency",
            "[Settings]\nEnableVisualisation=true\nVisualisationTransparency=0\nVisualiserMode="
            "ZonedLed\n",
            [] {
                // A transparency of 0 overrides EnableVisualisation=true. The mode is still read,
                // whatever the switch says, and its spelling need not match in case.
                EXPECT_FALSE(enableVisualisation);
                EXPECT_FALSE(visualizerEnabled);
                EXPECT_EQ(visualizerMode, VisualizerMode::zonedLED);
            } },
        { "visualizer on", "[Settings]\nEnableVisualisation=1\nVisualiserMode=spectrum\n",
            [] {
                EXPECT_TRUE(visualizerEnabled);
                EXPECT_EQ(visualizerMode, VisualizerMode::waveform);
            } },
        { "sort title", "[Settings]\nSongSort=Title\n", [] { EXPECT_EQ(songSort, "title"); } },
        { "unsorted", "[Settings]\nSongSort=UNSORTED\n",
            [] {
                // The value is stored in lower case, and this one also clears songSortEnabled,
                // which the default "artist" leaves on.
                EXPECT_EQ(songSort, "unsorted");
                EXPECT_FALSE(songSortEnabled);
            } },
        { "display file disabled", "[Settings]\nWriteDisplayTxt=true\nDisplayOutputFile=disabled\n",
            [] { EXPECT_FALSE(writeDisplayTxt); } },
        { "display file default", "[Settings]\nWriteDisplayTxt=true\n",
            [&] {
                // WriteDisplayTxt alone is enough, as the file name then defaults to display.txt
                // in the application folder. In the row before, the name "disabled" turns writing
                // off although the switch is true.
                EXPECT_TRUE(writeDisplayTxt);
                EXPECT_EQ(displayOutputFile, app + "/display.txt");
            } },
        { "resource paths", "[Settings]\nResourcePath=skins\nResourcePath1=%JUKEBOX_TEST_RES%\\x\n",
            [] {
                // The key without a number comes first. In the second one the variable becomes
                // /srv/res and the backslash a slash, which gives /srv/res/x.
                EXPECT_EQ(resourcePaths, (QStringList { "skins", "/srv/res/x" }));
            } },
        { "ResourcePath0 is never read", "[Settings]\nResourcePath0=abc\n",
            [] { EXPECT_EQ(resourcePaths, QStringList { "skins" }); } },
        { "ResourcePath00 stands in",
            "[Settings]\nResourcePath00=abc\nResourcePath1=\nResourcePath2=abc\n",
            [] {
                // ResourcePath00 supplies the first entry, unlike ResourcePath0 in the row before.
                // The list holds abc once though two keys give it, and skins although no key names
                // it.
                EXPECT_EQ(resourcePaths, (QStringList { "abc", "skins" }));
            } },
        { "song delay", "[Settings]\nSongDelay=250\n", [] { EXPECT_EQ(songDelay, 2); } },
        { "selection number", "[Settings]\nSelectionNumberSize=0.5\nSelectionNumberColor=#FF0000\n",
            [] {
                // 0.5 is refused as a size and replaced by the default, not raised to some
                // minimum.
                EXPECT_EQ(selectionNumberSize, 20.0);
                EXPECT_EQ(selectionNumberColor.value, 0xFF0000);
            } },
        { "unknown colour falls back", "[Settings]\nSelectionNumberColor=NoSuchColour\n",
            [] {
                EXPECT_EQ(selectionNumberColor.name.toLower(), "white");
                // The number behind the name is compared only when the colour table has entries;
                // with an empty table the name alone is checked.
                if (!namedColors.empty()) {
                    EXPECT_EQ(selectionNumberColor.value, 0xFFFFFF);
                }
            } },
        { "intro music", "[Settings]\nIntroMusic=music/../intro.mp3\n",
            [&] { EXPECT_EQ(introMusic, app + "/intro.mp3"); } },
    };
    runLoaderCases(cases, loadSection, [] { resetSettingsForTesting(); });
}

TEST_F(SettingsTest, SettingsSectionLogsAtItsLevels)
{
    openLog(5);
    loadSettingsSection(parse("[Settings]\nExtensionsAudio=MP3, .flac, ape\nExtensionsVideo=divx\n"
                              "RequireCredits=true\nWaveColor=#FF0000\n"));
    const QString log = logText();
    EXPECT_TRUE(log.contains("[KORVEN]: 💾\tSETTINGS:\tEXTENSIONS:\tWARNING:\tIgnored unsupported "
                             "extensions: [.flac]"));
    EXPECT_TRUE(log.contains("Specified (and supported) media extensions: {mp3, ape, divx}"));
    EXPECT_TRUE(log.contains("[KORVEN]: 💾\tSETTINGS:\tFree Play Mode: 🆓\tDISABLED"));
    // Searched in two pieces, so the text between the opening quote and the hex value is left
    // open.
    EXPECT_TRUE(
        log.contains("Audio visualizer waveform color: \"") && log.contains(".( #FF0000 )"));
    // The section gives no size, so the default is logged as well, with one decimal.
    EXPECT_TRUE(log.contains("[KORVEN]: 💾\tSETTINGS:\tSelection Number Size: 20.0"));
    // The fallback notice must stay away, since mp3, ape and divx remain after .flac is ignored.
    EXPECT_FALSE(log.contains("No supported media extensions specified"));
}
