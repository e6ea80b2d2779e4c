/*
 * Locates the program's folder, derives the other paths from it, and copies shipped assets and
 * skins to disk. createAppFolders has to run first, because the later functions build their paths
 * on appFolder. Skins are unpacked from an archive in the resources into a staging folder beside
 * their destination and renamed into place after every entry was written. Both skin functions
 * share that route and differ in what they move. Failures are logged and leave the destination
 * without partly unpacked files.
 */
#include "core/AppFolders.h"

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <zip.h>

#include "core/FileUtils.h"
#include "core/Log.h"

QString executablePath;
// Base of the paths below, held without a trailing slash; after a change deriveFolders has to run,
// or the others still point to the old place.
QString appFolder;
const QString pathSeparator = QDir::separator();
const QString albumArtFolderName = QStringLiteral("Album.Art");
QString albumArtFolder;
const QString screenshotFolderName = QStringLiteral("Screenshots");
QString screenshotFolder;
QString paletteSwatchesFilename = QStringLiteral("ColourSwatches.html");
QString paletteExportPath;
const QString settingsFileName = QStringLiteral("jukebox.ini");

namespace {

const QString skinsArchiveKey = QStringLiteral("assets/zipped/skins.zip");

// This and the next two structs are deleters for unique_ptr, so that each early return or continue
// in the extraction closes its handles.
struct ZipCloser
{
    // Closes the archive without writing anything back, which suits one opened for reading.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
struct ZipSourceFree
{
    // Applies only until the archive has taken the source over.
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

void deriveFolders()
{
    albumArtFolder = normalizePath(appFolder + u'/' + albumArtFolderName);
    screenshotFolder = normalizePath(appFolder + u'/' + screenshotFolderName);
    // The log's path follows the program folder too, so text logged to the file before this point
    // would not go there.
    logFilePath = normalizePath(appFolder + u'/' + logFileName);
}

// Where the writer of a log text goes before the log is read: the start-up buffer when the
// level says so, the log otherwise.
void logOrBuffer(const QString &text, bool toBuffer)
{
    if (toBuffer) {
        appendStartupLog(QStringLiteral(": ") + text + u'\n');
    } else {
        logMessage(text);
    }
}

QString zipErrorText(zip_error_t *error) { return QString::fromUtf8(zip_error_strerror(error)); }

// An entry name is safe when it is relative and stays inside the target folder.
bool isSafeEntryName(const QString &name)
{
    // Besides absolute paths this refuses any backslash and a colon in second place, so "C:x" and
    // "a\b" fail on every platform.
    if (name.isEmpty() || name.startsWith(u'/') || name.startsWith(u'\\') || name.contains(u'\\')
        || (name.size() > 1 && name[1] == u':')) {
        return false;
    }
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // Compares whole parts: "a..b" passes, while "a/../b" is refused even though it would stay
        // inside.
        if (part == QStringLiteral("..")) {
            return false;
        }
    }
    return !parts.isEmpty();
}

// Unix symbolic links stored in a zip carry the S_IFLNK mode in the external attributes.
bool isLinkEntry(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    // The upper 16 bits hold the Unix file mode, and the mask keeps its type bits: 0120777 gives
    // 0120000, a link, while 0100644 gives 0100000, a plain file.
    constexpr zip_uint32_t typeMask = 0170000;
    constexpr zip_uint32_t linkType = 0120000;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & typeMask) == linkType;
}

QString createStagingFolder(const QString &parent)
{
    // QTemporaryDir does not create missing parent folders, so the parent has to be there first.
    QDir().mkpath(parent);
    QTemporaryDir dir(normalizePath(parent) + QStringLiteral("/.skins-unpacking-XXXXXX"));
    if (!dir.isValid()) {
        return QString();
    }
    // The guard object ends with this function; without this line the folder would vanish before
    // use. The caller has to remove it.
    dir.setAutoRemove(false);
    return normalizePath(dir.path());
}

} // namespace

// Ends with a slash, unlike appFolder, so file names can be appended directly.
QString dataFolder() { return appFolder + QStringLiteral("/data/"); }

bool createAppFolders()
{
    // Replaces whatever the buffer held, so it has to come before the first appended line.
    startupLogBuffer = logBanner();
    // A path set beforehand is kept. Otherwise links are resolved, so a program started through a
    // symbolic link uses the folder of the real file.
    if (executablePath.isEmpty()) {
        executablePath = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    }
    appFolder = QFileInfo(executablePath).absolutePath();
    if (!QFileInfo(appFolder).isDir()) {
        QDir().mkpath(appFolder);
        appendStartupLog(QStringLiteral(": Created \"") + appFolder + QStringLiteral("\"\n"));
    }
    // Needs the final appFolder, and has to run before the album art, screenshot or log paths are
    // used.
    deriveFolders();
    return true;
}

