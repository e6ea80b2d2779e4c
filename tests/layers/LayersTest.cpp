// The folders of src/ are floors: each may include only the folders below it. The table
// of allowed includes is the one in docs/architecture.md, read from there, so the
// document and the check cannot drift apart.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "BuildPaths.h"

namespace {

using FloorTable = QMap<QString, QSet<QString>>; // folder -> folders it may include
using IncludeMap = QMap<QString, QStringList>; // file (relative to src) -> includes

// The top folder of the source tree, which holds docs/ as well as src/; callers append the part
// they need.
const QString sourceDir = sourceDirPath();

// Rows of the floor table: | `folder` | what it holds | `a`, `b` or "nothing" |
FloorTable readFloorTable(const QString &markdown)
{
    FloorTable table;
    // Every second-level heading sets this anew, so the table ends at the next "## " line. Deeper
    // headings such as "### " do not match and leave it as it is.
    bool inTable = false;
    // Matches lower-case letters only. A folder name with a digit, a capital or an underscore
    // would not be read from the table.
    static const QRegularExpression ticked(QStringLiteral("`([a-z]+)`"));
    for (const QString &line : markdown.split(u'\n')) {
        if (line.startsWith(QStringLiteral("## "))) {
            inTable = line.trimmed() == QStringLiteral("## Floors");
            continue;
        }
        if (!inTable || !line.startsWith(u'|')) {
            continue;
        }
        const QStringList cells = line.split(u'|');
        // A row of three columns, "| a | b | c |", splits into five cells, as the outer bars leave
        // an empty one at each end. Anything shorter is no full row.
        if (cells.size() < 5) {
            continue;
        }
        const auto folder = ticked.match(cells.at(1));
        if (!folder.hasMatch()) {
            continue; // the header and the rule line
        }
        QSet<QString> allowed;
        // The closing bar leaves an empty last cell, so the allowed folders stand in the one
        // before it. A cell without names in backticks, such as "nothing", gives an empty set.
        auto it = ticked.globalMatch(cells.at(cells.size() - 2));
        while (it.hasNext()) {
            allowed.insert(it.next().captured(1));
        }
        // If a folder has two rows, the later one replaces the earlier one.
        table.insert(folder.captured(1), allowed);
    }
    return table;
}

// Maps each header and source file below root to the paths it includes in quotes. Includes in
// angle brackets are left out, so system and library headers written that way play no part in the
// check.
IncludeMap readIncludes(const QString &root)
{
    IncludeMap includes;
    // The multiline option lets ^ match at each line start; without it only an include at the very
    // top of a file would be found.
    static const QRegularExpression includeLine(
        QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"), QRegularExpression::MultilineOption);
    QDirIterator it(root, { QStringLiteral("*.h"), QStringLiteral("*.cpp") }, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        QStringList found;
        auto matches = includeLine.globalMatch(text);
        while (matches.hasNext()) {
            found.append(matches.next().captured(1));
        }
        // A file without includes is entered too, with an empty list, so that its folder is still
        // checked against the table.
        includes.insert(QDir(root).relativeFilePath(path), found);
    }
    return includes;
}

// Gives the first part of the path: "core" for "core/sub/File.h". A path without a slash gives an
// empty string, which callers take as a file directly in src/ or an include that names no folder.
QString folderOf(const QString &relativePath)
{
    const qsizetype slash = relativePath.indexOf(u'/');
    return slash < 0 ? QString() : relativePath.left(slash);
}

// One line per include the table does not allow, naming the file and the include; the
// entry point (a file directly in src/) may include anything.
QStringList forbiddenIncludes(const FloorTable &table, const IncludeMap &includes)
{
    QStringList problems;
    for (auto it = includes.cbegin(); it != includes.cend(); ++it) {
        const QString folder = folderOf(it.key());
        if (folder.isEmpty()) {
            continue;
        }
        // Reported once for each file in such a folder; its includes are not looked at, as there
        // is no row to hold them against.
        if (!table.contains(folder)) {
            problems.append(it.key() + QStringLiteral(": folder \"") + folder
                + QStringLiteral("\" is not in the floor table"));
            continue;
        }
        for (const QString &include : it.value()) {
            const QString target = folderOf(include);
            // Third-party headers such as "kissfft/kiss_fft.h" pass here, because their folder has
            // no row in the table.
            if (target.isEmpty() || target == folder || !table.contains(target)) {
                continue; // same folder, or not one of our folders
            }
            // Permission is not passed on: if screen may include library and library may include
            // core, screen still needs core in its own row.
            if (!table.value(folder).contains(target)) {
                problems.append(it.key() + QStringLiteral(": includes \"") + include
                    + QStringLiteral("\" but ") + folder + QStringLiteral(" may not include ")
                    + target);
            }
        }
    }
    return problems;
}

// A cycle among folders, as "a -> b -> a", or empty.
QString findCycle(const QMap<QString, QSet<QString>> &edges)
{
    QMap<QString, int> state; // 0 unseen, 1 on the path, 2 done
    QStringList path;
    // Depth-first search from one folder, returning the cycle as text or an empty string. It is a
    // std::function captured by reference so that it can call itself.
    std::function<QString(const QString &)> visit = [&](const QString &node) -> QString {
        state[node] = 1;
        path.append(node);
        QStringList next = edges.value(node).values();
        // A QSet has no fixed order; sorting makes the reported cycle the same on each run.
        next.sort();
        for (const QString &to : next) {
            if (state.value(to) == 1) {
                // The path may start before the loop does, so the part ahead of the repeated
                // folder is cut off: with path x, a, b and an edge back to a, the result is "a ->
                // b -> a".
                const QStringList loop = path.mid(path.indexOf(to)) << to;
                return loop.join(QStringLiteral(" -> "));
            }
            // A finished folder is skipped, since everything reachable from it has been searched
            // without finding a cycle.
            if (state.value(to) == 0) {
                if (QString cycle = visit(to); !cycle.isEmpty()) {
                    return cycle;
                }
            }
        }
        // Reached only if no cycle was found below. The folder must leave the path and be marked
        // done, or a second route to it would be taken for a cycle.
        path.removeLast();
        state[node] = 2;
        return {};
    };
    // One start is not enough, as the graph may fall into separate parts.
    for (auto it = edges.cbegin(); it != edges.cend(); ++it) {
        if (state.value(it.key()) == 0) {
            if (QString cycle = visit(it.key()); !cycle.isEmpty()) {
                return cycle;
            }
        }
    }
    return {};
}

// Builds the edges from the includes that really occur, not from those the table permits. Includes
// within a folder, files directly in src/ and targets without a row are dropped, and a folder with
// no edge left gets no key.
QMap<QString, QSet<QString>> folderGraph(const FloorTable &table, const IncludeMap &includes)
{
    QMap<QString, QSet<QString>> edges;
    for (auto it = includes.cbegin(); it != includes.cend(); ++it) {
        const QString folder = folderOf(it.key());
        for (const QString &include : it.value()) {
            const QString target = folderOf(include);
            if (!folder.isEmpty() && table.contains(target) && target != folder) {
                edges[folder].insert(target);
            }
        }
    }
    return edges;
}

// An unreadable document gives an empty table. Callers assert that the table is not empty before
// they use it.
FloorTable documentedTable()
{
    QFile doc(sourceDir + QStringLiteral("/docs/architecture.md"));
    if (!doc.open(QIODevice::ReadOnly)) {
        return {};
    }
    return readFloorTable(QString::fromUtf8(doc.readAll()));
}

} // namespace

TEST(SourceLayers, TheDocumentedTableCoversEverySourceFolderAndHasNoCycle)
{
    const FloorTable table = documentedTable();
    ASSERT_FALSE(table.isEmpty()) << "no floor table under \"## Floors\" in docs/architecture.md";
    const QStringList folders
        = QDir(sourceDir + QStringLiteral("/src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Only the direct subfolders of src/ need a row; deeper ones belong to the folder they lie in.
    for (const QString &folder : folders) {
        EXPECT_TRUE(table.contains(folder))
            << "src/" << folder.toStdString() << " is not in the table";
    }
    EXPECT_TRUE(table.value(QStringLiteral("core")).isEmpty()) << "core includes nothing else";
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        EXPECT_FALSE(it.value().contains(QStringLiteral("app")))
            << it.key().toStdString() << " may not include app";
    }
    // Two rows that permit each other would satisfy the include check, so the table itself is
    // searched for a cycle too.
    EXPECT_EQ(findCycle(table), QString());
}

TEST(SourceLayers, EveryIncludeOfSrcFollowsTheTableOfLayers)
{
    const FloorTable table = documentedTable();
    ASSERT_FALSE(table.isEmpty());
    const IncludeMap includes = readIncludes(sourceDir + QStringLiteral("/src"));
    // An empty map has no forbidden includes, so a wrong path would pass unnoticed without this
    // lower bound.
    ASSERT_GT(includes.size(), 50);
    const QStringList problems = forbiddenIncludes(table, includes);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_EQ(findCycle(folderGraph(table, includes)), QString());
}

TEST(SourceLayers, TheCheckNamesTheFileAndTheIncludeThatBreakTheLayers)
{
    const FloorTable table = readFloorTable(QStringLiteral(
        "## Floors\n| Folder | Holds | May include |\n|---|---|---|\n"
        "| `core` | base | nothing |\n| `library` | media | `core` |\n"
        "| `screen` | widgets | `core`, `library` |\n## Next\n| `ignored` | x | `screen` |\n"));
    // The header and the rule line hold no name in backticks, and `ignored` comes after the next
    // heading, which leaves core, library and screen.
    ASSERT_EQ(table.size(), 3);
    // Scan.cpp has one include of each kind: its own folder, a permitted one, a forbidden one and
    // a foreign one. main.cpp lies in no folder and may include screen.
    const IncludeMap includes {
        { QStringLiteral("library/Scan.cpp"),
            { QStringLiteral("library/Scan.h"), QStringLiteral("core/Log.h"),
                QStringLiteral("screen/DisplayLines.h"), QStringLiteral("kissfft/kiss_fft.h") } },
        { QStringLiteral("screen/Page.cpp"), { QStringLiteral("library/Scan.h") } },
        { QStringLiteral("main.cpp"), { QStringLiteral("screen/Page.h") } },
        { QStringLiteral("extra/Thing.cpp"), {} },
    };
    const QStringList problems = forbiddenIncludes(table, includes);
    // The problems follow the key order of the map, so extra comes before library although it was
    // listed last.
    EXPECT_EQ(problems,
        QStringList({
            QStringLiteral("extra/Thing.cpp: folder \"extra\" is not in the floor table"),
            QStringLiteral("library/Scan.cpp: includes \"screen/DisplayLines.h\" but library may "
                           "not include screen"),
        }));
    // The forbidden include gives library -> screen and the permitted one screen -> library. The
    // search starts at library, the first key with an edge.
    EXPECT_EQ(
        findCycle(folderGraph(table, includes)), QStringLiteral("library -> screen -> library"));
}
