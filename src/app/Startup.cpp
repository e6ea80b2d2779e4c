/*
 * Brings the program from its arguments to the ready state, and holds the pointer to the current
 * AppServices. runStartupGuarded wraps runStartupSequence, which awaits its steps strictly one
 * after the other: settings, media, fonts and screens, skin and library, ready displays, first
 * play. The steps share the services object and the start-up stopwatch, from which the checkpoints
 * take their times. Only the settings step can end the sequence by its result; an exception that
 * leaves a step ends it through the guard.
 */
#include "app/Startup.h"

#include <QCommandLineParser>

#include "app/AppServices.h"
#include "app/ScreenHooks.h"
#include "app/Shutdown.h"
#include "app/TitleChangeTrim.h"
#include "core/Async.h"
#include "core/Clock.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/StartupSignals.h"
#include "playback/DisplayWriters.h"

namespace {
// Not owned: setAppServices stores the pointer and never deletes the object, so its owner must
// pass null before destroying it.
AppServices *currentServices = nullptr;

QString platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#else
    return QStringLiteral("Linux");
#endif
}
} // namespace

AppServices *appServices() { return currentServices; }

// The pointer is stored before the hooks change, so a hook that fires during connecting already
// finds the new services. Null takes the other branch and undoes both connections.
void setAppServices(AppServices *services)
{
    currentServices = services;
    if (services) {
        connectScreenHooks();
        trimMemoryAtTitleChanges();
    } else {
        disconnectScreenHooks();
        stopTrimmingMemory();
    }
}

// Logs the time since runStartupSequence started the stopwatch, not the time since the previous
// checkpoint.
void logStartupCheckpoint(const QString &name)
{
    logAtLevel(QStringLiteral("[STARTUP]: ⏱️📣 Checkpoint: ") + name + QStringLiteral(":\t")
            + formatElapsed(startupStopwatch().elapsed()) + u'.',
        3);
}

void logStartupFinished()
{
    logAtLevel(QStringLiteral("[STARTUP]: ⏱️🥁 System initialisation finished. Took ")
            + formatElapsed(startupStopwatch().elapsed()) + u'.',
        2);
}

ParsedCommandLine parseCommandLine(const AppArguments &appArguments)
{
    QCommandLineParser parser;
    // Makes a single dash before a word mean a long option: "-reset x" is read like "--reset x"
    // and not as the bundled letters r, e, s, e, t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption reset(QStringList { QStringLiteral("reset"), QStringLiteral("r") },
        QStringLiteral("Accepted; changes nothing."), QStringLiteral("value"),
        QStringLiteral("false"));
    const QCommandLineOption fullscreen(
        QStringList { QStringLiteral("fullscreen"), QStringLiteral("f") },
        QStringLiteral("Accepted; changes nothing."));
    const QCommandLineOption noFullscreen(
        QStringLiteral("no-fullscreen"), QStringLiteral("Accepted; changes nothing."));
    parser.addOption(reset);
    parser.addOption(fullscreen);
    parser.addOption(noFullscreen);

    // The parser takes the first entry as the program name and skips it. An empty list therefore
    // gets a placeholder, as parse() expects at least that entry.
    QStringList args = appArguments.args;
    if (args.isEmpty()) {
        args.prepend(QStringLiteral("jukebox"));
    }
    // parse() (unlike process()) never exits the program on an unknown option.
    parser.parse(args);
    ParsedCommandLine parsed;
    // Gives the declared default "false" when the option is absent.
    parsed.reset = parser.value(reset);
    if (parser.isSet(fullscreen)) {
        parsed.fullscreen = true;
    }
    // Tested last, so "no-fullscreen" wins when both flags are given, whatever their order on the
    // command line.
    if (parser.isSet(noFullscreen)) {
        parsed.fullscreen = false;
    }
    parsed.unknownOptions = parser.unknownOptionNames();
    return parsed;
}

// Each step may rely on the ones before it, so the order is part of the contract. When the
// settings step returns false, a shutdown is already under way: the sequence only stops its
// stopwatch and leaves startupComplete untouched.
QCoro::Task<> runStartupSequence(AppArguments appArguments, AppServices *services)
{
    startupStopwatch().start();
    setProductGlobals();
    // Comes before the first step, so the screen saver is held off while the program loads.
    services->setScreenSaverAllowed(false);
    parseCommandLine(appArguments);
    auto settings = startupLoadSettings(appArguments, services);
    if (!co_await settings) {
        startupStopwatch().stop();
        co_return;
    }
    auto media = startupInitMedia(appArguments, services);
    co_await media;
    auto screens = startupInitFontsAndScreens(appArguments, services);
    co_await screens;
    services->resetSongCardIndex();
    auto skinAndLibrary = startupLoadSkinAndLibrary(appArguments, services);
    co_await skinAndLibrary;
    auto ready = startupShowReady(appArguments, services);
    co_await ready;
    // Set before the first play is requested, so code that runs during that play already sees the
    // start-up as complete.
    startupComplete = true;
    // Stopped before the first play, so the logged duration covers the steps but not the time
    // startPlayIfIdle takes.
    startupStopwatch().stop();
    logStartupFinished();
    auto firstPlay = services->startPlayIfIdle();
    co_await firstPlay;
}