void ensureSkinsFolder()
{
    const QString path = normalizePath(appFolder + QStringLiteral("/skins/"));
    // Only a folder counts as present. A plain file of that name leads to unpacking, whose final
    // rename then fails and is logged.
    if (pathKind(path) != pathKindDir) {
        if (debugLevel < 2) {
            appendStartupLog(QStringLiteral(":\tASSETS:\t\"") + path
                + QStringLiteral("\" folder does not exist. Copying from assets...\n"));
        } else {
            logMessage(QStringLiteral("ASSETS:\tWARNING:\tSkins folder \"") + path
                + QStringLiteral("\" missing."));
            logMessage(QStringLiteral("ASSETS:\tCopying Skins folder content from assets."));
        }
        // Gives no result; whether the skins arrived shows in the log and on disk.
        unpackSkinsArchive(appFolder);
    } else {
        logAtLevel(4, [&] {
            return QStringLiteral("ASSETS:\tSkins folder \"") + path + QStringLiteral("\" found.");
        });
    }
}

// An empty result means that a file could be created; otherwise it holds the system's error text.
std::optional<QString> appFolderWriteProblem()
{
    // Made and removed at once: the folder tells why by what the system says to a file.
    QTemporaryFile probe(appFolder + QStringLiteral("/.jukebox-write-XXXXXX"));
    if (probe.open()) {
        return std::nullopt;
    }
    return probe.errorString();
}

// Does not look whether the target exists, so a caller who wants to keep an owner's file has to
// check first.
bool copyAsset(const QString &fileName, const QString &toFolder, const QString &assetKey)
{
    const QString folder = normalizePath(toFolder);
    logOrBuffer(QStringLiteral("ASSETS:\tCopying asset \"") + assetKey + QStringLiteral("\" to \"")
            + folder + QStringLiteral("\"."),
        debugLevel < 4);
    // Loaded before the folder is made, so a missing asset leaves no empty folder behind.
    const std::optional<QByteArray> bytes = loadAssetBytes(assetKey);
    if (!bytes) {
        logOrBuffer(
            QStringLiteral("ASSETS:\tFailed to load asset \"") + assetKey + QStringLiteral("\"."),
            debugLevel < 1);
        return false;
    }
    const QString target = normalizePath(folder + u'/' + fileName);
    // Written whole or not at all: a default cut short by a full disk would be read as
    // the owner's file.
    QString error;
    // An empty error text stands for success, which lets the folder and the write failure share
    // one report below.
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("cannot create the folder");
    } else {
        error = writeFileSafely(target, *bytes).value_or(QString());
    }
    if (!error.isEmpty()) {
        logOrBuffer(QStringLiteral("ASSETS:\tFailed to write asset \"") + assetKey
                + QStringLiteral("\" to \"") + target + QStringLiteral("\": ") + error,
            debugLevel < 1);
        return false;
    }
    return true;
}

std::optional<QByteArray> loadAssetBytes(const QString &assetKey)
{
    QFile asset(QStringLiteral(":/") + assetKey);
    // An empty key would name the resource root, so it is refused. An asset of zero length is a
    // success with empty bytes, distinct from no value.
    if (assetKey.isEmpty() || !asset.open(QIODevice::ReadOnly)) {
        logAtLevel(QStringLiteral("ASSETS:\tERROR: Could not retrieve asset data \"") + assetKey
                + QStringLiteral("\"."),
            3);
        return std::nullopt;
    }
    return asset.readAll();
}

