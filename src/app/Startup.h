#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class AppServices;

// The command-line arguments handed to main, passed to every start-up step.
struct AppArguments
{
    QStringList args;
};

void logStartupCheckpoint(const QString &name);
void logStartupFinished();

// Declares "reset"/"r" (one value, default "false") and the negatable flag
// "fullscreen"/"f", and parses the arguments against them. Neither changes anything;
// unknown options are tolerated. Returns the parsed values for the log and the tests.
struct ParsedCommandLine
{
    QString reset = QStringLiteral("false");
    bool fullscreen = false;
    QStringList unknownOptions;
};
ParsedCommandLine parseCommandLine(const AppArguments &appArguments);

// The whole start-up sequence, in its fixed order. It completes after the first
// StartPlayIfIdle has completed, or early when the settings step asked for a shutdown.
QCoro::Task<> runStartupSequence(AppArguments appArguments, AppServices *services);

// runStartupSequence behind a guard: an error that escapes a step is logged at level 1,
// printed on standard error, and the program shuts down in order with exit code 1.
QCoro::Task<> runStartupGuarded(AppArguments appArguments, AppServices *services);

// The six steps, in order. Each returns false when the sequence must go no further.
QCoro::Task<bool> startupLoadSettings(AppArguments appArguments, AppServices *services);
QCoro::Task<> startupInitMedia(AppArguments appArguments, AppServices *services);
QCoro::Task<> startupInitFontsAndScreens(AppArguments appArguments, AppServices *services);
QCoro::Task<> startupLoadSkinAndLibrary(AppArguments appArguments, AppServices *services);
QCoro::Task<> startupShowReady(AppArguments appArguments, AppServices *services);

// The display and sound part of the ready step.
void showReadyDisplays(AppServices *services);
void playStartSound(AppServices *services);
