/*
 * Carries out the start-up and shutdown steps by forwarding them to the free functions and globals
 * of the other subsystems. Most methods hold no logic of their own; the rest add an order of
 * calls, a null check or a report to the user. initMediaPlayerLibrary fills playbackDevices,
 * through which the playback code reaches the players, and disposeAudioController takes the
 * controller out again. Methods that return a task either await the subsystem's task or do their
 * work at once and finish.
 */
#include "app/JukeboxServices.h"
#include "library/MediaLibrary.h"

#include <cstdio>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include "colors/Palette.h"
#include "colors/PaletteExport.h"
#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "core/ProductInfo.h"
#include "core/StartupSignals.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "library/MediaDatabase.h"
#include "models/DisplayLines.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "models/ScreenGlobals.h"
#include "models/Snackbar.h"
#include "platform/PulseSystemVolume.h"
#include "platform/SdlGamepadBackend.h"
#include "playback/AudioController.h"
#include "playback/MediaPlayer.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayState.h"
#include "playback/PlaybackDevices.h"
#include "playback/PlaybackModes.h"
#include "playback/QueueRunner.h"
#include "playback/SoundEffects.h"
#include "playback/TrackPlayer.h"
#include "playback/Volume.h"
#include "screen/Gamepads.h"
#include "screen/JukeboxApp.h"
#include "screen/SkinChange.h"
#include "settings/JukeboxIni.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"

// The leading :: selects the free function; without it the method would call itself without end.
// The same holds for the other forwarding methods whose names match a global.
bool JukeboxServices::createAppFolders() { return ::createAppFolders(); }

QCoro::Task<bool> JukeboxServices::processJukeboxIni()
{
    if (::processJukeboxIni()) {
        co_return true;
    }
    // Nothing reaches the log without a usable jukebox.ini: say why on standard error.
    for (const QString &line : jukeboxIniFailureTexts()) {
        fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }
    co_return false;
}

namespace {

// A folder the jukebox cannot write: it goes on with what it has, and says on standard error
// (the log may be what could not be written) and on screen what is lost.
void reportUnwritableAppFolder()
{
    // Without a problem nothing is reported. Otherwise one text is built and sent to standard
    // error, the log and a snackbar, since any one of these may not reach the user.
    const std::optional<QString> problem = appFolderWriteProblem();
    if (!problem) {
        return;
    }
    QStringList lost;
    // The log counts as lost only when the debug level asks for one and it is not open; at level 0
    // its absence is no loss.
    if (debugLevel >= 1 && !logOpen) {
        lost.append(QStringLiteral("the log ") + quoted(logFilePath));
    }
    const QString skins = normalizePath(appFolder + QStringLiteral("/skins"));
    if (!QFileInfo(skins).isDir()) {
        lost.append(QStringLiteral("the skins (") + quoted(skins) + u')');
    }
    lost.append(QStringLiteral("the media database, covers and screenshots"));
    const QString text = QStringLiteral("The jukebox's folder ") + quoted(appFolder)
        + QStringLiteral(" cannot be written (") + *problem + QStringLiteral("). Not written: ")
        + lost.join(QStringLiteral(", ")) + QStringLiteral(". The jukebox plays what it can.");
    fprintf(stderr, "jukebox: %s\n", text.toLocal8Bit().constData());
    logAtLevel(QStringLiteral("ASSETS:\t❌ ERROR:\t") + text, 1);
    // The area is passed as a callback and so read when it is called, not now: this runs in the
    // first start-up step, before initScreens has looked for the displays.
    showSnackbarWhenAllowed(
        errorNotice(QChar(Glyphs::error), QStringLiteral("The jukebox's folder cannot be written"))
            .titleLook(Palette::amber, 24)
            .line2(quoted(appFolder) + QStringLiteral(" (") + *problem + u')', Palette::greenAccent,
                16)
            .line3(QStringLiteral("Not written: ") + lost.join(QStringLiteral(", ")) + u'.',
                Palette::greenAccent, 14)
            .slides(500, 8000, 1500),
        [] { return primaryArea.value(); });
}

} // namespace

