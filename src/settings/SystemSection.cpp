/*
 * Reads the [system] section of jukebox.ini into the mouse pointer, database backup and palette
 * export settings, then logs them. Values that depend on each other are settled in locals or in a
 * fixed order before they are published: the timer can overrule the pointer flag, and the export
 * path is built from the final file name. Text keys that are missing or empty leave the current
 * value in place.
 */
#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

namespace {

const QString systemTag = korvenTag + QStringLiteral("\tSYSTEM:\t");

// The palette page is written into the application folder only: a name that could
// reach another folder is refused.
bool isBareFileName(const QString &name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well. An empty name would
    // pass, which is why the caller tests for that first.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QStringLiteral(".."));
}

} // namespace

void loadSystemSection(const IniDocument &document)
{
    const IniSection section = document.iniSection(QStringLiteral("system"));
    auto text = [&](const char *key) { return section.iniLookup(QString::fromLatin1(key)); };

    // Set without looking at the section, so no key can turn it on.
    deduplicate = false;
    const bool toolTips = iniBool(text("MouseOverToolTipsEnabled"));
    bool hidePointer = iniBool(text("HideMousePointer"));
    hideMouseTimer = std::chrono::milliseconds(iniInt(text("HideMouseTimer")));
    // A timer of exactly zero means the pointer is not hidden, whatever HideMousePointer says.
    // This is decided before set() below, so the observable receives only the final value.
    if (hideMouseTimer == std::chrono::milliseconds::zero()) {
        hidePointer = false;
    }
    hideMousePointer.set(hidePointer);
    backupDBOnExit = iniBool(text("BackupDBOnExit"));
    exportPaletteSwatchesEnabled = iniBool(text("ExportPaletteSwatches"));

    const std::optional<QString> fileName = text("PaletteSwatchesFilename");
    if (fileName && !fileName->isEmpty()) {
        // A refused name is logged and the previous file name stays in use, so loading goes on.
        if (isBareFileName(*fileName)) {
            paletteSwatchesFilename = *fileName;
        } else {
            logAbove(0,
                systemTag + QStringLiteral("ERROR:\tPaletteSwatchesFilename ") + quoted(*fileName)
                    + QStringLiteral(" is not a plain file name. Using ")
                    + quoted(paletteSwatchesFilename) + u'.');
        }
    }
    const std::optional<QString> sortOrder = text("PaletteSwatchSortOrder");
    if (sortOrder && !sortOrder->isEmpty()) {
        paletteSwatchSortOrder = *sortOrder;
    }
    // Must come after the file name is settled, or the path would point to the earlier name.
    paletteExportPath = normalizePath(appFolder + u'/' + paletteSwatchesFilename);

    // The sort order is shown as it was read, so a missing key appears as null although
    // paletteSwatchSortOrder keeps its value. The other lines show the values in effect.
    logAtLevel(5, [&] {
        QStringList lines = {
            QStringLiteral("Backup database on exit: ") + flagText(backupDBOnExit),
            QStringLiteral("ExportPaletteSwatches: ") + flagText(exportPaletteSwatchesEnabled),
            QStringLiteral("PaletteSwatchSortOrder: ") + optionalText(sortOrder),
            QStringLiteral("PaletteSwatchesFilename: ") + paletteSwatchesFilename,
            QStringLiteral("MouseOver ToolTips Enabled: ") + flagText(toolTips),
            QStringLiteral("HideMousePointer: ") + flagText(hideMousePointer),
            QStringLiteral("Hide mouse timer: ")
                + formatDuration(
                    std::chrono::duration_cast<std::chrono::microseconds>(hideMouseTimer)),
        };
        for (QString &line : lines) {
            line.prepend(systemTag);
        }
        return lines;
    });
}
