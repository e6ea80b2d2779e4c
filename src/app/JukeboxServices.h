/*
 * Declares the concrete AppServices through which start-up, shutdown and the screen hooks reach
 * the rest of the program by way of the interface alone. The groups roughly follow the start-up
 * sequence: folders and settings, audio, fonts and screens, skin and library, then the ready
 * displays; the last group serves the shutdown. A method that returns a QCoro::Task may finish
 * later, so its caller either awaits it or hands it to startDetached.
 */
#pragma once

#include "app/AppServices.h"

// The services of the running program: each call goes to the subsystem that owns it.
class JukeboxServices : public AppServices
{
public:
    bool createAppFolders() override;
    // False ends the start-up: startupLoadSettings then requests a shutdown with exit code 1.
    QCoro::Task<bool> processJukeboxIni() override;
    void ensureSkinsFolder() override;
    void loadSettings() override;

    void initMediaPlayerLibrary() override;
    QCoro::Task<> subscribeTrackPlayerEvents() override;
    QCoro::Task<> applyVolume() override;
    bool audioControllerInitialised() override;
    QCoro::Task<> initAudioController() override;
    // No value, an empty path or a path without a file makes start-up skip the intro.
    std::optional<QString> introMusic() override;
    QCoro::Task<> playIntroMusic(QString path) override;
    QCoro::Task<> stopIntroMusic() override;

    bool exportPaletteSwatchesEnabled() override;
    QCoro::Task<> exportPaletteSwatches() override;
    QCoro::Task<> registerFontFolders() override;
    void logAvailableFonts() override;
    void setWindowTitle(const QString &title) override;
    QCoro::Task<bool> initScreens() override;
    void detectGamepads() override;

    void resetSongCardIndex() override;

    void setReadyToLoadSkin() override;
    int currentSkinNumber() override;
    QCoro::Task<int> changeSkin(int skinNumber) override;
    QCoro::Task<> initMediaLibrary() override;

    void setCurrentMessageName(const QString &name) override;
    QString currentMessageName() override;
    void playSound(const QString &name) override;
    int nowPlayingLineCount() override;
    int queueDisplayLineCount() override;
    void updateDisplayLine(int display, int line, const QString &text) override;
    void raiseMsgIdle() override;
    bool mediaLibraryReady() override;
    void enterReadyState() override;
    void setScreenSaverAllowed(bool allowed) override;
    QCoro::Task<> startPlayIfIdle() override;

    void disposeAudioController() override;
    QCoro::Task<> backupMediaDatabase() override;
    QCoro::Task<> closeMediaDatabase() override;
    bool backupDBOnExit() override;
    QCoro::Task<> hideMainWindow() override;
    void exitProcess(int exitCode) override;
};