void JukeboxServices::ensureSkinsFolder()
{
    ::ensureSkinsFolder();
    // Comes after the attempt to create the skins folder, because the report checks whether that
    // folder exists.
    reportUnwritableAppFolder();
}

void JukeboxServices::loadSettings()
{
    ::loadSettings(jukeboxIni);
    // The configured idle time from here on, also for a home page that opens before the
    // ready state sets it again.
    screenSaverIdleSeconds = screenSaverTimeoutFallback;
}

void JukeboxServices::initMediaPlayerLibrary()
{
    // Must come first: the player pointers are copied into playbackDevices below, and a copy taken
    // earlier would not follow a later change.
    initMediaPlayers();
    // Static, so the address stored in playbackDevices stays valid after this method returns.
    static PulseSystemVolume systemVolume(productShortName);
    playbackDevices.trackPlayer = trackPlayer;
    playbackDevices.effectsPlayer = effectsPlayer;
    playbackDevices.audio = &audioController();
    playbackDevices.systemVolume = &systemVolume;
    publishPlayModes(); // the modes as jukebox.ini set them
}

QCoro::Task<> JukeboxServices::subscribeTrackPlayerEvents()
{
    auto subscribe = ::subscribeTrackPlayerEvents(trackPlayer);
    co_await subscribe;
}

QCoro::Task<> JukeboxServices::applyVolume()
{
    auto apply = ::applyVolume(masterVolume.value());
    co_await apply;
}

bool JukeboxServices::audioControllerInitialised() { return audioController().initialised(); }

QCoro::Task<> JukeboxServices::initAudioController()
{
    AudioController &controller = audioController();
    // Connected before init(), so that nothing the controller signals while it starts is missed.
    connectAudioController(controller);
    auto init = controller.init();
    co_await init;
    controller.setVisualizerMode(visualizerMode.value());
}

std::optional<QString> JukeboxServices::introMusic() { return ::introMusic; }

QCoro::Task<> JukeboxServices::playIntroMusic(QString path)
{
    // Without an effects player the intro is skipped silently. The repeat mode is set before the
    // sound starts, so it already applies to the first pass.
    if (effectsPlayer) {
        effectsPlayer->setPlaylistMode(PlaylistMode::single);
        auto play = playSoundEffect(path, 100);
        co_await play;
    }
}

QCoro::Task<> JukeboxServices::stopIntroMusic()
{
    if (effectsPlayer) {
        // Repeating is turned off before the stop, so the player has no reason to start the track
        // again and later effects play once.
        effectsPlayer->setPlaylistMode(PlaylistMode::none);
        effectsPlayer->stop();
    }
    co_return;
}

bool JukeboxServices::exportPaletteSwatchesEnabled() { return ::exportPaletteSwatchesEnabled; }

QCoro::Task<> JukeboxServices::exportPaletteSwatches()
{
    ::exportPaletteSwatches(paletteExportPath, paletteSwatchSortOrder);
    // The export has already run by now; co_return only makes this a coroutine, so the caller
    // receives a finished task.
    co_return;
}

QCoro::Task<> JukeboxServices::registerFontFolders()
{
    auto fonts = ::registerFontFolders(appFolder);
    co_await fonts;
}

void JukeboxServices::logAvailableFonts() { ::logAvailableFonts(); }

void JukeboxServices::setWindowTitle(const QString &title)
{
    // With no window yet the title is dropped, not kept for later.
    if (JukeboxApp *window = jukeboxApp()) {
        window->setWindowTitle(title);
    }
}

QCoro::Task<bool> JukeboxServices::initScreens()
{
    // A negative display number becomes 0, the first display: -1 gives 0, while 2 stays 2.
    const ScreenSettings settings { startFullscreen, qMax(0, primaryDisplayNumber.value()),
        singleScreenActive };
    auto screens = ::initScreens(settings, &viewportReady());
    const bool found = co_await screens;
    co_return found;
}

