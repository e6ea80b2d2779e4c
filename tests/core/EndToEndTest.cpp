// Runs the real jukebox executable in a fresh folder, headless, and reads its log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include "TestSupport.h"

namespace {

// Gives each test its own copy of the executable in an empty temporary folder. The program puts
// its settings, skins and log beside the executable, so runs share no files and each test can
// prepare the folder before start().
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_exe = m_dir.path() + "/jukebox";
        ASSERT_TRUE(QFile::copy(JUKEBOX_EXECUTABLE, m_exe));
        QFile::setPermissions(m_exe, QFile::permissions(m_exe) | QFileDevice::ExeOwner);
    }
    // A failed assertion can leave the program running; it is ended here, before the temporary
    // folder is removed.
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("JUKEBOX_AUDIO_OUTPUT", "null");
        env.insert("SDL_AUDIODRIVER", "dummy");
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(QDir::tempPath());  // the program must not rely on it
        m_process.start(m_exe, {});
        // A failure here leaves only start(), not the test; the wait that follows in the test then
        // fails as well.
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }
    QString log() const { return readFileText(m_dir.path() + "/JBDEBUG.LOG"); }
    // Reads the whole log again on each pass. Until the program has made the file, the text is
    // empty and the wait simply goes on.
    bool waitForLog(const QString &text, int timeoutMs = 20000)
    {
        return waitUntil([&] { return log().contains(text); }, timeoutMs);
    }
    // Asks the program to end with SIGTERM, so that it can run its own shutdown, and returns its
    // exit code. The code means something only after a normal exit, so exitStatus has to be
    // checked too.
    int stop()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        EXPECT_TRUE(m_process.waitForFinished(20000));
        return m_process.exitCode();
    }

    QTemporaryDir m_dir;
    QString m_exe;
    QProcess m_process;
};

}  // namespace

TEST_F(EndToEnd, FirstStartInAnEmptyFolderReachesReadyAndShutsDownInOrder)
{
    start();
    ASSERT_TRUE(waitForLog("System initialisation finished")) << log().toStdString();
    EXPECT_TRUE(QFileInfo(m_dir.path() + "/jukebox.ini").isFile());
    EXPECT_TRUE(QFileInfo(m_dir.path() + "/skins").isDir());
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(log().contains("⏻ Shutdown complete. Exiting. ⏻"));

    // A second start at the most verbose level shows the ready text on display 2.
    QFile ini(m_dir.path() + "/jukebox.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    // With the m option ^ and $ match at each line and with i the case is ignored, so
    // "debuglevel=2" becomes "DebugLevel = 5" and the other settings stay as the first start wrote
    // them.
    text.replace(QRegularExpression("(?im)^\\s*DebugLevel\\s*=.*$"), "DebugLevel = 5");
    writeFileBytes(m_dir.path() + "/jukebox.ini", text.toUtf8());
    start();
    ASSERT_TRUE(waitForLog("[DISPLAY]: 📟 Display 2 line 1: \"Jukebox ready.\"")) << log().toStdString();
    EXPECT_EQ(stop(), 0);
    EXPECT_TRUE(log().contains("🛑Logging terminated."));
}

TEST_F(EndToEnd, AnUnreadableIniStopsWithAnErrorAndNoLog)
{
    writeFileBytes(m_dir.path() + "/jukebox.ini", "[Settings]\nthis line breaks the syntax\n");
    start();
    // No signal is sent: the program has to give up by itself.
    ASSERT_TRUE(m_process.waitForFinished(20000));
    EXPECT_NE(m_process.exitCode(), 0);
    // Neither a log nor a skins folder appears, so the settings are read before either is made,
    // and the reason can only be found on standard error.
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/JBDEBUG.LOG"));
    EXPECT_FALSE(QFileInfo(m_dir.path() + "/skins").exists());
    EXPECT_TRUE(QString::fromLocal8Bit(m_process.readAllStandardError()).contains("INI:"));
}
