/*
 * Checks the loaders of the volume, controls, index and display sections with small INI texts and
 * the globals they must leave behind. For the tables, runLoaderCases resets the globals, parses a
 * row's text, passes the document to the loader and then runs the row's check. Thanks to that
 * reset a row depends on its own text alone, and what it does not mention shows the default. The
 * last test calls the display loader directly, because it looks at the log instead of the globals.
 */
#include "SettingsFixture.h"

TEST_F(SettingsTest, VolumeControlSectionKeepsVolumesInRange)
{
    const std::vector<LoaderCase> cases = {
        { "missing keys", "[VolumeControl]\n",
            [] {
                // These are the values for absent keys. The rows below differ from them only where
                // a key is written and accepted.
                EXPECT_EQ(masterVolume.value(), 100.0);
                EXPECT_EQ(soundEffectsVolume, 50.0);
                EXPECT_EQ(soundEffectsVolumeWhenPlaying, 50);
                EXPECT_EQ(volumeIncrement, 10);
            } },
        { "zeros", "[VolumeControl]\nVolume=0\nSoundEffectsVolume=0\nVolumeIncrement=0\n",
            [] {
                // A written 0 for either volume counts like a missing key and gives the default,
                // 100 and 50, not silence.
                EXPECT_EQ(masterVolume.value(), 100.0);
                EXPECT_EQ(soundEffectsVolume, 50.0);
            } },
        { "out of range",
            "[VolumeControl]\nVolume=150\nSoundEffectsVolume=-5\nSoundEffectsVolumeWhenPlaying="
            "400\n",
            [] {
                // Values outside 0 to 100 go to the nearer end: 150 to 100, -5 to 0 and 400 to
                // 100. A negative effects volume therefore ends at 0, although a written 0 gives
                // 50.
                EXPECT_EQ(masterVolume.value(), 100.0);
                EXPECT_EQ(soundEffectsVolume, 0.0);
                EXPECT_EQ(soundEffectsVolumeWhenPlaying, 100);
            } },
        { "effects follow the idle level", "[VolumeControl]\nVolume=35.5\nSoundEffectsVolume=30\n",
            [] {
                EXPECT_EQ(masterVolume.value(), 35.5);
                // Without a key of its own the level during playback copies the idle level, 30
                // here. The 50 in the first row arises the same way from the idle default.
                EXPECT_EQ(soundEffectsVolumeWhenPlaying, 30);
            } },
        { "silent while playing",
            "[VolumeControl]\nSoundEffectsVolumeWhenPlaying=0\nVolumeIncrement=3\n",
            [] {
                // Here a written 0 is kept, so zero and missing must be told apart for this key; a
                // missing one would have given 50.
                EXPECT_EQ(soundEffectsVolumeWhenPlaying, 0);
                EXPECT_EQ(volumeIncrement, 3);
            } },
    };
    runLoaderCases(cases, loadVolumeControlSection, [] { resetSettingsForTesting(); });
}

TEST_F(SettingsTest, ControlsSectionFindsTheKeyBindingsFile)
{
    // The last row refers to this variable, so it must exist before the table runs.
    qputenv("JUKEBOX_TEST_KEYS", path("elsewhere").toUtf8());
    const QString app = appFolder;
    const std::vector<LoaderCase> cases = {
        { "default file", "[Controls]\n",
            [&] {
                EXPECT_EQ(controlsFileName, "controls.ini");
                EXPECT_EQ(controlsFilePath, app + "/controls.ini");
                EXPECT_EQ(keyRepeatRate, 1);
            } },
        { "named file", "[Controls]\nControls=mykeys.ini\nKeyRepeatRate=0\n",
            [&] {
                EXPECT_EQ(controlsFileName, "mykeys.ini");
                EXPECT_EQ(controlsFilePath, app + "/mykeys.ini");
                // A written 0 becomes 5, not the 1 of a missing key. In the next row 45 is cut to
                // the upper bound of 30.
                EXPECT_EQ(keyRepeatRate, 5);
            } },
        { "environment reference",
            "[Controls]\nControls=%JUKEBOX_TEST_KEYS%\\keys.ini\nKeyRepeatRate=45\n",
            [&] {
                // The name keeps its default although the path ends in keys.ini, so
                // controlsFilePath is the one that tells which file is meant. The backslash of the
                // INI text has become a forward slash.
                EXPECT_EQ(controlsFileName, "controls.ini");
                EXPECT_EQ(controlsFilePath, app + "/elsewhere/keys.ini");
                EXPECT_EQ(keyRepeatRate, 30);
            } },
    };
    // The loader also starts reading the bindings file, so both groups of globals have to go back
    // to their start.
    runLoaderCases(cases, loadControlsSection, [] {
        resetSettingsForTesting();
        resetKeyBindingsForTesting();
    });
}

