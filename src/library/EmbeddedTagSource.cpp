// Source 2: the program's own byte-buffer reader over the file read into memory.

#include <QElapsedTimer>
#include <QFile>

#include "core/Clock.h"
#include "library/CoverArt.h"
#include "library/MetadataSources.h"
#include "library/TagReadBudget.h"
#include "tagreader/MediaTagReader.h"

namespace {

constexpr qint64 headLimit = 2 * 1024 * 1024;
// What a whole-file read may cost: the byte-buffer reader holds the file in memory, and
// several files are read at once. Larger files are read up to this size; the sources
// after this one read their tags without holding the file.
constexpr qint64 wholeLimit = TagReadBudget::sourceByteLimit;

bool isList(const QVariant &value)
{
    return value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList;
}

// The readers store a list of texts where a tag holds several values (a repeated MP4 item, an
// ID3 frame of several texts); the library reads one text. The artists' text keeps the names
// apart with ",", as the import expects them; every other text joins its values as the import
// joins several artists.
std::optional<QString> textEntry(
    const TagMap &map, const char *key, const QString &separator = QStringLiteral(" / "))
{
    const QVariant value = map.value(QLatin1String(key));
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    if (isList(value)) {
        return value.toStringList().join(separator);
    }
    return value.toString();
}

QVariant firstOf(const TagMap &map, const char *key, const char *alternative)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.isValid() ? value : map.value(QLatin1String(alternative));
}

// The first of several values: a date given twice is one date.
QVariant firstValue(const QVariant &value)
{
    if (!isList(value)) {
        return value;
    }
    const QStringList values = value.toStringList();
    return values.isEmpty() ? QVariant() : QVariant(values.front());
}

} // namespace

std::optional<CombinedMetadata> readEmbeddedMetadata(
    const QString &path, LogLines &lines, bool headOnly)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Read into memory, never mapped: a file that another process cuts while it is mapped
    // kills the reader with SIGBUS, where a read only comes back short.
    const qint64 size = std::min(file.size(), headOnly ? headLimit : wholeLimit);
    if (size <= 0 || !tagReadAllowed(size)) {
        return std::nullopt;
    }
    const QByteArray bytes = file.read(size);
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    std::optional<TagMap> map;
    MediaTagReader reader;
    try {
        reader.coverCacheExists
            = [](const QString &name) { return hasCoverArtFile(coverArtCacheFileForName(name)); };
        initMediaTagReader(reader, bytes);
        map = readTagsFromBytes(reader, bytes);
    } catch (const std::exception &error) {
        lines.append(reader.logLines);
        lines.append({ 3,
            QStringLiteral("[METADATA]: 🏷️ \tExtract:\tUnreadable tags in \"") + path
                + QStringLiteral("\": ") + QString::fromUtf8(error.what()) });
        return std::nullopt;
    }
    lines.append(reader.logLines);
    if (!map || map->isEmpty()) {
        return std::nullopt;
    }
    CombinedMetadata r;
    const QVariant cover
        = toTagMap(map->value(QStringLiteral("cover"))).value(QStringLiteral("bytes"));
    if (cover.typeId() == QMetaType::QByteArray) {
        r.albumArt = cover.toByteArray();
    }
    const QVariant duration = map->value(QStringLiteral("duration"));
    bool ok = false;
    const double ms = duration.toDouble(&ok);
    if (duration.isValid() && ok) {
        r.duration = ms;
    }
    r.year = tagYear(firstValue(firstOf(*map, "date", "year")));
    if (!r.year) {
        r.year = tagYear(map->value(QStringLiteral("creationDate"))); // RIFF INFO ICRD
    }
    r.genres = splitGenres(firstOf(*map, "genres", "genre"));
    r.title = textEntry(*map, "title");
    r.album = textEntry(*map, "album");
    r.artist = textEntry(*map, "artist", QStringLiteral(", "));
    r.albumArtist = textEntry(*map, "albumArtist");
    r.copyright = textEntry(*map, "copyright");
    r.language = textEntry(*map, "language");
    r.composer = textEntry(*map, "composer");
    r.publisher = textEntry(*map, "publisher");
    r.trackNumber = tagInteger(map->value(QStringLiteral("trackNumber")));
    r.discNumber = tagInteger(map->value(QStringLiteral("discNumber")));
    r.width = tagInteger(map->value(QStringLiteral("width")));
    r.height = tagInteger(map->value(QStringLiteral("height")));
    r.albumLength = tagInteger(map->value(QStringLiteral("trackTotal")));
    r.bitrate = tagInteger(map->value(QStringLiteral("bitRate")));
    const QString elapsed = QStringLiteral("Stopwatch:\tMetadata fetch time:\t")
        + formatElapsed(std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000));
    if (isMetadataEmpty(r)) {
        lines.append(
            { 3, QStringLiteral("[METADATA]: 🏷️ \tExtract:\tNo valid metadata found.") });
    } else {
        lines.append({ 5, elapsed });
    }
    lines.append({ 5, elapsed });
    return r;
}
