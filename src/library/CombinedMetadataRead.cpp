// The five sources in their order, and the folder picture for a record without one.

#include <algorithm>

#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "core/Log.h"
#include "library/CoverArt.h"
#include "library/MetadataSources.h"
#include "library/MimeType.h"
#include "library/TagReadBudget.h"
#include "tagreader/TagText.h"

std::optional<qint64> tagInteger(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    case QMetaType::Double:
        return qint64(value.toDouble());
    default:
        break;
    }
    bool ok = false;
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<qint64> tagYear(const QVariant &value)
{
    if (const auto whole = tagInteger(value)) {
        return whole;
    }
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    static const QRegularExpression fullDate(QStringLiteral("^(\\d{4})[^\\d]"));
    const QRegularExpressionMatch match = fullDate.match(value.toString().trimmed());
    return match.hasMatch() ? std::optional<qint64>(match.captured(1).toLongLong()) : std::nullopt;
}

void readDigitPair(
    const std::optional<QString> &text, std::optional<qint64> &first, std::optional<qint64> &second)
{
    if (!text || text->isEmpty()) {
        return;
    }
    const QStringList parts = text->split(u'/');
    first = parseDigits(parts[0]);
    if (parts.size() == 2) {
        second = parseDigits(parts[1]);
    }
}

