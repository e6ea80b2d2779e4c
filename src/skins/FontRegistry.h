#pragma once

#include <optional>
#include <utility>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// The fonts a skin can name. A font is known by its file name without the extension
// (Scoreboard.ttf is "Scoreboard"), while the toolkit registers it under the family the
// file declares; every font use therefore goes through the one alias table from the
// file's name to that family.
class FontRegistry
{
public:
    // Every file directly in the folder whose name ends in ".ttf" or ".otf" (exactly so,
    // lower case) becomes a font; a later file of the same name replaces the earlier
    // one's path. A folder that does not exist adds nothing.
    void addFolder(const QString &folder);
    // Loads every font not loaded before into the toolkit; returns all names in
    // registry order.
    QStringList loadAll();
    QStringList names() const;
    // The family the toolkit registered for a loaded font name (exact name first, then
    // without regard to case).
    std::optional<QString> familyOf(const QString &name) const;

    void clear();

private:
    struct Entry
    {
        QString name;
        QString path;
        QString loadedPath; // the file the family was loaded from, empty until loaded
    };
    QList<Entry> m_entries;
    QHash<QString, QString> m_families; // font name -> family
};

FontRegistry &fontRegistry();

// The start-up's font step: the user's font folder, the application folder and each
// resource folder, then every font loaded. Returns the loaded names.
QCoro::Task<QStringList> registerFontFolders(QString applicationFolder);
// Writes the registry's names to the log (numbered at level 5, the count at level 4).
QStringList logAvailableFonts();

// The family to draw with for a font name a skin or a display uses: the family of the
// font file of that name, else a family the toolkit knows by that name (any case).
// None when neither exists; that is logged once per name.
std::optional<QString> resolveFontFamily(const QString &name);
// The family to draw a named font in: resolveFontFamily's, else the program's own text
// family. A name left to the system's font matching would be drawn in whatever font the
// machine happens to have.
QString drawableFontFamily(const QString &name);

void resetFontRegistryForTesting();
