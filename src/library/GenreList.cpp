/*
 * Turns the bundled genre asset into a cached list of names, and that list into numbered records
 * for seeding the Genres table.
 */
#include "library/GenreList.h"

#include "core/AppFolders.h"
#include "core/Log.h"
#include "core/TitleCase.h"
#include "library/MediaDatabase.h"

namespace {

const QString genreAssetKey = QStringLiteral("assets/data/genres.txt");

QStringList loadGenreNames()
{
    const std::optional<QByteArray> bytes = loadAssetBytes(genreAssetKey);
    if (!bytes) {
        logAtLevel(dbTag + QStringLiteral("❌\tERROR:\tThe genre list \"") + genreAssetKey
                + QStringLiteral("\" could not be read; no genres are seeded."),
            1);
        return {};
    }
    QStringList names;
    for (const QString &line : QString::fromUtf8(*bytes).split(u'\n')) {
        // Trimming also drops the "\r" of Windows line ends. A blank line takes up no position.
        const QString name = line.trimmed();
        if (!name.isEmpty()) {
            names << name;
        }
    }
    return names;
}

} // namespace

const QStringList &genreNames()
{
    // The asset is read on the first call; an empty list after a failure is kept too.
    static const QStringList names = loadGenreNames();
    return names;
}

QList<DBGenres> buildGenreRecords()
{
    QList<DBGenres> records;
    const QStringList &names = genreNames();
    records.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Position 0 becomes genreID 1.
        records.append(DBGenres { i + 1, toTitleCase(names[i]) });
    }
    return records;
}