// Returns false only when jukebox.ini could not be processed; the shutdown has then been requested
// here and the caller must not go on. The skins folder and the settings come after the ini for
// that reason.
QCoro::Task<bool> startupLoadSettings(AppArguments, AppServices *services)
{
    services->createAppFolders();
    auto ini = services->processJukeboxIni();
    if (!co_await ini) {
        // Without jukebox.ini the program cannot run; the stop is not a success.
        requestShutdown(1);
        co_return false;
    }
    services->ensureSkinsFolder();
    services->loadSettings();
    co_return true;
}

QCoro::Task<> startupInitMedia(AppArguments, AppServices *services)
{
    services->initMediaPlayerLibrary();
    // Runs alongside the following steps; start-up does not wait for the subscription to finish.
    startDetached(
        services->subscribeTrackPlayerEvents(), QStringLiteral("Subscribing to the track player"));
    // Awaited ahead of the intro music, so the intro does not begin before the volume has been
    // applied.
    auto volume = services->applyVolume();
    co_await volume;
    // A controller that is already initialised is kept and not set up a second time.
    if (!services->audioControllerInitialised()) {
        auto audio = services->initAudioController();
        co_await audio;
    }
    const std::optional<QString> intro = services->introMusic();
    // The conditions run from left to right: the optional is tested before it is dereferenced, and
    // the disk is asked only about a non-empty path.
    if (intro && !intro->isEmpty() && fileExists(*intro)) {
        auto music = services->playIntroMusic(*intro);
        co_await music;
    }
}

QCoro::Task<> startupInitFontsAndScreens(AppArguments, AppServices *services)
{
    if (services->exportPaletteSwatchesEnabled()) {
        startDetached(services->exportPaletteSwatches(), QStringLiteral("The palette export"));
    }
    // Fonts are not essential: a std::exception from registering or listing them is logged and the
    // screens are still created. An error from initScreens lies outside this block and travels up
    // to runStartupGuarded.
    try {
        auto fonts = services->registerFontFolders();
        co_await fonts;
        services->logAvailableFonts();
    } catch (const std::exception &error) {
        logAtLevel(1, [&] {
            return QStringLiteral("FONT:\tERROR:\tUnable to load system fonts:\n\t\"")
                + QString::fromUtf8(error.what()) + u'"';
        });
    }
    // initPlatform
    services->setWindowTitle(windowTitleText());
    logAtLevel(QStringLiteral("[PLATFORM]: ") + platformName(), 3);
    auto screens = services->initScreens();
    const bool displaysFound = co_await screens;
    // The pads are looked for once the window has its displays; none without them.
    if (displaysFound) {
        services->detectGamepads();
    }
}

// Loads the skin first and the media library second, with a checkpoint after each, so the log
// shows which of the two took the time.
QCoro::Task<> startupLoadSkinAndLibrary(AppArguments, AppServices *services)
{
    logStartupCheckpoint(QStringLiteral("Ready to load skin"));
    // Must come before changeSkin, which is the first skin load of the sequence.
    services->setReadyToLoadSkin();
    auto skin = services->changeSkin(services->currentSkinNumber());
    co_await skin;
    logStartupCheckpoint(QStringLiteral("Skin loaded"));
    auto library = services->initMediaLibrary();
    co_await library;
    logStartupCheckpoint(QStringLiteral("Media data initialised"));
    // The intro is stopped only now, so it can play through the loading of skin and library.
    auto stopMusic = services->stopIntroMusic();
    co_await stopMusic;
}

void playStartSound(AppServices *services)
{
    services->setCurrentMessageName(QStringLiteral("MSG_START"));
    services->playSound(services->currentMessageName());
}

// Puts both displays into their idle look: the start sound, then cleared lines, then the ready
// text, and raiseMsgIdle once everything has been written.
void showReadyDisplays(AppServices *services)
{
    playStartSound(services);
    for (int n = 1; n <= services->nowPlayingLineCount(); ++n) {
        services->updateDisplayLine(1, n, QString());
    }
    for (int n = 2; n <= services->queueDisplayLineCount(); ++n) {
        services->updateDisplayLine(2, n, QString());
    }
    services->updateDisplayLine(2, 1, jukeboxReadyText);
    services->raiseMsgIdle();
}

QCoro::Task<> startupShowReady(AppArguments, AppServices *services)
{
    showReadyDisplays(services);
    // If the library is not ready, the displays above still appear, but the ready state is not
    // entered from here.
    if (services->mediaLibraryReady()) {
        services->enterReadyState();
    }
    co_return;
}

QCoro::Task<> runStartupGuarded(AppArguments appArguments, AppServices *services)
{
    // Awaiting inside the try block is what brings an exception from any step into this handler; a
    // detached sequence would not end up here.
    try {
        auto sequence = runStartupSequence(std::move(appArguments), services);
        co_await sequence;
    } catch (const std::exception &error) {
        // A step failed in a way it could not handle itself: never leave the loading screen
        // up for ever, shut down in order and say so.
        const QString text = QStringLiteral("[STARTUP]: ❌ ERROR: Start-up failed: ")
            + QString::fromUtf8(error.what());
        logAtLevel(text, 1);
        fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        // C++ does not allow co_await inside a catch handler, so the shutdown is started detached.
        // Exit code 1 marks the run as failed.
        startDetached(ShutdownApp(1), QStringLiteral("ShutdownApp"));
    }
}
