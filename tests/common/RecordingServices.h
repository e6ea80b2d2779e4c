/*
 * Replaces the application's services with stubs that log their names and arguments, so a test can
 * compare the sequence of steps with an expected list. The public fields are set beforehand to
 * choose results and failures, and some are changed by the calls themselves. The coroutines finish
 * without waiting for anything, and a QCoro::Task starts when called, so entries appear in call
 * order. Plain queries and the message name leave no entry.
 */
#pragma once

#include <QStringList>

#include "app/AppServices.h"

// Fake services that record every call in order, for the start-up and shutdown tests.
class RecordingServices : public AppServices
{
public:
    // One entry a call: the method's name, followed by its arguments, if it logs them, separated
    // by spaces.
    QStringList calls;
    bool iniUsable = true;
    // initMediaLibrary() does not change this; a test that needs a ready library sets it itself.
    bool libraryReady = false;
    // Follows the calls: initAudioController() sets it and disposeAudioController() clears it.
    bool audioInitialised = false;
    bool backup = true;
    bool throwInMediaInit = false;
    bool throwInFonts = false;
    // Empty means that there is no intro music to play.
    std::optional<QString> intro;
    // Stays -1 until exitProcess() is called, which tells "no exit yet" from an exit with code 0.
    int exitCode = -1;
    QString messageName;
    int lineCountOne = 5;
    int lineCountTwo = 3;
    bool screensFound = true;

    void record(const QString &call) { calls << call; }

    bool createAppFolders() override
    {
        record("createAppFolders");
        return true;
    }
    QCoro::Task<bool> processJukeboxIni() override
    {
        record("processJukeboxIni");
        co_return iniUsable;
    }
    void ensureSkinsFolder() override { record("ensureSkinsFolder"); }
    void loadSettings() override { record("loadSettings"); }
    void initMediaPlayerLibrary() override
    {
        record("initMediaPlayerLibrary");
        // Thrown after the entry is logged, so the list shows the failed step too. This is no
        // coroutine: the exception reaches the caller directly from the call.
        if (throwInMediaInit) {
            throw std::runtime_error("libmpv missing");
        }
    }
    QCoro::Task<> subscribeTrackPlayerEvents() override
    {
        record("subscribeTrackPlayerEvents");
        co_return;
    }
    QCoro::Task<> applyVolume() override
    {
        record("applyVolume");
        co_return;
    }
    bool audioControllerInitialised() override { return audioInitialised; }
    QCoro::Task<> initAudioController() override
    {
        record("initAudioController");
        audioInitialised = true;
        co_return;
    }
    std::optional<QString> introMusic() override { return intro; }
    QCoro::Task<> playIntroMusic(QString path) override
    {
        record("playIntroMusic " + path);
        co_return;
    }
    QCoro::Task<> stopIntroMusic() override
    {
        record("stopIntroMusic");
        co_return;
    }
    bool exportPaletteSwatchesEnabled() override { return false; }
    QCoro::Task<> exportPaletteSwatches() override
    {
        record("exportPaletteSwatches");
        co_return;
    }
    QCoro::Task<> registerFontFolders() override
    {
        record("registerFontFolders");
        // Inside a coroutine the exception is kept in the task and thrown again where the task is
        // awaited, not at the call.
        if (throwInFonts) {
            throw std::runtime_error("no fonts here");
        }
        co_return;
    }
    void logAvailableFonts() override { record("logAvailableFonts"); }
    void setWindowTitle(const QString &title) override { record("setWindowTitle " + title); }
    QCoro::Task<bool> initScreens() override
    {
        record("initScreens");
        co_return screensFound;
    }
    void detectGamepads() override { record("detectGamepads"); }
    void resetSongCardIndex() override { record("resetSongCardIndex"); }
    void setReadyToLoadSkin() override { record("setReadyToLoadSkin"); }
    int currentSkinNumber() override { return 1; }
    // Reports the requested number as the result, while currentSkinNumber() goes on answering 1.
    QCoro::Task<int> changeSkin(int n) override
    {
        record(QString("changeSkin %1").arg(n));
        co_return n;
    }
    QCoro::Task<> initMediaLibrary() override
    {
        record("initMediaLibrary");
        co_return;
    }
    // Kept for currentMessageName() and the test to read, but not logged, so expected lists must
    // leave it out.
    void setCurrentMessageName(const QString &name) override { messageName = name; }
    QString currentMessageName() override { return messageName; }
    void playSound(const QString &name) override { record("playSound " + name); }
    int nowPlayingLineCount() override { return lineCountOne; }
    int queueDisplayLineCount() override { return lineCountTwo; }
    void updateDisplayLine(int d, int l, const QString &t) override
    {
        // The text is filled in last, so a "%1" inside it stays as it is.
        record(QString("updateDisplayLine %1 %2 %3").arg(d).arg(l).arg(t));
    }
    void raiseMsgIdle() override { record("raiseMsgIdle"); }
    bool mediaLibraryReady() override { return libraryReady; }
    void enterReadyState() override { record("enterReadyState"); }
    void setScreenSaverAllowed(bool allowed) override
    {
        // The flag is logged as a number: "setScreenSaverAllowed 1" or "setScreenSaverAllowed 0".
        record(QString("setScreenSaverAllowed %1").arg(allowed));
    }
    QCoro::Task<> startPlayIfIdle() override
    {
        record("startPlayIfIdle");
        co_return;
    }
    void disposeAudioController() override
    {
        record("disposeAudioController");
        audioInitialised = false;
    }
    QCoro::Task<> backupMediaDatabase() override
    {
        // Logged whatever the backup field says, so the list shows whether the caller asked
        // backupDBOnExit() and kept to its answer.
        record("backupMediaDatabase");
        co_return;
    }
    QCoro::Task<> closeMediaDatabase() override
    {
        record("closeMediaDatabase");
        co_return;
    }
    bool backupDBOnExit() override { return backup; }
    QCoro::Task<> hideMainWindow() override
    {
        record("hideMainWindow");
        co_return;
    }
    // Returns to the caller instead of ending the process, so the code after the call still runs
    // in a test.
    void exitProcess(int code) override
    {
        record(QString("exitProcess %1").arg(code));
        exitCode = code;
    }
};
