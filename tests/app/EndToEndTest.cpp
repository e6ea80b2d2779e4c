// Runs the real jukebox executable in a fresh folder, headless, and reads its log.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include "JukeboxProcess.h"
#include "MediaFixtures.h"
#include "TestSupport.h"
#include "core/AppFolders.h"

namespace {

class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_jukebox.isPrepared()); }

    void start() { ASSERT_TRUE(m_jukebox.start(QStringLiteral("offscreen"))); }
    QString log() const { return m_jukebox.log(); }

    JukeboxProcess m_jukebox;
};

} // namespace

TEST_F(EndToEnd, FirstStartInAnEmptyFolderReachesReadyAndShutsDownInOrder)
{
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("System initialisation finished")) << log().toStdString();
    EXPECT_TRUE(QFileInfo(m_jukebox.path("jukebox.ini")).isFile());
    EXPECT_TRUE(QFileInfo(m_jukebox.path("skins")).isDir());
    EXPECT_EQ(m_jukebox.terminate(), 0);
    EXPECT_TRUE(log().contains("⏻ Shutdown complete. Exiting. ⏻"));

    // A second start at the most verbose level shows the ready text on display 2.
    QString text = readFileText(m_jukebox.path("jukebox.ini"));
    text.replace(QRegularExpression("(?im)^\\s*DebugLevel\\s*=.*$"), "DebugLevel = 5");
    writeFileBytes(m_jukebox.path("jukebox.ini"), text.toUtf8());
    start();
    ASSERT_TRUE(m_jukebox.waitForLog("[DISPLAY]: 📟 Display 2 line 1: \"Jukebox ready.\""))
        << log().toStdString();
    // The loading screen has handed over to the home page, which laid out its area with
    // the default skin's wallpaper and finished its start-up.
    ASSERT_TRUE(m_jukebox.waitForLog("[MAINUI]: ⚓🟢 Ready.")) << log().toStdString();
    EXPECT_TRUE(log().contains("[HOME]: 🏠🏁 Startup pipeline complete."));
    EXPECT_TRUE(log().contains("[HOME]: 🏠📺1\u20E3 Building Primary Display: "));
    EXPECT_TRUE(log().contains("[MAINUI]: ⚓🏗️ Position: ⬅️0,⬆️0"));
    EXPECT_EQ(m_jukebox.terminate(), 0);
    EXPECT_TRUE(log().contains("🛑Logging terminated."));
}

TEST_F(EndToEnd, AnUnreadableIniStopsWithAnErrorAndNoLog)
{
    writeFileBytes(m_jukebox.path("jukebox.ini"), "[Settings]\nthis line breaks the syntax\n");
    start();
    EXPECT_GT(m_jukebox.waitForExit(), 0); // an orderly error exit, not a crash or a hang
    EXPECT_FALSE(QFile::exists(m_jukebox.path("JBDEBUG.LOG")));
    EXPECT_FALSE(QFileInfo(m_jukebox.path("skins")).exists());
    EXPECT_TRUE(
        QString::fromLocal8Bit(m_jukebox.process().readAllStandardError()).contains("INI:"));
}

