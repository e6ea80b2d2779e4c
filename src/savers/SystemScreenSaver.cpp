/*
 * Picks the platform's screen saver command, finds its program and starts it as a separate
 * process. Control passes from runSystemScreenSaver through the replaceable systemSaverLauncher,
 * which starts out as launchDefault, to launchSystemScreenSaverProgram. The launcher and the set
 * of programs reported missing last for the whole process, so resetSystemScreenSaverForTesting
 * puts both back.
 */
#include "savers/SystemScreenSaver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include "core/Log.h"
#include "core/StartValues.h"

namespace {

// The programs reported missing so far: each is logged once.
QSet<QString> &reportedMissing()
{
    static QSet<QString> programs;
    return programs;
}

void launchDefault(const SystemSaverCommand &command) { launchSystemScreenSaverProgram(command); }

QString findProgram(const QString &program)
{
    // An absolute path, as in the Windows command, is checked where it stands; a bare name such as
    // "xdg-screensaver" is looked up in the search path. An empty result means not found.
    if (QFileInfo(program).isAbsolute()) {
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    return QStandardPaths::findExecutable(program);
}

} // namespace

std::function<void(const SystemSaverCommand &)> systemSaverLauncher = launchDefault;

SystemSaverCommand systemScreenSaverCommand()
{
#ifdef Q_OS_WIN
    return { QStringLiteral("C:\\Windows\\System32\\scrnsave.scr"), { QStringLiteral("/s") } };
#else
    return { QStringLiteral("xdg-screensaver"), { QStringLiteral("activate") } };
#endif
}

void runSystemScreenSaver()
{
    logAtLevel(QStringLiteral("[SCREENSAVE]: 🌙🪟 Starting SYSTEM Screen saver."), 3);
    // Calling an empty std::function throws, so an unset launcher starts nothing.
    if (systemSaverLauncher) {
        systemSaverLauncher(systemScreenSaverCommand());
    }
}

bool launchSystemScreenSaverProgram(const SystemSaverCommand &command)
{
    const QString path = findProgram(command.program);
    if (path.isEmpty()) {
        if (!reportedMissing().contains(command.program)) {
            reportedMissing().insert(command.program);
            logAtLevel(QStringLiteral(
                           "[SCREENSAVE]: 🌙🪟⚠️ The system screen saver cannot start: \"")
                    + command.program + QStringLiteral("\" was not found. The screen stays black."),
                1);
        }
        return false;
    }
    // The process object lives until the program ends; the jukebox does not wait for it.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(path);
    process->setArguments(command.arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A process that fails to start emits no finished signal, so this handler deletes the object
    // in that case. Other errors leave the deletion to finished.
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                process->deleteLater();
            }
        });
    // start does not wait for the program, so true means the start was requested; a later failure
    // shows up in errorOccurred alone.
    process->start();
    return true;
}

namespace {

// Objects in one file are initialised in the order they are defined, so this must stay below
// systemSaverLauncher to capture launchDefault.
const StartValues startValues { systemSaverLauncher };

} // namespace

void resetSystemScreenSaverForTesting()
{
    startValues.restore();
    reportedMissing().clear();
}
