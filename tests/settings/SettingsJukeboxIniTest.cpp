/*
 * Drives the start-up from jukebox.ini, which has two steps in a fixed order. processJukeboxIni
 * finds or restores the file, parses it into the global jukeboxIni and settles the debug level;
 * loadSettings then spreads the document over the settings globals. If the first step fails,
 * jukeboxIni stays empty, loadSettings returns false as well, and the reasons are kept as texts
 * because no log is opened. The tests go through a missing, a shipped and an unusable file, and
 * through the debug levels at both ends.
 */
#include <QDir>
#include <QFile>

#include "SettingsFixture.h"

namespace {

// Built anew at each call, so it follows appFolder whenever a test sets that again.
QString settingsPath() { return appFolder + "/jukebox.ini"; }

// Points HOME at a folder of the test's own for the life of the object.
class ScopedHome
{
public:
    // The old value is taken in the initializer list, before the body overwrites it.
    explicit ScopedHome(const QString &home)
        : m_old(qgetenv("HOME"))
    {
        qputenv("HOME", home.toUtf8());
    }
    // Runs on an early return from a failed ASSERT too, so later tests do not inherit the changed
    // HOME.
    ~ScopedHome() { qputenv("HOME", m_old); }

private:
    QByteArray m_old;
};

} // namespace

TEST_F(SettingsTest, MissingJukeboxIniIsCopiedFromTheAssets)
{
    // Nothing has been written to the folder, so this call has to fetch the default first.
    ASSERT_TRUE(processJukeboxIni());
    EXPECT_EQ(readFileBytes(settingsPath()), *loadAssetBytes("assets/settings/jukebox.ini"));
    ASSERT_TRUE(jukeboxIni.has_value());
    EXPECT_EQ(debugLevel, 2);
    EXPECT_TRUE(jukeboxIniFailureTexts().isEmpty());
    const QString log = logText();
    // The copy happened before the level was known; its lines arrive with the buffer.
    EXPECT_TRUE(log.contains("ASSETS:\tCopying asset \"assets/settings/jukebox.ini\""));
    EXPECT_TRUE(log.contains("INI: ☑️\tValidated \"" + settingsPath() + "\""));
    EXPECT_TRUE(startupLogBuffer.isEmpty());
}

TEST_F(SettingsTest, ShippedDefaultsStartAWorkingJukebox)
{
    // HOME must be changed before the settings load, since the shipped song path has to come out
    // as the Music folder created here.
    ScopedHome home(path("home"));
    ASSERT_TRUE(QDir().mkpath(path("home/Music")));
    ASSERT_TRUE(QDir().mkpath(path("home/Pictures")));
    // At the most detailed level, so that any warning about the defaults shows.
    QByteArray ini = *loadAssetBytes("assets/settings/jukebox.ini");
    // This takes effect only if the shipped file has exactly this text, spaces included.
    ini.replace("DebugLevel = 2", "DebugLevel = 5");
    writeFileBytes(settingsPath(), ini);

    ASSERT_TRUE(processJukeboxIni());
    ASSERT_TRUE(loadSettings(jukeboxIni));
    EXPECT_EQ(masterVolume.value(), 100.0);
    EXPECT_EQ(maxQueueSize, 250);
    EXPECT_EQ(coin1Credit, 1);
    EXPECT_TRUE(notificationsEnabled.value());
    EXPECT_TRUE(backupDBOnExit);
    EXPECT_EQ(songPaths, QStringList { path("home/Music") });
    EXPECT_EQ(skinNames, QStringList { "Default" });
    EXPECT_EQ(resourcePaths, QStringList { "skins" });
    EXPECT_TRUE(screenSaverEnabled.value());
    EXPECT_EQ(screenSaver, "random");
    EXPECT_EQ(screenSaverTimeoutSeconds, 600);
    EXPECT_TRUE(screenSaverNames.contains("slideshow"));
    EXPECT_EQ(controlsFilePath, appFolder + "/controls.ini");
    // Loading the settings also loads the bindings; the test itself never wrote a controls.ini.
    EXPECT_FALSE(keyBindings.empty());

    const QString log = logText();
    EXPECT_TRUE(log.contains("[KORVEN]: 💾🏁\tFinished processing \"jukebox.ini\""));
    // A single one of these words anywhere in the log fails the test, so the shipped defaults must
    // load without a complaint.
    for (const char *trouble : { "ERROR", "WARNING", "not valid", "Invalid", "MOUSE:" }) {
        EXPECT_FALSE(log.contains(trouble)) << trouble;
    }
}

