/*
 * Carries out the steps of start-up, skin change and exit, either by forwarding to global
 * functions and variables or by a placeholder that writes a log line. processJukeboxIni has to run
 * before the steps that log, because it sets debugLevel and opens the log file; until then their
 * lines are dropped. Flags for the audio controller and the screen saver are kept in this file and
 * shared between the methods. Steps that need the window or the effects player do nothing to it
 * while it is null.
 */
#include "core/JukeboxServices.h"

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/StartupSignals.h"
#include "playback/MediaPlayer.h"
#include "playback/Messages.h"
#include "playback/PlayState.h"
#include "screen/DisplayLines.h"
#include "screen/JukeboxApp.h"
#include "screen/ScreenGlobals.h"
#include "screen/Snackbar.h"

// Until their subsystems land, some services are stand-ins that do what the start-up
// relies on and say so in the log.
namespace {
bool audioInitialised = false;
bool screenSaverAllowedFlag = false;
int skinNumber = 1;
// Empty until processJukeboxIni has loaded the file; a missing or rejected file leaves it empty.
std::optional<IniDocument> settingsDocument;

void standIn(const QString &what)
{
    // Level 4 shows these lines at DebugLevel 4 or 5; at 3 they are dropped.
    logAtLevel(QStringLiteral("[STARTUP]: ") + what, 4);
}
}  // namespace

bool JukeboxServices::createAppFolders()
{
    // The leading :: picks the global function. Without it the method would call itself without
    // end; the other methods that share a global's name rely on the same prefix.
    return ::createAppFolders();
}

QCoro::Task<bool> JukeboxServices::processJukeboxIni()
{
    const QString path = normalizePath(appFolder + u'/' + settingsFileName);
    if (!fileExists(path)) {
        // The outcome of the copy is not tested here: if the file is still absent, loadIniFile
        // gives Missing and the start-up stops below.
        copyAsset(settingsFileName, appFolder, QStringLiteral("assets/settings/jukebox.ini"));
    }
    IniLoadResult result = loadIniFile(path);
    if (result.status != IniLoadResult::Status::Loaded) {
        const QString why = result.status == IniLoadResult::Status::Missing
            ? QStringLiteral("INI:\t\"") + path + QStringLiteral("\" not found.")
            : QStringLiteral("INI:\t") + result.error;
        // Goes to standard error because debugLevel is still -1 and the log is not open, so
        // logMessage would drop the text.
        fprintf(stderr, "%s\nINI:\tWe cannot continue without this. Execution halted.\n",
                why.toLocal8Bit().constData());
        co_return false;
    }
    settingsDocument = std::move(result.document);
    const long long level = iniInt(settingsDocument->iniSection(QStringLiteral("Settings"))
                                       .iniLookup(QStringLiteral("DebugLevel")));
    // Capped at 5, so level 6 traces stay out of the log: 9 becomes 5, 3 stays 3, and a missing or
    // "off" value gives -1, which turns logging off.
    debugLevel = static_cast<int>(qMin(5LL, level));
    if (debugLevel >= 1) {
        openLogFile(logFilePath);
        // The order matters: logMessage writes nothing until debugLevel is at least 1 and the file
        // is open. The buffered start-up texts become one entry, and the buffer is cleared
        // afterwards in both branches.
        logMessage(startupLogBuffer);
    } else {
        deleteLogFile(logFilePath);
    }
    startupLogBuffer.clear();
    co_return true;
}

void JukeboxServices::ensureSkinsFolder()
{
    ::ensureSkinsFolder();
}

void JukeboxServices::loadSettings()
{
    standIn(QStringLiteral("Settings sections: stand-in."));
}

void JukeboxServices::initMediaPlayerLibrary()
{
    initMediaPlayers();
}

QCoro::Task<> JukeboxServices::subscribeTrackPlayerEvents()
{
    standIn(QStringLiteral("Track player events: stand-in."));
    co_return;
}

QCoro::Task<> JukeboxServices::applyVolume()
{
    standIn(QStringLiteral("Volume: stand-in."));
    co_return;
}

bool JukeboxServices::audioControllerInitialised()
{
    return audioInitialised;
}

QCoro::Task<> JukeboxServices::initAudioController()
{
    standIn(QStringLiteral("Audio controller: stand-in."));
    audioInitialised = true;
    co_return;
}

std::optional<QString> JukeboxServices::introMusic()
{
    return std::nullopt;
}

