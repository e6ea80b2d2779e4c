/*
 * Runs the jukebox program from a temporary folder and watches it through its log file and exit
 * code. The constructor copies the executable, and isPrepared tells whether that worked. Settings
 * and skins are written before start, and before makeFolderReadOnly, which blocks later writes to
 * the folder.
 */
#include "JukeboxProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/mount.h>

#include "BuildPaths.h"
#include "TestSupport.h"
#include "core/AppFolders.h"

JukeboxProcess::JukeboxProcess()
{
    if (!m_dir.isValid()) {
        return;
    }
    m_exe = m_dir.path() + QStringLiteral("/jukebox");
    if (!QFile::copy(jukeboxExecutablePath(), m_exe)) {
        return;
    }
    // Adds the owner's execute right and keeps the other permissions of the copy.
    QFile::setPermissions(m_exe, QFile::permissions(m_exe) | QFileDevice::ExeOwner);
    m_prepared = true;
}

JukeboxProcess::~JukeboxProcess()
{
    // The program has to be gone before its folder is unmounted and deleted.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Runs before m_dir is destroyed, since a folder still mounted read-only could not be deleted.
    // MNT_DETACH unmounts even while something holds a file open there.
    if (m_readOnly) {
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
}

QString JukeboxProcess::makeFolderReadOnly()
{
    const QByteArray folder = QFile::encodeName(m_dir.path());
    // Binding the folder onto itself makes it a mount of its own, so the read-only flag affects
    // nothing outside it.
    if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0) {
        return QStringLiteral("a bind mount was refused: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    }
    // Set before the second step, so the destructor also undoes the bind mount when the remount is
    // refused.
    m_readOnly = true;
    // A second call is needed because Linux ignores MS_RDONLY while it creates a bind mount.
    if (::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
        != 0) {
        return QStringLiteral("the remount read-only was refused: ")
            + QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString();
}

bool JukeboxProcess::writeSettings(const QList<std::pair<QString, QString>> &settings)
{
    const auto shipped = loadAssetBytes(QStringLiteral("assets/settings/jukebox.ini"));
    if (!shipped) {
        return false;
    }
    QString ini = QString::fromUtf8(*shipped);
    for (const auto &[key, value] : settings) {
        const QRegularExpression setting(QStringLiteral("(?m)^%1\\s*=.*$").arg(key));
        // An unknown key ends the call before anything is written, so no partly changed file is
        // left behind.
        if (!ini.contains(setting)) {
            return false;
        }
        ini.replace(setting, key + QStringLiteral(" = ") + value);
    }
    writeFileBytes(path(QStringLiteral("jukebox.ini")), ini.toUtf8());
    return true;
}

bool JukeboxProcess::unpackSkinsWith(
    const QList<std::tuple<QString, QString, QString>> &sectionKeyValues)
{
    unpackSkinsArchive(folder());
    const QString file = path(QStringLiteral("skins/Default/Default.skn"));
    QString text = readFileText(file);
    if (text.isEmpty()) {
        return false;
    }
    for (const auto &[section, key, value] : sectionKeyValues) {
        const QRegularExpression setting(QStringLiteral("(?m)^%1\\s*=.*$").arg(key));
        const QString line = key + QStringLiteral(" = ") + value;
        if (text.contains(setting)) {
            text.replace(setting, line);
        } else {
            // A new key goes directly below its section header: "[A]" followed by "b = 1" for
            // section A, key b and value 1.
            text.replace(u'[' + section + QStringLiteral("]\n"),
                u'[' + section + QStringLiteral("]\n") + line + u'\n');
        }
    }
    writeFileBytes(file, text.toUtf8());
    return true;
}

bool JukeboxProcess::start(const QString &platform, Sound sound, const QProcessEnvironment &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (sound == Sound::none) {
        env.insert(QStringLiteral("JUKEBOX_AUDIO_OUTPUT"), QStringLiteral("null"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    } else {
        // The choices of the test run (CTest sets SDL's dummy output) are not the owner's.
        env.remove(QStringLiteral("JUKEBOX_AUDIO_OUTPUT"));
        env.remove(QStringLiteral("SDL_AUDIODRIVER"));
    }
    // Inserted last, so the caller's variables win over the platform and sound choices above.
    env.insert(extra);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(QDir::tempPath()); // the program must not rely on it
    m_process.start(m_exe, {});
    return m_process.waitForStarted(boundUnderLoad(10000));
}

QString JukeboxProcess::log() const { return readFileText(path(QStringLiteral("JBDEBUG.LOG"))); }

bool JukeboxProcess::waitForLog(const QString &text, int timeoutMs) const
{
    // Reads the whole log again at each check, so text written before the call counts too.
    return waitUntil([&] { return log().contains(text); }, timeoutMs);
}

// A program that handles the signal and exits gives its own code; one that the signal kills gives
// -1.
int JukeboxProcess::terminate()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    return waitForExit();
}

int JukeboxProcess::waitForExit(int timeoutMs)
{
    if (!m_process.waitForFinished(boundUnderLoad(timeoutMs))) {
        return -1;
    }
    // The exit code means something only after a normal exit, so a crash gives -1, the same as a
    // timeout.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}
