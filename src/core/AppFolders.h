#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The application folder (the executable's folder) and the paths derived from it.
extern QString executablePath;
extern QString appFolder;
extern const QString pathSeparator;
extern const QString albumArtFolderName; // "Album.Art"
extern QString albumArtFolder;
extern const QString screenshotFolderName; // "Screenshots"
extern QString screenshotFolder;
extern QString paletteSwatchesFilename; // "ColourSwatches.html" unless [system] names one
extern QString paletteExportPath;
extern const QString settingsFileName; // "jukebox.ini"

// appFolder + "/data/" (appFolder is fixed before anything reads it).
QString dataFolder();

// Start-up step 1.1: fixes appFolder and the derived paths; the start-up log buffer
// begins with the banner. Always true.
bool createAppFolders();
// Start-up step 1.3: unpacks the skins archive when appFolder has no skins folder.
void ensureSkinsFolder();

// Why nothing can be written in appFolder (a read-only disk, no permission), or none
// when a file can be made there.
std::optional<QString> appFolderWriteProblem();

// Writes the asset's bytes to toFolder/fileName; true on success.
bool copyAsset(const QString &fileName, const QString &toFolder, const QString &assetKey);
// The bytes of the asset with the key (for example "assets/settings/jukebox.ini").
std::optional<QByteArray> loadAssetBytes(const QString &assetKey);

void unpackSkinsArchive(const QString &targetFolder);
// Puts the skin of that name from the shipped skins archive into the skins folder when
// nothing of that name is there, with the shipped files beside it (fonts, sounds) that the
// folder lacks; an owner's own file or folder is never replaced. True when the skin was
// put there.
bool restoreShippedSkin(const QString &skinsFolder, const QString &name);
// Extracts every entry under targetFolder. Entries that would land outside it (absolute
// names, "..", links) are refused and logged. Returns false when the archive could not
// be read or an entry could not be written.
bool extractZipToFolder(const QString &targetFolder, const QString &zipPath);
// A new, uniquely named folder in the system's temporary folder; empty on failure.
QString createTempFolder(const QString &prefix);

// Points appFolder and the derived paths at a folder of the test's own.
void setAppFolderForTesting(const QString &folder);