TEST_F(SettingsTest, UnusableJukeboxIniStopsWithoutLogging)
{
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        const char *firstText;
    };
    // The first two files ask for level 5 and are then refused, so the level they name must not
    // open a log.
    const std::vector<Case> cases = {
        { "section twice",
            [&] { writeFileBytes(settingsPath(), "[Settings]\nDebugLevel=5\n[Settings]\n"); },
            "INI:☠️\tERROR:\t\"" },
        { "not UTF-8",
            [&] { writeFileBytes(settingsPath(), "[Settings]\nDebugLevel=5\nName=\xff\xfe\n"); },
            "INI:☠️\tERROR:\t\"" },
        // A folder in its place: neither readable nor replaceable by the default.
        { "cannot be restored", [&] { ASSERT_TRUE(QDir().mkpath(settingsPath())); },
            "\tINI: ❌\tERROR:: \"jukebox.ini\" file not found. Exiting." },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // A row can leave a file or a folder under this name, and each call removes only its own
        // kind.
        QDir(settingsPath()).removeRecursively();
        QFile::remove(settingsPath());
        row.prepare();
        EXPECT_FALSE(processJukeboxIni());
        EXPECT_FALSE(jukeboxIni.has_value());
        EXPECT_FALSE(loadSettings(jukeboxIni));
        const QStringList texts = jukeboxIniFailureTexts();
        // Guards the first() and last() below, which need a list that is not empty.
        ASSERT_GE(texts.size(), 3);
        EXPECT_TRUE(texts.first().startsWith(row.firstText)) << texts.first().toStdString();
        EXPECT_EQ(texts.last(), "INI:\tWe cannot continue without this. Execution halted.");
        EXPECT_FALSE(logOpen);
        EXPECT_FALSE(QFile::exists(logFilePath));
    }
}

TEST_F(SettingsTest, DebugLevelIsCappedAndZeroRemovesTheLog)
{
    writeFileBytes(settingsPath(), "[Settings]\nDebugLevel=9\n");
    ASSERT_TRUE(processJukeboxIni());
    // 9 is cut to 5, the most detailed level.
    EXPECT_EQ(debugLevel, 5);
    ASSERT_TRUE(loadSettings(jukeboxIni));
    EXPECT_TRUE(logText().contains("[KORVEN]: 💾\tLogging Level:\t\"5\""));

    for (const char *ini : { "[Settings]\nDebugLevel=0\n", "[Display]\nSkin0=x\n" }) {
        SCOPED_TRACE(ini);
        resetLogForTesting();
        setAppFolderForTesting(m_dir.path());
        // An old log is planted so that its absence afterwards proves a removal, not just that
        // none was written.
        writeFileBytes(logFilePath, "an old log\n");
        writeFileBytes(settingsPath(), ini);
        ASSERT_TRUE(processJukeboxIni());
        // Covers a written 0 and a file without the key alike: what counts is that the level is
        // below 1, which turns logging off.
        EXPECT_LT(debugLevel, 1);
        EXPECT_FALSE(QFile::exists(logFilePath));
        EXPECT_TRUE(loadSettings(jukeboxIni));
        // Asked again because loadSettings could have created the file anew.
        EXPECT_FALSE(QFile::exists(logFilePath));
    }
}