namespace {

using Source = std::optional<CombinedMetadata> (*)(const QString &path, LogLines &lines);

std::optional<CombinedMetadata> nativeSource(const QString &path, LogLines &)
{
    return readNativeTagMetadata(path);
}

std::optional<CombinedMetadata> embeddedSource(const QString &path, LogLines &lines)
{
    return readEmbeddedMetadata(path, lines);
}

std::optional<CombinedMetadata> id3Source(const QString &path, LogLines &)
{
    return readId3TagMetadata(path);
}

std::optional<CombinedMetadata> formatSource(const QString &path, LogLines &)
{
    return readFormatTagMetadata(path);
}

constexpr Source sources[]
    = { nativeSource, embeddedSource, id3Source, formatSource, readPlatformMediaMetadata };
// The program's own readers (the byte-buffer reader and the file reader), and the media
// retriever, the last and dearest source.
bool isOwnReader(std::size_t source) { return source == 1 || source == 3; }
constexpr std::size_t mediaRetriever = 4;
// For the lines that say where a tag read stopped.
constexpr const char *sourceNames[] = { "native tag library", "byte-buffer reader", "ID3 parser",
    "file reader", "media retriever" };

// A record whose source reads tags but not the stream (RIFF INFO, AIFF text chunks), and a
// file without tags, take the stream facts of a source that knows the duration; libavformat
// always does. The names stay those of the record.
void takeStreamFacts(
    CombinedMetadata &record, const CombinedMetadata &from, std::size_t source, LogLines &lines)
{
    record.duration = from.duration;
    for (auto field : { &CombinedMetadata::bitrate, &CombinedMetadata::sampleRate,
             &CombinedMetadata::channels }) {
        if (!(record.*field)) {
            record.*field = from.*field;
        }
    }
    lines.append({ 5,
        QStringLiteral("[METADATA]: 🏷️\tStream facts from metadata source ")
            + QString::number(source + 1) + QStringLiteral(": duration ")
            + QString::number(*record.duration) + QStringLiteral(" ms.") });
}

// A length of 0 is no length: the source measured nothing (the native tag library for FLAC
// in Ogg, or for a WAV file whose chunk sizes were never written).
void dropZeroDuration(std::optional<CombinedMetadata> &record)
{
    if (record && record->duration && !(*record->duration > 0)) {
        record->duration.reset();
    }
}

bool hasText(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

// The names the import stores, each of which a record without it takes from the first later
// source that has it (a source that cannot read one kind of text, or one tag of the file,
// often reads the others).
struct NameField
{
    const char *name;
    bool (*has)(const CombinedMetadata &);
    void (*take)(CombinedMetadata &record, const CombinedMetadata &from);
};
constexpr NameField nameFields[] = {
    { "title", [](const CombinedMetadata &r) { return hasText(r.title); },
        [](CombinedMetadata &r, const CombinedMetadata &from) { r.title = from.title; } },
    { "artist",
        [](const CombinedMetadata &r) {
            return hasText(r.artist) || (r.trackArtistNames && !r.trackArtistNames->isEmpty());
        },
        [](CombinedMetadata &r, const CombinedMetadata &from) {
            r.artist = from.artist;
            r.trackArtistNames = from.trackArtistNames;
        } },
    { "album", [](const CombinedMetadata &r) { return hasText(r.album); },
        [](CombinedMetadata &r, const CombinedMetadata &from) { r.album = from.album; } },
    { "album artist", [](const CombinedMetadata &r) { return hasText(r.albumArtist); },
        [](CombinedMetadata &r, const CombinedMetadata &from) {
            r.albumArtist = from.albumArtist;
        } },
    { "year", [](const CombinedMetadata &r) { return r.year && *r.year > 0; },
        [](CombinedMetadata &r, const CombinedMetadata &from) { r.year = from.year; } },
    { "track", [](const CombinedMetadata &r) { return r.trackNumber && *r.trackNumber > 0; },
        [](CombinedMetadata &r, const CombinedMetadata &from) {
            r.trackNumber = from.trackNumber;
        } },
    { "genre", [](const CombinedMetadata &r) { return r.genres && !r.genres->isEmpty(); },
        [](CombinedMetadata &r, const CombinedMetadata &from) { r.genres = from.genres; } },
};

bool lacksNames(const CombinedMetadata &record)
{
    return std::any_of(std::begin(nameFields), std::end(nameFields),
        [&](const NameField &field) { return !field.has(record); });
}

// The names the record lacks and the later source has; the record's own names stay.
void takeNames(
    CombinedMetadata &record, const CombinedMetadata &from, std::size_t source, LogLines &lines)
{
    QStringList taken;
    for (const NameField &field : nameFields) {
        if (!field.has(record) && field.has(from)) {
            field.take(record, from);
            taken.append(QLatin1String(field.name));
        }
    }
    if (!taken.isEmpty()) {
        lines.append({ 5,
            QStringLiteral("[METADATA]: 🏷️\tNames from metadata source ")
                + QString::number(source + 1) + QStringLiteral(": ")
                + taken.join(QStringLiteral(", ")) + u'.' });
    }
}

} // namespace

MediaFileMetadata readMediaFileMetadataNow(const QString &path, LogLines &lines)
{
    TagReadBudget budget;
    const TagReadBudget::Scope scope(budget);
    MediaFileMetadata read;
    bool streamFound = false;
    // A source stopped at a bound has not said whether the file holds a stream; the byte
    // bound counts only where the file is larger than it (a damaged size field may ask for
    // far more than a small file holds). The size is asked only then: most files meet no
    // bound.
    bool stoppedAtBound = false;
    std::optional<bool> largerThanBound;
    const auto boundStops = [&](TagReadBudget::Stop stop) {
        if (stop == TagReadBudget::Stop::none) {
            return false;
        }
        if (stop != TagReadBudget::Stop::bytes) {
            return true;
        }
        if (!largerThanBound) {
            largerThanBound = QFileInfo(path).size() > TagReadBudget::sourceByteLimit;
        }
        return *largerThanBound;
    };
    // The first record without names that knows the duration, and its source.
    std::optional<std::pair<std::size_t, CombinedMetadata>> timed;
    std::size_t winner = 0;
    for (; winner < std::size(sources); ++winner) {
        budget.startSource();
        std::optional<CombinedMetadata> result = sources[winner](path, lines);
        dropZeroDuration(result);
        const TagReadBudget::Stop stop = budget.stop();
        if (stop != TagReadBudget::Stop::none) {
            const bool abandoned = budget.fileAbandoned();
            lines.append({ 2,
                QStringLiteral("[METADATA]:🏷️⚠️\tWARNING:\tTag read of \"") + path
                    + QStringLiteral("\" stopped in the ") + QLatin1String(sourceNames[winner])
                    + QStringLiteral(": ") + budget.stopText(stop)
                    + (abandoned ? QStringLiteral("; the file is named from its file name.")
                                 : QStringLiteral(".")) });
            if (abandoned) {
                return {};
            }
            stoppedAtBound = stoppedAtBound || boundStops(stop);
        }
        if (!result) {
            continue;
        }
        streamFound = streamFound || result->streamFound;
        if (!isMetadataEmpty(*result)) {
            read.record = std::move(result);
            break;
        }
        if (!timed && result->duration) {
            timed.emplace(winner, std::move(*result));
        }
    }
    if (read.record) {
        // The later sources are asked only for what the winner lacks: names, the stream
        // facts, and whether the file holds a stream at all. Where one of the program's own
        // readers has read the file's tags, the media retriever, which reads the same tags
        // and costs as much as all the others together, is not asked for names again: most
        // files lack a year or an album artist in every tag they hold.
        bool ownReaderRead = isOwnReader(winner);
        for (std::size_t i = winner + 1; i < std::size(sources); ++i) {
            const bool wantNames
                = lacksNames(*read.record) && !(i == mediaRetriever && ownReaderRead);
            if (!wantNames && read.record->duration && streamFound) {
                break;
            }
            if (budget.fileAbandoned()) {
                stoppedAtBound = true;
                break;
            }
            budget.startSource();
            LogLines unused; // the later source's own remarks concern a record not used
            std::optional<CombinedMetadata> later = sources[i](path, unused);
            dropZeroDuration(later);
            stoppedAtBound = stoppedAtBound || boundStops(budget.stop());
            if (!later) {
                continue;
            }
            ownReaderRead = ownReaderRead || isOwnReader(i);
            streamFound = streamFound || later->streamFound;
            if (wantNames) {
                takeNames(*read.record, *later, i, lines);
            }
            if (!read.record->duration && later->duration) {
                takeStreamFacts(*read.record, *later, i, lines);
            }
        }
        if (!read.record->duration && timed) {
            takeStreamFacts(*read.record, timed->second, timed->first, lines);
        }
        // A picture of no bytes (an empty MP4 covr item) is none: the folder's picture may
        // stand in for it.
        if (read.record->albumArt && read.record->albumArt->isEmpty()) {
            read.record->albumArt.reset();
        }
    } else if (timed) {
        read.record.emplace();
        takeStreamFacts(*read.record, timed->second, timed->first, lines);
    }
    read.noStream = !streamFound && !stoppedAtBound;
    return read;
}

std::optional<CombinedMetadata> readCombinedMetadataNow(const QString &path, LogLines &lines)
{
    std::optional<CombinedMetadata> result = readMediaFileMetadataNow(path, lines).record;
    if (!result || isMetadataEmpty(*result)) {
        return std::nullopt;
    }
    if (!result->albumArt) {
        if (auto bytes = findFolderCoverArt(path, lines)) {
            if (const auto type = detectMimeType(*bytes)) {
                noteLogLine(lines, 3, [&] {
                    return QStringLiteral("[METADATA]: 🏷️\tEmbedded image found. Format: \"")
                        + *type + u'"';
                });
            }
            result->albumArt = std::move(bytes);
        }
    }
    return result;
}

QCoro::Task<std::optional<CombinedMetadata>> readCombinedMetadata(QString path)
{
    using Read = std::pair<std::optional<CombinedMetadata>, LogLines>;
    QFuture<Read> future = QtConcurrent::run([path] {
        LogLines lines;
        auto record = readCombinedMetadataNow(path, lines);
        return Read(std::move(record), std::move(lines));
    });
    Read read = co_await future;
    writeLogLines(read.second);
    co_return std::move(read.first);
}