// The path is taken by value because a coroutine copies its parameters into its frame, where a
// reference could outlive the caller's string.
QCoro::Task<> JukeboxServices::playIntroMusic(QString path)
{
    if (effectsPlayer) {
        // The mode is set before the sound starts and stays on the shared player until
        // stopIntroMusic sets it back to none.
        effectsPlayer->setPlaylistMode(MediaPlayer::PlaylistMode::single);
        playSoundEffect(path, 100);
    }
    co_return;
}

QCoro::Task<> JukeboxServices::stopIntroMusic()
{
    if (effectsPlayer) {
        effectsPlayer->setPlaylistMode(MediaPlayer::PlaylistMode::none);
        effectsPlayer->stop();
    }
    co_return;
}

bool JukeboxServices::exportPaletteSwatchesEnabled()
{
    return false;
}

QCoro::Task<> JukeboxServices::exportPaletteSwatches()
{
    co_return;
}

QCoro::Task<> JukeboxServices::registerFontFolders()
{
    standIn(QStringLiteral("Font folders: stand-in."));
    co_return;
}

void JukeboxServices::logAvailableFonts() {}

void JukeboxServices::setWindowTitle(const QString &title)
{
    // Without a window the title is dropped, not kept for a later one.
    if (JukeboxApp *window = jukeboxApp()) {
        window->setWindowTitle(title);
    }
}

QCoro::Task<bool> JukeboxServices::initScreens()
{
    standIn(QStringLiteral("Screens: stand-in."));
    if (JukeboxApp *window = jukeboxApp()) {
        window->show();
    }
    // Completed even when there is no window, so code waiting for the viewport is not held up by
    // that.
    viewportReady().complete();
    co_return true;
}

void JukeboxServices::resetSongCardIndex()
{
    songCardIndex = 0;
}

void JukeboxServices::setReadyToLoadSkin()
{
    readyToLoadSkin.set(true);
}

int JukeboxServices::currentSkinNumber()
{
    return skinNumber;
}

QCoro::Task<int> JukeboxServices::changeSkin(int number)
{
    standIn(QStringLiteral("Skin: stand-in layout."));
    // The counts are the same for every skin number, and they are set before snackbars are let
    // through.
    setDisplayLineCounts(5, 10);
    snackbarsSuppressed.set(false);
    co_return number;
}

QCoro::Task<> JukeboxServices::initMediaLibrary()
{
    standIn(QStringLiteral("Media library: stand-in (empty)."));
    co_return;
}

void JukeboxServices::setCurrentMessageName(const QString &name)
{
    ::currentMessageName = name;
}

QString JukeboxServices::currentMessageName()
{
    return ::currentMessageName;
}

void JukeboxServices::playSound(const QString &) {}

int JukeboxServices::nowPlayingLineCount()
{
    return ::nowPlayingLineCount;
}

int JukeboxServices::queueDisplayLineCount()
{
    return ::queueDisplayLineCount;
}

void JukeboxServices::updateDisplayLine(int display, int line, const QString &text)
{
    ::updateDisplayLine(display, line, text);
}

void JukeboxServices::raiseMsgIdle() {}

bool JukeboxServices::mediaLibraryReady()
{
    return false;
}

void JukeboxServices::enterReadyState()
{
    playState.set(PlayState::ready);
    // Entering the ready state also allows the screen saver, overriding an earlier
    // setScreenSaverAllowed(false).
    screenSaverAllowedFlag = true;
}

void JukeboxServices::setScreenSaverAllowed(bool allowed)
{
    screenSaverAllowedFlag = allowed;
}

QCoro::Task<> JukeboxServices::startPlayIfIdle()
{
    co_return;
}

void JukeboxServices::disposeAudioController()
{
    audioInitialised = false;
}

QCoro::Task<> JukeboxServices::backupMediaDatabase()
{
    co_return;
}

QCoro::Task<> JukeboxServices::closeMediaDatabase()
{
    co_return;
}

bool JukeboxServices::backupDBOnExit()
{
    return ::backupDBOnExit;
}

QCoro::Task<> JukeboxServices::hideMainWindow()
{
    if (JukeboxApp *window = jukeboxApp()) {
        window->hide();
    }
    co_return;
}

// Returns before the program ends, so code after the call still runs. With qApp as context the
// exit runs on the application's thread.
void JukeboxServices::exitProcess(int exitCode)
{
    // Queued, so that an exit requested before the event loop runs is not lost.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}
