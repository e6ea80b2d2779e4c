/*
 * Turns the colour text files among the assets into named colour lists. Both public list functions
 * go through loadList, which reads one asset and passes its bytes to parseColorListData, where
 * each row becomes a name and a 32-bit ARGB value. They differ in the last step: the system
 * colours keep their alpha, while the merged lists are cut to 24-bit RGB. A missing asset or a bad
 * row is logged and skipped, so callers get fewer colours and no error.
 */
#include "colors/ColorLists.h"

#include "core/AppFolders.h"
#include "core/Log.h"

namespace {

struct ListSource
{
    const char *label;
    const char *asset;
};

constexpr ListSource systemSource { "System", "assets/data/colors/system.txt" };

// The array order is the merge order that builtInColorLists hands on, so moving an entry changes
// the result.
constexpr ListSource mergedSources[] = {
    { "HTML", "assets/data/colors/html.txt" },
    { "W3C", "assets/data/colors/w3c.txt" },
    { "Wiki", "assets/data/colors/wiki.txt" },
    { "Custom", "assets/data/colors/custom.txt" },
    { "Miscellaneous", "assets/data/colors/miscellaneous.txt" },
    { "Crayola", "assets/data/colors/crayola.txt" },
    { "Crayola Pencil", "assets/data/colors/crayola-pencil.txt" },
    { "Prisma", "assets/data/colors/prisma.txt" },
    { "Pantone", "assets/data/colors/pantone.txt" },
    { "Old Pantone", "assets/data/colors/old-pantone.txt" },
    { "PMS", "assets/data/colors/pms.txt" },
};

// A missing asset gives an empty list, which callers cannot tell from a file without valid rows
// except by the log line.
std::vector<std::pair<QString, quint32>> loadList(const ListSource &source)
{
    const QString label = QString::fromLatin1(source.label);
    const auto bytes = loadAssetBytes(QString::fromLatin1(source.asset));
    if (!bytes) {
        logAtLevel(QStringLiteral("COLOR: 🎨 ❌ Colour list \"%1\" is missing from the assets (%2).")
                       .arg(label, QString::fromLatin1(source.asset)),
            1);
        return {};
    }
    return parseColorListData(*bytes, label);
}

} // namespace

std::vector<std::pair<QString, quint32>> parseColorListData(
    const QByteArray &data, const QString &label)
{
    std::vector<std::pair<QString, quint32>> rows;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Dropping the carriage return lets files with Windows line ends parse too, and turns
        // their blank lines into truly empty ones.
        const QString line = QString::fromUtf8(lines[i]).remove(u'\r');
        if (line.isEmpty() || line.startsWith(u'#')) {
            continue;
        }
        // Only the first tab separates, so a name may itself contain tabs. Without a tab both
        // parts stay empty and the length check below rejects the row.
        const qsizetype tab = line.indexOf(u'\t');
        const QString digits = tab < 0 ? QString() : line.left(tab);
        const QString name = tab < 0 ? QString() : line.mid(tab + 1);
        bool ok = (digits.size() == 6 || digits.size() == 8) && !name.isEmpty();
        // Eight hex digits are the most that fit in 32 bits, so the length check rules out
        // overflow. toUInt can still clear ok, as for "GG0000".
        const quint32 value = ok ? digits.toUInt(&ok, 16) : 0;
        if (!ok) {
            logAtLevel(QStringLiteral("COLOR: 🎨 ❌ Colour list \"%1\", line %2 skipped: \"%3\"")
                           .arg(label)
                           .arg(i + 1)
                           .arg(line),
                1);
            continue;
        }
        // Six digits carry no alpha and are made opaque: FF8000 becomes 0xFFFF8000. Eight digits
        // are kept as read, so 80FF0000 stays half transparent.
        rows.emplace_back(name, digits.size() == 6 ? (0xFF000000u | value) : value);
    }
    return rows;
}

std::vector<std::pair<QString, QColor>> systemColorList()
{
    std::vector<std::pair<QString, QColor>> colors;
    for (const auto &[name, argb] : loadList(systemSource)) {
        // fromRgba keeps the alpha byte; the QColor constructor that takes a QRgb would ignore it.
        colors.emplace_back(name, QColor::fromRgba(argb));
    }
    return colors;
}

// Returns one entry for each source, even when its asset is missing: the label is then there with
// no rows.
std::vector<ColorList> builtInColorLists()
{
    std::vector<ColorList> lists;
    for (const ListSource &source : mergedSources) {
        ColorList list { QString::fromLatin1(source.label), {} };
        for (const auto &[name, argb] : loadList(source)) {
            // The mask removes the alpha that parsing added, so 0xFFFF8000 is stored as 0xFF8000.
            // A row written with eight digits loses its alpha here as well.
            list.rows.emplace_back(name, static_cast<qint64>(argb & 0xFFFFFF));
        }
        lists.push_back(std::move(list));
    }
    return lists;
}
