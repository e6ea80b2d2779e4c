/*
 * Collects font files by name, loads them into Qt and answers which family to draw a named font
 * in. Folders go in first through addFolder, loadAll then fills the table from font name to
 * family, and only after that can familyOf find anything. resolveFontFamily asks that table before
 * Qt's own families, and drawableFontFamily adds the program's sans family as the last resort. One
 * registry and one set of names already reported missing are shared by the whole process.
 */
#include "skins/FontRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/ProgramFonts.h"

namespace {

const QString fontTag = QStringLiteral("FONT: 🔤 ");

QSet<QString> &namesReportedMissing()
{
    static QSet<QString> names;
    return names;
}

void addFolderLogged(const QString &folder)
{
    logAtLevel(fontTag + QStringLiteral("Adding any fonts found in path:\t") + quoted(folder), 4);
    fontRegistry().addFolder(folder);
}

} // namespace

void FontRegistry::addFolder(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        return;
    }
    // Sorting by name fixes which file wins inside one folder: Scoreboard.otf comes before
    // Scoreboard.ttf, so the .ttf path is the one kept.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString fileName = file.fileName();
        if (!fileName.endsWith(QStringLiteral(".ttf"))
            && !fileName.endsWith(QStringLiteral(".otf"))) {
            continue;
        }
        // Both accepted extensions are four characters long with the dot, so Scoreboard.ttf (14
        // characters) becomes Scoreboard (10).
        const QString name = fileName.left(fileName.size() - 4);
        const QString path = normalizePath(file.absoluteFilePath());
        auto existing = std::find_if(m_entries.begin(), m_entries.end(),
            [&name](const Entry &entry) { return entry.name == name; });
        if (existing != m_entries.end()) {
            // loadedPath stays as it was, so the next loadAll sees that the two paths differ and
            // loads the new file. The entry keeps its place in the order.
            existing->path = path;
        } else {
            m_entries.append({ name, path, QString() });
        }
    }
}

QStringList FontRegistry::loadAll()
{
    for (Entry &entry : m_entries) {
        if (entry.loadedPath == entry.path) {
            continue;
        }
        const int id = QFontDatabase::addApplicationFont(entry.path);
        const QStringList families
            = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        // Recorded before the result is checked, so a file that fails is logged once and not tried
        // again on later calls.
        entry.loadedPath = entry.path;
        if (families.isEmpty()) {
            logAtLevel(
                fontTag + QStringLiteral("ERROR\tUnable to load font:\t") + quoted(entry.path), 1);
            // The name may still map to the family of an earlier file; removing it keeps a
            // replaced font from resolving to the old one.
            m_families.remove(entry.name);
            continue;
        }
        // A file can declare several families; the first one stands for the font name.
        m_families.insert(entry.name, families.first());
        logAtLevel(fontTag + quoted(entry.name) + QStringLiteral(" is the family ")
                + quoted(families.first()),
            5);
    }
    return names();
}

QStringList FontRegistry::names() const
{
    QStringList result;
    for (const Entry &entry : m_entries) {
        result.append(entry.name);
    }
    return result;
}

std::optional<QString> FontRegistry::familyOf(const QString &name) const
{
    // The exact lookup comes first so that fonts whose names differ only in case stay distinct.
    if (const auto found = m_families.constFind(name); found != m_families.cend()) {
        return *found;
    }
    for (auto it = m_families.cbegin(); it != m_families.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return std::nullopt;
}

// Forgets names and families only; fonts already loaded stay registered with Qt.
void FontRegistry::clear()
{
    m_entries.clear();
    m_families.clear();
}

FontRegistry &fontRegistry()
{
    static FontRegistry registry;
    return registry;
}

// The folder order is a priority: a later folder replaces the path of a font with the same name,
// so resource folders win over the application folder, and that over the user's fonts. All folders
// are added before loading, so a replaced file is not loaded first.
QCoro::Task<QStringList> registerFontFolders(QString applicationFolder)
{
    // The user's own font folder stands where other systems keep their fonts folder;
    // the font configuration gives the toolkit the installed fonts by family already.
    const QString userFonts = QStandardPaths::writableLocation(QStandardPaths::FontsLocation);
    if (!userFonts.isEmpty()) {
        addFolderLogged(normalizePath(userFonts));
    }
    addFolderLogged(expandPath(applicationFolder));
    for (const QString &resource : resourcePaths) {
        addFolderLogged(normalizePath(appFolder + u'/' + resource));
    }
    logAtLevel(fontTag + QStringLiteral("Adding and loading all \"system\" fonts."), 4);
    co_return fontRegistry().loadAll();
}

QStringList logAvailableFonts()
{
    const QStringList names = fontRegistry().names();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Numbers start at 1 and are padded to three digits, so the seventh font is logged as 007.
        logAtLevel(fontTag + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')) + u'\t'
                + quoted(names.at(i)),
            5);
    }
    logAtLevel(fontTag + QString::number(names.size()) + QStringLiteral(" fonts available."), 4);
    return names;
}

std::optional<QString> resolveFontFamily(const QString &name)
{
    if (std::optional<QString> family = fontRegistry().familyOf(name)) {
        return family;
    }
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0) {
            // Returns Qt's spelling of the family, not the caller's.
            return family;
        }
    }
    if (!namesReportedMissing().contains(name)) {
        namesReportedMissing().insert(name);
        logAtLevel(fontTag + QStringLiteral("⚠️ Font not found:\t") + quoted(name)
                + QStringLiteral(" (no font file of that name and no family)."),
            1);
    }
    return std::nullopt;
}

QString drawableFontFamily(const QString &name)
{
    return resolveFontFamily(name).value_or(programSansFamily());
}

void resetFontRegistryForTesting()
{
    fontRegistry().clear();
    namesReportedMissing().clear();
}