void JukeboxServices::detectGamepads()
{
    // Opened once and kept to the end of the process.
    static SdlGamepadBackend gamepads;
    // An installed backend is kept, so repeated calls do not open it twice. If opening fails none
    // is installed, and the next call tries again; detection below runs in either case.
    if (!gamepadBackend()) {
        const QString problem = gamepads.open();
        if (problem.isEmpty()) {
            setGamepadBackend(&gamepads);
        } else {
            logAtLevel(
                QStringLiteral("GAMEPAD: 🕹️ ❌ Game controllers unavailable: ") + problem, 1);
        }
    }
    ::detectGamepads();
}

void JukeboxServices::resetSongCardIndex() { songCardIndex = 0; }

void JukeboxServices::setReadyToLoadSkin() { readyToLoadSkin.set(true); }

int JukeboxServices::currentSkinNumber() { return ::currentSkinNumber; }

QCoro::Task<int> JukeboxServices::changeSkin(int number)
{
    auto change = ::changeSkin(number);
    // The caller gets the number ::changeSkin reports, which need not be the one it asked for.
    const int used = co_await change;
    co_return used;
}

QCoro::Task<> JukeboxServices::initMediaLibrary()
{
    auto load = ::initMediaLibrary();
    co_await load;
}

void JukeboxServices::setCurrentMessageName(const QString &name) { ::currentMessageName = name; }

QString JukeboxServices::currentMessageName() { return ::currentMessageName; }

void JukeboxServices::playSound(const QString &name) { startDetachedSound(name); }

int JukeboxServices::nowPlayingLineCount() { return ::nowPlayingLineCount; }

int JukeboxServices::queueDisplayLineCount() { return ::queueDisplayLineCount; }

void JukeboxServices::updateDisplayLine(int display, int line, const QString &text)
{
    ::updateDisplayLine(display, line, text);
}

void JukeboxServices::raiseMsgIdle() { ::raiseMsgIdle(); }

bool JukeboxServices::mediaLibraryReady() { return ::mediaLibraryReady; }

void JukeboxServices::enterReadyState()
{
    // Replaces the fallback time that loadSettings put in. It is set before the start-up hold is
    // released, so the saver never runs free with the old value.
    screenSaverIdleSeconds = screenSaverTimeoutSeconds;
    playState.set(PlayState::ready);
    releaseScreenSaver(SaverBlocker::startup);
}

void JukeboxServices::setScreenSaverAllowed(bool allowed)
{
    // Changes only the start-up hold, the same one enterReadyState releases.
    if (allowed) {
        releaseScreenSaver(SaverBlocker::startup);
    } else {
        holdScreenSaver(SaverBlocker::startup);
    }
}

QCoro::Task<> JukeboxServices::startPlayIfIdle()
{
    auto start = StartPlayIfIdle();
    co_await start;
}

void JukeboxServices::disposeAudioController()
{
    // Cleared before the dispose, so code that looks up the controller through playbackDevices
    // finds null and not a disposed object.
    playbackDevices.audio = nullptr;
    audioController().dispose();
}

QCoro::Task<> JukeboxServices::backupMediaDatabase()
{
    // Runs to its end on the calling thread before the task is returned, so a close requested
    // afterwards cannot overtake the backup.
    mediaDatabase().backupMediaDatabase();
    co_return;
}

QCoro::Task<> JukeboxServices::closeMediaDatabase()
{
    mediaDatabase().closeMediaDatabase();
    co_return;
}

bool JukeboxServices::backupDBOnExit() { return ::backupDBOnExit; }

QCoro::Task<> JukeboxServices::hideMainWindow()
{
    // Only hides the window; the object stays alive for clean-up code that still refers to it.
    if (JukeboxApp *window = jukeboxApp()) {
        window->hide();
    }
    co_return;
}

// Returns at once, and the exit happens when the event loop handles the timer, so code after the
// call still runs.
void JukeboxServices::exitProcess(int exitCode)
{
    // Queued, so that an exit requested before the event loop runs is not lost.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}