namespace {

// Unpacks the shipped skins archive into a staging folder in parent (the same file system
// as the skins folder, so that moving out of it is a rename) and, only when every entry
// was written, hands its "skins" folder to place, which moves what it needs: a failed
// unpack never leaves half a folder behind. What place returns.
bool unpackSkinsArchiveFor(
    const QString &parent, const std::function<bool(const QString &unpacked)> &place)
{
    // The archive goes to the system's temporary folder, which may be on another file system; only
    // the staging folder has to be near the destination.
    const QString temp = createTempFolder(QStringLiteral("skins"));
    if (temp.isEmpty()) {
        logAtLevel(QStringLiteral("ERROR:\tFailed to copy \"skins.zip\" asset:\n\t")
                + QStringLiteral("cannot create a temporary folder"),
            1);
        return false;
    }
    const QString zipPath = normalizePath(temp + QStringLiteral("/skins.zip"));
    logAtLevel(
        QStringLiteral("ASSETS:\tCopying \"assets/zipped/skins.zip\". Created temp folder: \"")
            + temp + u'"',
        3);
    logAtLevel(QStringLiteral("ASSETS:\tCopying asset to temp folder..."), 3);
    const std::optional<QByteArray> bytes = loadAssetBytes(skinsArchiveKey);
    QFile zipFile(zipPath);
    // Neither failure here returns: the extraction below then finds no readable archive and fails,
    // and both temporary folders are cleaned up on the one common path.
    if (!bytes) {
        logAtLevel(QStringLiteral("ERROR:\tFailed to copy \"skins.zip\" asset:\n\t")
                + QStringLiteral("the asset is missing"),
            1);
    } else if (!zipFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || zipFile.write(*bytes) != bytes->size() || !zipFile.flush()) {
        logAtLevel(QStringLiteral("ERROR:\tFailed to copy \"skins.zip\" asset:\n\t")
                + zipFile.errorString(),
            1);
    } else {
        logAtLevel(QStringLiteral("ASSETS:\tCopied. Extracting assets to: \"") + parent
                + QStringLiteral("\"..."),
            3);
    }
    // Closed before the extraction opens the same path again.
    zipFile.close();

    bool placed = false;
    const QString staging = createStagingFolder(parent);
    if (staging.isEmpty()) {
        logAtLevel(QStringLiteral("ERROR:\tCannot create a folder to unpack the skins in \"")
                + parent + u'"',
            1);
    } else {
        if (extractZipToFolder(staging, zipPath)) {
            const QString unpacked = normalizePath(staging + QStringLiteral("/skins"));
            // Everything to be installed has to sit under a top-level "skins" folder in the
            // archive.
            if (!QFileInfo(unpacked).isDir()) {
                logAtLevel(QStringLiteral("ERROR:\tThe skins archive has no \"skins\" folder."), 1);
            } else {
                placed = place(unpacked);
            }
        } else {
            logAtLevel(QStringLiteral("ERROR:\tThe skins archive could not be unpacked completely; "
                                      "no skins were installed."),
                1);
        }
        // Runs after place, whatever it returned, and removes what was not moved out.
        QDir(staging).removeRecursively();
    }
    deleteFolder(temp);
    return placed;
}

bool moveUnpacked(const QString &from, const QString &to)
{
    // Rename does not replace an existing target; it fails and leaves both sides as they were.
    if (QDir().rename(from, to)) {
        return true;
    }
    logAtLevel(QStringLiteral("ERROR:\tCould not move the unpacked skins to \"") + to + u'"', 1);
    return false;
}

bool somethingAt(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for one whose target is gone; the second test makes such
    // a link count as occupied.
    return info.exists() || info.isSymLink();
}

} // namespace

// Moves the whole folder in one rename, so no "skins" may exist in targetFolder yet.
void unpackSkinsArchive(const QString &targetFolder)
{
    unpackSkinsArchiveFor(targetFolder, [&targetFolder](const QString &unpacked) {
        return moveUnpacked(unpacked, normalizePath(targetFolder + QStringLiteral("/skins")));
    });
}

