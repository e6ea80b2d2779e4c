/*
 * Loads and saves one saver's record as a named member of a JSON file that can hold records for
 * several savers. Saving therefore reads the whole document first, replaces one member and writes
 * everything back. Both directions sort the outcome of the read the same way: a missing file is
 * normal, an unreadable one is left alone, and a broken one is renamed out of the way so that its
 * contents survive.
 */
#include "savers/LinesSettingsFile.h"

#include <QFile>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"

const QString screenSaverSettingsFileName = QStringLiteral("screensaver_settings.json");

namespace {

constexpr int maxBrokenCopies = 100;

JsonLimits settingsLimits()
{
    JsonLimits limits;
    limits.maxBytes = maxScreenSaverSettingsBytes;
    limits.maxDepth = 32;
    return limits;
}

void logSettingsError(const QString &text)
{
    logAtLevel(QStringLiteral("SCREENSAVE:\t") + text, 1);
}

// An unreadable file doesn't count as broken, since its contents may be intact. The value is
// dereferenced only once the status is known to be Ok.
bool isBroken(const JsonFileRead &read)
{
    return read.status == JsonFileStatus::TooLarge || read.status == JsonFileStatus::Malformed
        || (read.status == JsonFileStatus::Ok && !read.value->isObject());
}

// Meant for a read that isBroken() accepted: a status of Ok then can only mean that the top level
// is not an object.
QString brokenReason(const JsonFileRead &read)
{
    return read.status == JsonFileStatus::Ok ? QStringLiteral("the file holds no JSON object")
                                             : read.error;
}

// Logs the broken file and moves it aside; the text says where it went.
QString setBrokenFileAside(const QString &path, const QString &reason, bool *kept)
{
    const std::optional<QString> aside = keepBrokenSettingsFile(path);
    *kept = aside.has_value();
    if (aside) {
        logSettingsError(QStringLiteral("Settings file \"") + path
            + QStringLiteral("\" is broken (") + reason + QStringLiteral("); it was kept as \"")
            + *aside + QStringLiteral("\"."));
        return reason + QStringLiteral(" (the file was kept as \"") + *aside
            + QStringLiteral("\")");
    }
    logSettingsError(QStringLiteral("Settings file \"") + path + QStringLiteral("\" is broken (")
        + reason + QStringLiteral(") and could not be moved aside."));
    return reason;
}

} // namespace

QString screenSaverSettingsFolder() { return appFolder + QStringLiteral("/data/json"); }

QString screenSaverSettingsPath()
{
    return screenSaverSettingsFolder() + u'/' + screenSaverSettingsFileName;
}

// Tries path.broken, then path.broken-2 and so on up to path.broken-100, and takes the first free
// name, so earlier copies are never replaced.
std::optional<QString> keepBrokenSettingsFile(const QString &path)
{
    for (int n = 1; n <= maxBrokenCopies; ++n) {
        const QString aside = path + QStringLiteral(".broken")
            + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (QFile::exists(aside)) {
            continue;
        }
        if (QFile::rename(path, aside)) {
            return aside;
        }
        // The name was free and the rename still failed, so the cause lies elsewhere and further
        // names are not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

LinesSettingsLoad loadLinesSettingsJson(const QString &saverName)
{
    const QString path = screenSaverSettingsPath();
    const JsonFileRead read = readOrderedJsonFile(path, settingsLimits());
    if (read.status == JsonFileStatus::Missing) {
        return { std::nullopt, QStringLiteral("Exception: Settings file not found.") };
    }
    if (read.status == JsonFileStatus::Unreadable) {
        logSettingsError(
            QStringLiteral("Cannot read \"") + path + QStringLiteral("\": ") + read.error);
        return { std::nullopt, read.error };
    }
    if (isBroken(read)) {
        bool kept = false;
        // Loading has a side effect here: after a successful move the next load finds no file and
        // reports it as not found.
        return { std::nullopt, setBrokenFileAside(path, brokenReason(read), &kept) };
    }
    const JsonValue *member = read.value->member(saverName);
    if (!member || member->isNull()) {
        return { std::nullopt,
            QStringLiteral("Exception: No settings found for \"") + saverName
                + QStringLiteral("\".") };
    }
    if (!member->isObject()) {
        return { std::nullopt,
            QStringLiteral("Type error: the settings of \"") + saverName
                + QStringLiteral("\" must be an object, not a ") + member->kindName() };
    }
    LinesSettingsRead record = linesSettingsFromJson(*member);
    // A wrong type inside the record reaches the caller as an error, but the file stays in place,
    // because other savers' records in it may be good.
    return { record.settings, record.error };
}

bool saveLinesSettingsJson(const QString &saverName, const LinesSettings &settings)
{
    const QString folder = screenSaverSettingsFolder();
    makeDirectory(folder);
    const QString path = screenSaverSettingsPath();
    // Stays an empty object when the file is missing or was just moved aside, so saving then
    // starts a new document.
    JsonValue document = JsonValue::object();
    const JsonFileRead read = readOrderedJsonFile(path, settingsLimits());
    if (read.status == JsonFileStatus::Unreadable) {
        logSettingsError(QStringLiteral("Settings not saved: cannot read \"") + path
            + QStringLiteral("\": ") + read.error);
        // Going on would write a document with this record alone over a file whose other records
        // could not be read.
        return false;
    }
    if (isBroken(read)) {
        bool kept = false;
        setBrokenFileAside(path, brokenReason(read), &kept);
        if (!kept) {
            // Writing now would destroy the only copy of what the user had.
            logSettingsError(QStringLiteral("Settings not saved: \"") + path
                + QStringLiteral("\" is left as it was."));
            return false;
        }
    } else if (read.status == JsonFileStatus::Ok) {
        // Starts from what the file holds, so the members of other savers are written back along
        // with the new record.
        document = *read.value;
    }
    document.setMember(saverName, linesSettingsToJson(settings));
    QString error;
    if (!writeOrderedJsonFile(path, document, &error)) {
        logSettingsError(
            QStringLiteral("Settings not saved to \"") + path + QStringLiteral("\": ") + error);
        return false;
    }
    return true;
}