TEST_F(SettingsTest, IndexSectionCollectsSongPaths)
{
    // The test creates none of the song folders, yet their paths are expected in the list:
    // collecting them does not require that they exist.
    qputenv("JUKEBOX_TEST_MUSIC", "/srv/music");
    const std::vector<LoaderCase> cases = {
        { "SongPath wins over SongPath0", "[Index]\nSongPath=/a\nSongPath0=/b\n",
            [] { EXPECT_EQ(songPaths, QStringList { "/a" }); } },
        { "SongPath0 stands in for SongPath", "[Index]\nSongPath0=/b\n",
            [] { EXPECT_EQ(songPaths, QStringList { "/b" }); } },
        { "padded numbers, empty values and repeats",
            "[Index]\nSongPath1=%JUKEBOX_TEST_MUSIC%/x\nSongPath03=/c\nSongPath4=\nSongPath5=/c\n",
            [] {
                // SongPath03 is found as number 3. Neither the absent number 2 nor the empty
                // number 4 ends the search or leaves a gap, and the repeated /c stays in the list
                // twice.
                EXPECT_EQ(songPaths, (QStringList { "/srv/music/x", "/c", "/c" }));
            } },
        { "defaults", "[Index]\n",
            [] {
                EXPECT_TRUE(songPaths.isEmpty());
                EXPECT_EQ(defaultAlbum, "Singles");
                EXPECT_EQ(defaultArtist, "Various Artists");
                EXPECT_EQ(coverArt1, "folder.jpg");
                EXPECT_FALSE(useID3);
            } },
        { "values",
            "[Index]\nDefaultAlbum=Loose\nDefaultArtist=Nobody\nUseID3=enabled\nUpdateIndex=1\n",
            [] {
                EXPECT_EQ(defaultAlbum, "Loose");
                EXPECT_EQ(defaultArtist, "Nobody");
                // Both spellings used here, enabled and 1, count as true.
                EXPECT_TRUE(useID3);
                EXPECT_TRUE(updateIndex);
            } },
    };
    runLoaderCases(cases, loadIndexSection, [] { resetSettingsForTesting(); });
}

TEST_F(SettingsTest, DisplaySectionReadsSkinsAndScreenOptions)
{
    const std::vector<LoaderCase> cases = {
        { "padded skin keys and an empty name",
            "[display]\nSkin0=Red\nSkin01=Blue\nSkin2=\nSkin3=Green\n",
            [] {
                // An empty skin name keeps its place, unlike an empty song path, so the later
                // skins do not move up. The lower-case section header is accepted too.
                EXPECT_EQ(skinNames, (QStringList { "Red", "Blue", "", "Green" }));
                // skinNameAt counts from 1, so 2 is the entry at index 1. With four entries both 5
                // and 0 are out of range and give no value.
                EXPECT_EQ(skinNameAt(2), QString("Blue"));
                EXPECT_EQ(skinNameAt(5), std::nullopt);
                EXPECT_EQ(skinNameAt(0), std::nullopt);
            } },
        { "no skins", "[Display]\nPrimaryDisplay=-3\n",
            [] {
                EXPECT_TRUE(skinNames.isEmpty());
                EXPECT_EQ(skinNameAt(1), std::nullopt);
                // A negative display number falls back to 0.
                EXPECT_EQ(primaryDisplayNumber.value(), 0);
                EXPECT_EQ(trackFocusBoxThickness, 0.0);
            } },
        { "focus box auto", "[Display]\nTrackFocusBoxThickness=AUTO\nPrimaryDisplay=2\n",
            [] {
                // The word AUTO stands for a thickness of 6, whereas disabled and a missing key
                // both give 0.
                EXPECT_EQ(trackFocusBoxThickness, 6.0);
                EXPECT_EQ(primaryDisplayNumber.value(), 2);
            } },
        { "focus box disabled", "[Display]\nTrackFocusBoxThickness=disabled\n",
            [] { EXPECT_EQ(trackFocusBoxThickness, 0.0); } },
        { "options",
            "[Display]\nNotificationsEnabled=true\nSingleScreenMode=true\nInsertCoinMsg2=Pay up\n",
            [] {
                EXPECT_TRUE(notificationsEnabled.value());
                EXPECT_TRUE(singleScreenActive);
                // Each message has its own default, so setting the second leaves the first as it
                // was.
                EXPECT_EQ(insertCoinMsg1, "No Selections Remaining");
                EXPECT_EQ(insertCoinMsg2, "Pay up");
            } },
    };
    runLoaderCases(cases, loadDisplaySection, [] { resetSettingsForTesting(); });
}

TEST_F(SettingsTest, DisplaySectionReportsMissingSkinNamesAtLevelOne)
{
    openLog(1);
    // The message counts from 1 as skinNameAt does, so the blank key Skin1 is reported as Skin2.
    loadDisplaySection(parse("[Display]\nSkin0=Red\nSkin1= \n"));
    // Without this the skins of the first load could still be there when the second looks for
    // some.
    resetSettingsForTesting();
    loadDisplaySection(parse("[Display]\n"));
    const QString log = logText();
    EXPECT_TRUE(log.contains("[KORVEN]: 💾\tDISPLAY:\tERROR:\tSkin2 has an empty name."));
    EXPECT_TRUE(log.contains("[KORVEN]: 💾\tDISPLAY:\tERROR:\tNo skins defined"));
}