// The result concerns the named skin alone: it is false when the archive lacks that name, even if
// other missing files were moved.
bool restoreShippedSkin(const QString &skinsFolder, const QString &name)
{
    if (skinsFolder.isEmpty() || name.isEmpty()) {
        return false; // never let an unset folder turn the name into a root path
    }
    if (somethingAt(normalizePath(skinsFolder + u'/' + name))) {
        return false; // whatever is there is the owner's
    }
    logAtLevel(QStringLiteral("ASSETS:\tThe shipped skin \"") + name
            + QStringLiteral("\" is missing from \"") + skinsFolder
            + QStringLiteral("\". Copying it and the shipped files it uses from assets."),
        1);
    return unpackSkinsArchiveFor(skinsFolder, [&](const QString &unpacked) {
        // The skin, and every shipped file beside it (its fonts and sounds) that the
        // folder lacks; nothing of the owner's is replaced.
        const QStringList entries
            = QDir(unpacked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        bool restored = false;
        for (const QString &entry : entries) {
            const QString to = normalizePath(skinsFolder + u'/' + entry);
            // The order of the tests matters: the name is compared last, so missing fonts and
            // sounds are moved as well. If the font is already there and the skin is not, only the
            // skin moves.
            if (!somethingAt(to) && moveUnpacked(normalizePath(unpacked + u'/' + entry), to)
                && entry == name) {
                restored = true;
            }
        }
        return restored;
    });
}

bool extractZipToFolder(const QString &targetFolder, const QString &zipPath)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly)) {
        logAtLevel(QStringLiteral("ASSETS:\tERROR:\tCannot read archive \"") + zipPath
                + QStringLiteral("\": ") + file.errorString(),
            1);
        return false;
    }
    // The archive reads from this array without copying it, so the array has to outlive it. Being
    // declared earlier, it is destroyed after the archive.
    const QByteArray bytes = file.readAll();
    file.close();

    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, ZipSourceFree> source(zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error));
    if (!source) {
        logAtLevel(QStringLiteral("ASSETS:\tERROR:\tCannot read archive \"") + zipPath
                + QStringLiteral("\": ") + zipErrorText(&error),
            1);
        zip_error_fini(&error);
        return false;
    }
    // If opening fails, the source still belongs to its own pointer and is freed there; on success
    // ownership passes over, and freeing it here too would be a double free.
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!archive) {
        logAtLevel(QStringLiteral("ASSETS:\tERROR:\tCannot read archive \"") + zipPath
                + QStringLiteral("\": ") + zipErrorText(&error),
            1);
        zip_error_fini(&error);
        return false;
    }
    source.release(); // the archive owns the source now
    zip_error_fini(&error);

    // A bad entry clears this but does not stop the loop, so one run logs all the failing entries.
    // An archive without entries counts as complete.
    bool complete = true;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        // An unreadable name becomes empty and is then refused by the name check.
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        if (!isSafeEntryName(name) || isLinkEntry(archive.get(), index)) {
            logAtLevel(QStringLiteral("ASSETS:\tERROR:\tRefused archive entry \"") + name
                    + QStringLiteral("\": it would land outside \"") + targetFolder + u'"',
                1);
            complete = false;
            continue;
        }
        const QString out = normalizePath(targetFolder + u'/' + name);
        // Folder entries are marked by a trailing slash; an existing folder is no error for
        // mkpath.
        if (name.endsWith(u'/')) {
            logAtLevel(4, [&] {
                return QStringLiteral("ASSETS:\tFolder: \"") + name + QStringLiteral("\"...");
            });
            if (!QDir().mkpath(out)) {
                logAtLevel(
                    QStringLiteral("ASSETS:\tERROR:\tCannot create folder \"") + out + u'"', 1);
                complete = false;
            }
            continue;
        }
        logAtLevel(4,
            [&] { return QStringLiteral("ASSETS:\tFile: \"") + name + QStringLiteral("\"..."); });
        zip_stat_t stat;
        zip_stat_init(&stat);
        std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(archive.get(), index, 0));
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !entry) {
            logAtLevel(QStringLiteral("ASSETS:\tERROR:\tCannot read archive entry \"") + name
                    + QStringLiteral("\": ") + QString::fromUtf8(zip_strerror(archive.get())),
                1);
            complete = false;
            continue;
        }
        // Archives may list a file without an entry for its folder, so the folder is made here as
        // well.
        QDir().mkpath(QFileInfo(out).absolutePath());
        QFile target(out);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            logAtLevel(QStringLiteral("ASSETS:\tERROR:\tCannot create file \"") + out + u'"', 1);
            complete = false;
            continue;
        }
        // Copy in chunks: the size field of an entry is not trusted for an allocation.
        char chunk[64 * 1024];
        zip_int64_t got = 0;
        bool entryOk = true;
        // zip_fread gives 0 at the end of the entry and a negative number on a read error; both
        // end the loop and are told apart below.
        while ((got = zip_fread(entry.get(), chunk, sizeof chunk)) > 0) {
            if (target.write(chunk, got) != got) {
                entryOk = false;
                break;
            }
        }
        // Flushing is part of the check because buffered data may fail to reach a full disk only
        // then.
        if (got < 0 || !entryOk || !target.flush()) {
            logAtLevel(QStringLiteral("ASSETS:\tERROR:\tCannot write file \"") + out
                    + QStringLiteral("\": ")
                    + (got < 0 ? QString::fromUtf8(zip_file_strerror(entry.get()))
                               : target.errorString()),
                1);
            // The partial file stays where it is; the caller has to discard the folder when the
            // result is false.
            complete = false;
        }
    }
    return complete;
}

// Gives an empty string on failure. The folder outlives this call, so the caller has to delete it.
QString createTempFolder(const QString &prefix)
{
    QTemporaryDir dir(QDir::tempPath() + u'/' + prefix + QStringLiteral("-XXXXXX"));
    if (!dir.isValid()) {
        return QString();
    }
    dir.setAutoRemove(false);
    return normalizePath(dir.path());
}

// Creates nothing on disk. Setting executablePath as well makes a later createAppFolders keep this
// folder instead of taking the test program's own.
void setAppFolderForTesting(const QString &folder)
{
    appFolder = normalizePath(folder);
    executablePath = appFolder + QStringLiteral("/jukebox");
    deriveFolders();
}
