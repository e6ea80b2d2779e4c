#pragma once

#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

// Everything the start-up sequence and the shutdown call in the other subsystems, behind
// one interface: the program runs JukeboxServices, the tests run fakes that record the
// order of the calls.
class AppServices
{
public:
    virtual ~AppServices() = default;

    // Step 1: folders, jukebox.ini, the log, the skins folder, the settings.
    virtual bool createAppFolders() = 0;
    // False when jukebox.ini is missing or unusable: start-up must go no further.
    virtual QCoro::Task<bool> processJukeboxIni() = 0;
    virtual void ensureSkinsFolder() = 0;
    virtual void loadSettings() = 0;

    // Step 2: media players, volume, audio controller, intro music.
    virtual void initMediaPlayerLibrary() = 0; // throws when the library cannot start
    virtual QCoro::Task<> subscribeTrackPlayerEvents() = 0;
    virtual QCoro::Task<> applyVolume() = 0;
    virtual bool audioControllerInitialised() = 0;
    virtual QCoro::Task<> initAudioController() = 0; // init, then the visualizer mode
    virtual std::optional<QString> introMusic() = 0;
    virtual QCoro::Task<> playIntroMusic(QString path) = 0; // repeats until stopped
    virtual QCoro::Task<> stopIntroMusic() = 0;

    // Step 3: palette export, fonts, monitors and the window.
    virtual bool exportPaletteSwatchesEnabled() = 0;
    virtual QCoro::Task<> exportPaletteSwatches() = 0;
    virtual QCoro::Task<> registerFontFolders() = 0; // may throw
    virtual void logAvailableFonts() = 0; // may throw
    virtual void setWindowTitle(const QString &title) = 0;
    virtual QCoro::Task<bool> initScreens() = 0;
    // Once the displays were found: the game controllers connected now.
    virtual void detectGamepads() = 0;

    // Step 4.
    virtual void resetSongCardIndex() = 0;

    // Step 5: skin and media library.
    virtual void setReadyToLoadSkin() = 0;
    virtual int currentSkinNumber() = 0;
    virtual QCoro::Task<int> changeSkin(int skinNumber) = 0;
    virtual QCoro::Task<> initMediaLibrary() = 0;

    // Step 6: the ready state.
    virtual void setCurrentMessageName(const QString &name) = 0;
    virtual QString currentMessageName() = 0;
    virtual void playSound(const QString &name) = 0; // started without waiting
    virtual int nowPlayingLineCount() = 0;
    virtual int queueDisplayLineCount() = 0;
    virtual void updateDisplayLine(int display, int line, const QString &text) = 0;
    virtual void raiseMsgIdle() = 0;
    virtual bool mediaLibraryReady() = 0;
    virtual void enterReadyState() = 0; // idle seconds, play state ready, saver allowed
    virtual void setScreenSaverAllowed(bool allowed) = 0;
    virtual QCoro::Task<> startPlayIfIdle() = 0;

    // Shutdown.
    virtual void disposeAudioController() = 0;
    virtual QCoro::Task<> backupMediaDatabase() = 0;
    virtual QCoro::Task<> closeMediaDatabase() = 0;
    virtual bool backupDBOnExit() = 0;
    virtual QCoro::Task<> hideMainWindow() = 0; // destroyed only after the clean-ups
    virtual void exitProcess(int exitCode) = 0;
};

// The services of the running program (or a test's fakes).
AppServices *appServices();
void setAppServices(AppServices *services);
