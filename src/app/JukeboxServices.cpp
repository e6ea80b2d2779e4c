#include "app/JukeboxServices.h"
#include "library/MediaLibrary.h"

#include <cstdio>

#include <QCoreApplication>
#include <QTimer>

#include "colors/PaletteExport.h"
#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/IniDocument.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/ScreenSetup.h"
#include "library/MediaDatabase.h"
#include "models/DisplayLines.h"
#include "models/ScreenGlobals.h"
#include "models/Snackbar.h"
#include "playback/AudioController.h"
#include "playback/MediaPlayer.h"
#include "playback/Messages.h"
#include "playback/PlayState.h"
#include "screen/JukeboxApp.h"
#include "settings/JukeboxIni.h"
#include "settings/SaverSettings.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

// Until their subsystems land, some services are stand-ins that do what the start-up
// relies on and say so in the log.
namespace {

void standIn(const QString &what)
{
    logAtLevel(QStringLiteral("[STARTUP]: ") + what, 4);
}
}  // namespace

bool JukeboxServices::createAppFolders()
{
    return ::createAppFolders();
}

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

void JukeboxServices::ensureSkinsFolder()
{
    ::ensureSkinsFolder();
}

void JukeboxServices::loadSettings()
{
    ::loadSettings(jukeboxIni);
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
    // The output volume follows masterVolume; the system-volume layer comes with the
    // volume controls, until then the players carry it.
    const double volume = masterVolume.value();
    if (trackPlayer) {
        trackPlayer->setVolume(volume);
    }
    audioController().setVolume(volume / 100.0);
    co_return;
}

bool JukeboxServices::audioControllerInitialised()
{
    return audioController().initialised();
}

QCoro::Task<> JukeboxServices::initAudioController()
{
    AudioController &controller = audioController();
    auto init = controller.init();
    co_await init;
    controller.setVisualizerMode(visualizerMode.value());
}

std::optional<QString> JukeboxServices::introMusic()
{
    return ::introMusic;
}

QCoro::Task<> JukeboxServices::playIntroMusic(QString path)
{
    if (effectsPlayer) {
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
    return ::exportPaletteSwatchesEnabled;
}

QCoro::Task<> JukeboxServices::exportPaletteSwatches()
{
    ::exportPaletteSwatches(paletteExportPath, paletteSwatchSortOrder);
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
    if (JukeboxApp *window = jukeboxApp()) {
        window->setWindowTitle(title);
    }
}

QCoro::Task<bool> JukeboxServices::initScreens()
{
    const ScreenSettings settings { startFullscreen, qMax(0, primaryDisplayNumber.value()),
                                    singleScreenActive };
    auto screens = ::initScreens(settings, &viewportReady());
    const bool found = co_await screens;
    co_return found;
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
    return ::currentSkinNumber;
}

QCoro::Task<int> JukeboxServices::changeSkin(int number)
{
    standIn(QStringLiteral("Skin: stand-in layout."));
    setDisplayLineCounts(5, 10);
    snackbarsSuppressed.set(false);
    co_return number;
}

QCoro::Task<> JukeboxServices::initMediaLibrary()
{
    auto load = ::initMediaLibrary();
    co_await load;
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
    return ::mediaLibraryReady;
}

void JukeboxServices::enterReadyState()
{
    screenSaverIdleSeconds = screenSaverTimeoutSeconds;
    playState.set(PlayState::ready);
    screenSaverAllowed.set(true);
}

void JukeboxServices::setScreenSaverAllowed(bool allowed)
{
    screenSaverAllowed.set(allowed);
}

QCoro::Task<> JukeboxServices::startPlayIfIdle()
{
    co_return;
}

void JukeboxServices::disposeAudioController()
{
    audioController().dispose();
}

QCoro::Task<> JukeboxServices::backupMediaDatabase()
{
    mediaDatabase().backupMediaDatabase();
    co_return;
}

QCoro::Task<> JukeboxServices::closeMediaDatabase()
{
    mediaDatabase().closeMediaDatabase();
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

void JukeboxServices::exitProcess(int exitCode)
{
    // Queued, so that an exit requested before the event loop runs is not lost.
    QTimer::singleShot(0, qApp, [exitCode] { QCoreApplication::exit(exitCode); });
}
