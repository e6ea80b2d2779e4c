#include "skins/SkinResources.h"

#include <algorithm>

#include <QFileInfo>
#include <QRegularExpression>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGlobals.h"

namespace {

// Skins written on Windows separate folders with backslashes.
QString withSlashes(const QString &name)
{
    QString result = name;
    result.replace(u'\\', u'/');
    return result;
}

// Whether the path lies in the folder or below it; both normalised.
bool liesWithin(const QString &path, const QString &folder)
{
    if (folder.isEmpty()) {
        return false;
    }
    if (folder.endsWith(u'/')) {
        return path.startsWith(folder); // the root
    }
    return path == folder || path.startsWith(folder + u'/');
}

// What one search met besides the files it did not find: a place it could not look at, and
// a place outside the skin folders that a ".." led to.
struct SearchNotes
{
    std::optional<QString> problem;
    std::optional<QString> outside;
    bool lookedInside = false;
};

// The folders a skin's files may come from: those the search looks in. A ".." may move
// between them, never out of them.
QStringList skinFolders()
{
    QStringList folders;
    for (const QString &folder : { skinsFolder, appFolder }) {
        if (!folder.isEmpty()) {
            folders.append(normalizePath(folder));
        }
    }
    if (!appFolder.isEmpty()) {
        for (const QString &resource : resourcePaths) {
            folders.append(normalizePath(appFolder + u'/' + resource));
        }
    }
    return folders;
}

// The file in the folder when it is there and inside the skin folders; a path that cannot
// be looked at (a folder that may not be searched) is noted, so the search does not call it
// missing.
std::optional<QString> existingFile(
    const QString &folder, const QString &name, const QStringList &allowed, SearchNotes &notes)
{
    if (folder.isEmpty()) {
        return std::nullopt; // never let an unset folder turn the name into a root path
    }
    QString path = normalizePath(folder + u'/' + name);
    while (path.startsWith(QStringLiteral("/../"))) {
        path.remove(0, 3); // above the root is the root
    }
    if (std::none_of(allowed.begin(), allowed.end(),
            [&](const QString &root) { return liesWithin(path, root); })) {
        logAtLevel(
            QStringLiteral("SCAN: 📂 Outside the skin folders, not searched:\t") + quoted(path), 3);
        if (!notes.outside) {
            notes.outside = path;
        }
        return std::nullopt;
    }
    notes.lookedInside = true;
    if (!QFileInfo(path).isFile()) {
        if (const std::optional<QString> reason = pathAccessProblem(path)) {
            logAtLevel(QStringLiteral("SCAN: 📂❌ Cannot be read:\t") + quoted(path)
                    + QStringLiteral(" (") + *reason + u')',
                1);
            notes.problem = reason;
        }
        return std::nullopt;
    }
    logAtLevel(QStringLiteral("SCAN: 📂 Found:\t") + quoted(path), 3);
    return path;
}

} // namespace

bool isRelativeResourceName(const QString &name)
{
    const QString path = withSlashes(name);
    if (path.trimmed().isEmpty() || path.startsWith(u'/')) {
        return false;
    }
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch()) {
        return false;
    }
    return true;
}

std::optional<QString> findSkinResource(const QString &name)
{
    logAtLevel(QStringLiteral("SCAN: 📂 Scanning resource paths for ") + quoted(name) + u'.', 3);
    if (!isRelativeResourceName(name)) {
        logAtLevel(QStringLiteral("SCAN: 📂❌ Refused:\t") + quoted(name)
                + QStringLiteral(" (a skin names its files relative to the skin folders, not "
                                 "from a root or a drive)."),
            1);
        return std::nullopt;
    }
    const QString file = withSlashes(name);
    const QStringList allowed = skinFolders();
    SearchNotes notes;

    if (!lastResourceFolder.isEmpty()) {
        logAtLevel(QStringLiteral("SCAN: 📂 Most Recent:\t") + quoted(lastResourceFolder), 4);
        if (auto hit = existingFile(lastResourceFolder, file, allowed, notes)) {
            return hit;
        }
    }

    logAtLevel(QStringLiteral("SCAN: 📂 Scanning:\t") + quoted(skinsFolder), 4);
    if (auto hit = existingFile(skinsFolder, file, allowed, notes)) {
        lastResourceFolder = skinsFolder;
        return hit;
    }

    if (!skinsFolder.isEmpty() && isRelativeResourceName(currentSkinName)) {
        const QString ownFolder = skinsFolder + u'/' + currentSkinName;
        logAtLevel(QStringLiteral("SCAN: 📂 Scanning:\t") + quoted(ownFolder), 3);
        if (auto hit = existingFile(ownFolder, file, allowed, notes)) {
            lastResourceFolder = ownFolder;
            return hit;
        }
    }

    logAtLevel(QStringLiteral("SCAN: 📂 Scanning:\t") + quoted(appFolder), 4);
    if (auto hit = existingFile(appFolder, file, allowed, notes)) {
        lastResourceFolder = appFolder;
        return hit;
    }

    for (qsizetype i = 0; i < resourcePaths.size(); ++i) {
        const QString &resource = resourcePaths.at(i);
        logAtLevel(QStringLiteral("SCAN: 📂 Scanning ResourcePath ") + QString::number(i)
                + QStringLiteral(" :\t") + quoted(resource),
            3);
        if (appFolder.isEmpty()) {
            continue;
        }
        const QString folder = appFolder + u'/' + resource;
        if (auto hit = existingFile(folder, file, allowed, notes)) {
            lastResourceFolder = normalizePath(folder);
            return hit;
        }
    }

    if (!resourcePaths.isEmpty()) {
        logAtLevel(QStringLiteral("SCAN: 📂❗ Not found."), 1);
    }
    if (notes.problem) {
        logAtLevel(QStringLiteral("📂❌ File cannot be read:\t") + quoted(name) + QStringLiteral(" (")
                + *notes.problem + u')',
            1);
    } else if (notes.outside && !notes.lookedInside) {
        logAtLevel(QStringLiteral("SCAN: 📂❌ Refused:\t") + quoted(name)
                + QStringLiteral(" (its \"..\" leads out of the skin folders, to ")
                + quoted(*notes.outside)
                + QStringLiteral("; skin files are taken only from inside them)."),
            1);
    } else if (notes.outside) {
        logAtLevel(QStringLiteral("📂❌ File not Found:\t") + quoted(name)
                + QStringLiteral(
                    " (not in the skin folders; its \"..\" also leads out of them, to ")
                + quoted(*notes.outside)
                + QStringLiteral(", where skin files are not taken from)."),
            1);
    } else {
        logAtLevel(QStringLiteral("📂❌ File not Found:\t") + quoted(name), 1);
    }
    return std::nullopt;
}
