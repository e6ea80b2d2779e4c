// Runs the real jukebox executable in a fresh folder, headless, and reads its log.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "JukeboxProcess.h"
#include "TestSupport.h"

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
