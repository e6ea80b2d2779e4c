#pragma once

#include <functional>

#include <QString>
#include <QStringList>

// The operating system's own screen saver, for the saver choice "windows". It is started
// through a fixed program and argument list, never through a shell and with nothing taken
// from the settings: on Linux "xdg-screensaver activate".
struct SystemSaverCommand
{
    QString program;
    QStringList arguments;
    bool operator==(const SystemSaverCommand &) const = default;
};
SystemSaverCommand systemScreenSaverCommand();

// Logs the start and launches the command without waiting for it; the jukebox never learns
// when the system saver ends and keeps showing its black screen meanwhile.
void runSystemScreenSaver();

// Starts the program when it can be found, else logs that once per process and does
// nothing; false when nothing was started.
bool launchSystemScreenSaverProgram(const SystemSaverCommand &command);

// How runSystemScreenSaver launches the command; tests record it here instead.
extern std::function<void(const SystemSaverCommand &)> systemSaverLauncher;
void resetSystemScreenSaverForTesting();
