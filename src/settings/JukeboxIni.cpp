/*
 * Finds, reads and checks the settings file, then hands its sections to their loaders.
 * processJukeboxIni() comes first: it fills jukeboxIni and sets up logging, or leaves jukeboxIni
 * empty and keeps the reasons for jukeboxIniFailureTexts(). loadSettings() then takes the document
 * and reports false when there is none.
 */
#include "settings/JukeboxIni.h"

#include <algorithm>
#include <limits>

#include "colors/NamedColors.h"
#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "settings/SettingsValues.h"

std::optional<IniDocument> jukeboxIni;

namespace {

const QString jukeboxIniAssetKey = QStringLiteral("assets/settings/jukebox.ini");

QStringList &failureTexts()
{
    static QStringList texts;
    return texts;
}

// Returns false so that callers can end with it directly. Resetting jukeboxIni keeps a document
// from an earlier run from being used after a failure.
bool failStartup(QStringList texts)
{
    texts << QStringLiteral("INI:\tWe cannot continue without this. Execution halted.");
    failureTexts() = std::move(texts);
    jukeboxIni.reset();
    return false;
}

QString couldNotFindText(const QString &assetKey)
{
    return QStringLiteral("INI:\tWe could not find the ") + quoted(settingsFileName)
        + QStringLiteral(" file, or the ") + quoted(assetKey) + QStringLiteral(" file.");
}

} // namespace

bool processJukeboxIni()
{
    failureTexts().clear();
    const QString settingsPath = normalizePath(appFolder + u'/' + settingsFileName);
    QString copiedAsset;
    if (!fileExists(settingsPath)) {
        copiedAsset = jukeboxIniAssetKey;
        copyAsset(settingsFileName, appFolder, jukeboxIniAssetKey);
    }
    // Looks at the disk again instead of relying on the copy: this second check decides whether
    // the start can go on.
    if (!fileExists(settingsPath)) {
        return failStartup({ QStringLiteral("\tINI: ❌\tERROR:: ") + quoted(settingsFileName)
                + QStringLiteral(" file not found. Exiting."),
            couldNotFindText(copiedAsset) });
    }

    IniLoadResult loaded = loadIniFile(settingsPath);
    if (loaded.status != IniLoadResult::Status::Loaded || !loaded.document) {
        QStringList texts { QStringLiteral("INI:☠️\tERROR:\t") + quoted(settingsPath)
            + QStringLiteral(" is invalid.") };
        if (!loaded.error.isEmpty()) {
            texts << QStringLiteral("INI:\t") + loaded.error;
        }
        texts << couldNotFindText(copiedAsset);
        return failStartup(texts);
    }
    jukeboxIni = std::move(loaded.document);

    const long long level = iniInt(
        jukeboxIni->iniSection(QStringLiteral("Settings")).iniLookup(QStringLiteral("DebugLevel")));
    // Clamped while still a long long, so a huge number cannot wrap when narrowed: 9999999999
    // becomes 5. There is no lower limit beyond that of int, and -3 stays -3.
    debugLevel = static_cast<int>(std::clamp<long long>(level, std::numeric_limits<int>::min(), 5));
    // Below 1 there is no log and an old file is removed. Otherwise the text gathered before the
    // level was known is written first, ahead of the message below. The buffer is emptied in both
    // cases, even if the log could not be opened.
    if (debugLevel < 1) {
        deleteLogFile(logFilePath);
    } else if (openLogFile(logFilePath) && !startupLogBuffer.isEmpty()) {
        logMessage(startupLogBuffer);
    }
    startupLogBuffer.clear();
    logAbove(1, QStringLiteral("INI: ☑️\tValidated ") + quoted(settingsPath));
    return true;
}

QStringList jukeboxIniFailureTexts() { return failureTexts(); }

bool loadSettings(const std::optional<IniDocument> &document)
{
    if (!document) {
        return false;
    }
    logAbove(
        1, korvenTag + QStringLiteral("\tLogging Level:\t") + quoted(QString::number(debugLevel)));
    ensureColorRegistry();
    loadSettingsSection(*document);
    loadVolumeControlSection(*document);
    loadControlsSection(*document);
    loadIndexSection(*document);
    loadDisplaySection(*document);
    loadScreenSaverSection(*document);
    loadMouseSection(*document);
    loadSystemSection(*document);
    loadJoystickSection(*document);
    logAbove(1, korvenTag + QStringLiteral("🏁\tFinished processing ") + quoted(settingsFileName));
    return true;
}

namespace {

// Must stay below the definition of jukeboxIni: within one source file globals are initialised in
// order, so jukeboxIni exists when it is passed in here.
const StartValues startValues { jukeboxIni };

} // namespace

void resetJukeboxIniForTesting()
{
    startValues.restore();
    // The failure texts live in a function's static variable that startValues is not given, so
    // they are cleared separately.
    failureTexts().clear();
}