// The default jukebox.ini plays radio in free play: given a media folder, the program plays
// a title to its end on its own, counts the play in its database and picks the next one.
TEST_F(EndToEnd, RadioModeInFreePlayPlaysTitlesToTheirEndAndCountsThem)
{
    const QString music = m_jukebox.path("music");
    ASSERT_TRUE(makeToneMp3(music + "/one.mp3", 1.0, "One", "First Artist", "Album"));
    ASSERT_TRUE(makeToneMp3(music + "/two.mp3", 1.0, "Two", "Second Artist", "Album"));
    QString ini = QString::fromUtf8(*loadAssetBytes(QStringLiteral("assets/settings/jukebox.ini")));
    ini.replace(QRegularExpression("(?im)^\\s*SongPath\\s*=.*$"), "SongPath = " + music);
    ini.replace(QRegularExpression("(?im)^\\s*DebugLevel\\s*=.*$"), "DebugLevel = 3");
    writeFileBytes(m_jukebox.path("jukebox.ini"), ini.toUtf8());

    start();
    ASSERT_TRUE(m_jukebox.waitForLog("\tEnd of playback reached.", 30000)) << log().toStdString();
    ASSERT_TRUE(m_jukebox.waitForLog("\") \tqueued at position\t1.", 10000)) << log().toStdString();
    EXPECT_EQ(m_jukebox.terminate(), 0);

    // Every title heard counted one play of its file: it counts once its player plays it.
    static const QRegularExpression loading("\\[PLAYQUEUED\\]:🚦\t Loading: \"([^\"]+)\"");
    static const QRegularExpression heard("\\[PLAYQUEUED\\]:🚦\t Play counted: \"([^\"]+)\"");
    const auto perFile = [this](const QRegularExpression &line) {
        QMap<QString, int> files;
        auto matches = line.globalMatch(log());
        while (matches.hasNext()) {
            ++files[matches.next().captured(1)];
        }
        return files;
    };
    const QMap<QString, int> started = perFile(loading);
    const QMap<QString, int> plays = perFile(heard);
    ASSERT_GE(plays.size(), 1);
    for (auto it = plays.begin(); it != plays.end(); ++it) {
        EXPECT_LE(it.value(), started.value(it.key())) << it.key().toStdString();
    }
    SQLite::Database db(m_jukebox.path("data/jukebox.db").toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(db, "SELECT Filename, TrackPlayCount FROM Tracks");
    QMap<QString, int> counted;
    while (rows.executeStep()) {
        counted[QString::fromStdString(rows.getColumn(0).getString())] = rows.getColumn(1).getInt();
    }
    for (auto it = counted.begin(); it != counted.end(); ++it) {
        EXPECT_EQ(it.value(), plays.value(it.key())) << it.key().toStdString();
    }
}

// Where no sound output works at all, the jukebox says so once, plays its titles to their
// end in silence (through the track player and through the audio engine) and counts none.
TEST_F(EndToEnd, WithoutAnySoundOutputItSaysSoOncePlaysOnAndCountsNothing)
{
    QTemporaryDir nowhere;
    ASSERT_TRUE(nowhere.isValid());
    writeFileBytes(nowhere.filePath("alsa.conf"), QByteArray()); // no ALSA device at all
    QProcessEnvironment noOutput;
    noOutput.insert("PULSE_SERVER", "unix:" + nowhere.filePath("no-server"));
    noOutput.insert("PIPEWIRE_REMOTE", nowhere.filePath("no-server"));
    noOutput.insert("ALSA_CONFIG_PATH", nowhere.filePath("alsa.conf"));
    for (const char *visualizer : { "false", "true" }) {
        SCOPED_TRACE(std::string("EnableVisualisation = ") + visualizer);
        JukeboxProcess jukebox;
        ASSERT_TRUE(jukebox.isPrepared());
        const QString music = jukebox.path("music");
        ASSERT_TRUE(makeToneMp3(music + "/one.mp3", 1.0, "One", "First Artist", "Album"));
        ASSERT_TRUE(makeToneMp3(music + "/two.mp3", 1.0, "Two", "Second Artist", "Album"));
        ASSERT_TRUE(jukebox.writeSettings({ { "SongPath", music }, { "DebugLevel", "3" },
            { "EnableVisualisation", visualizer } }));
        ASSERT_TRUE(jukebox.start("offscreen", JukeboxProcess::Sound::systemDefault, noOutput));
        // Two titles run to their end, one after the other.
        ASSERT_TRUE(
            waitUntil([&] { return jukebox.log().count("End of playback reached.") >= 2; }, 30000))
            << jukebox.log().toStdString();
        EXPECT_EQ(jukebox.terminate(), 0);
        const QString text = jukebox.log();
        EXPECT_EQ(text.count("[SOUND]: 🔇 No sound output works for the "), 1) << text.toStdString();
        EXPECT_FALSE(text.contains("Play counted:"));
        EXPECT_GE(text.count("Not counted, nothing can be heard:"), 2);
        EXPECT_FALSE(text.contains("Error opening media"));
        SQLite::Database db(jukebox.path("data/jukebox.db").toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("SELECT SUM(TrackPlayCount) FROM Tracks").getInt(), 0);
    }
}
