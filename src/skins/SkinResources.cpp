#include "skins/SkinResources.h"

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

// The file in the folder when it is there; a path that cannot be looked at (a folder
// that may not be searched) is noted in problem, so the search does not call it missing.
std::optional<QString> existingFile(
    const QString &folder, const QString &name, std::optional<QString> &problem)
{
    if (folder.isEmpty()) {
        return std::nullopt; // never let an unset folder turn the name into a root path
    }
    const QString path = normalizePath(folder + u'/' + name);
    if (!QFileInfo(path).isFile()) {
        if (const std::optional<QString> reason = pathAccessProblem(path)) {
            logAtLevel(QStringLiteral("SCAN: 📂❌ Cannot be read:\t") + quoted(path)
                    + QStringLiteral(" (") + *reason + u')',
                1);
            problem = reason;
        }
        return std::nullopt;
    }
    logAtLevel(QStringLiteral("SCAN: 📂 Found:\t") + quoted(path), 3);
    return path;
}

} // namespace

bool isConfinedResourceName(const QString &name)
{
    const QString path = withSlashes(name);
    if (path.trimmed().isEmpty() || path.startsWith(u'/')) {
        return false;
    }
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch()) {
        return false;
    }
    const QStringList segments = path.split(u'/');
    return !segments.contains(QStringLiteral(".."));
}

std::optional<QString> findSkinResource(const QString &name)
{
    logAtLevel(QStringLiteral("SCAN: 📂 Scanning resource paths for ") + quoted(name) + u'.', 3);
    if (!isConfinedResourceName(name)) {
        logAtLevel(QStringLiteral("SCAN: 📂❌ Refused:\t") + quoted(name)
                + QStringLiteral(" (absolute names and \"..\" may not leave the skin folders)."),
            1);
        return std::nullopt;
    }
    const QString file = withSlashes(name);
    std::optional<QString> problem;

    if (!lastResourceFolder.isEmpty()) {
        logAtLevel(QStringLiteral("SCAN: 📂 Most Recent:\t") + quoted(lastResourceFolder), 4);
        if (auto hit = existingFile(lastResourceFolder, file, problem)) {
            return hit;
        }
    }

    logAtLevel(QStringLiteral("SCAN: 📂 Scanning:\t") + quoted(skinsFolder), 4);
    if (auto hit = existingFile(skinsFolder, file, problem)) {
        lastResourceFolder = skinsFolder;
        return hit;
    }

    if (!skinsFolder.isEmpty() && isConfinedResourceName(currentSkinName)) {
        const QString ownFolder = skinsFolder + u'/' + currentSkinName;
        logAtLevel(QStringLiteral("SCAN: 📂 Scanning:\t") + quoted(ownFolder), 3);
        if (auto hit = existingFile(ownFolder, file, problem)) {
            lastResourceFolder = ownFolder;
            return hit;
        }
    }

    logAtLevel(QStringLiteral("SCAN: 📂 Scanning:\t") + quoted(appFolder), 4);
    if (auto hit = existingFile(appFolder, file, problem)) {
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
        if (auto hit = existingFile(folder, file, problem)) {
            lastResourceFolder = normalizePath(folder);
            return hit;
        }
    }

    if (!resourcePaths.isEmpty()) {
        logAtLevel(QStringLiteral("SCAN: 📂❗ Not found."), 1);
    }
    if (problem) {
        logAtLevel(QStringLiteral("📂❌ File cannot be read:\t") + quoted(name) + QStringLiteral(" (")
                + *problem + u')',
            1);
    } else {
        logAtLevel(QStringLiteral("📂❌ File not Found:\t") + quoted(name), 1);
    }
    return std::nullopt;
}
