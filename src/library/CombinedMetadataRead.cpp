// The five sources in their order, and the folder picture for a record without one.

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

void readDigitPair(const std::optional<QString> &text, std::optional<qint64> &first,
    std::optional<qint64> &second)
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
// For the lines that say where a tag read stopped.
constexpr const char *sourceNames[]
    = { "native tag library", "byte-buffer reader", "ID3 parser", "file reader", "media retriever" };

// A record whose source reads tags but not the stream (RIFF INFO, AIFF text chunks) takes
// the stream facts of the first later source that knows the duration; libavformat always
// does. The names stay those of the record.
void takeLaterStreamFacts(
    CombinedMetadata &record, const QString &path, std::size_t after, LogLines &lines)
{
    for (std::size_t i = after + 1; i < std::size(sources); ++i) {
        if (TagReadBudget *budget = TagReadBudget::current()) {
            if (budget->fileAbandoned()) {
                return;
            }
            budget->startSource();
        }
        LogLines unused; // the later source's own remarks concern a record not used
        const std::optional<CombinedMetadata> later = sources[i](path, unused);
        if (!later || !later->duration) {
            continue;
        }
        record.duration = later->duration;
        for (auto field : { &CombinedMetadata::bitrate, &CombinedMetadata::sampleRate,
                 &CombinedMetadata::channels }) {
            if (!(record.*field)) {
                record.*field = (*later).*field;
            }
        }
        lines.append({ 5,
            QStringLiteral("[METADATA]: 🏷️\tStream facts from metadata source ")
                + QString::number(i + 1) + QStringLiteral(": duration ")
                + QString::number(*record.duration) + QStringLiteral(" ms.") });
        return;
    }
}

} // namespace

std::optional<CombinedMetadata> readCombinedMetadataNow(
    const QString &path, LogLines &lines, bool skipFolderArt)
{
    TagReadBudget budget;
    const TagReadBudget::Scope scope(budget);
    std::optional<CombinedMetadata> result;
    std::size_t winner = 0;
    for (; winner < std::size(sources); ++winner) {
        budget.startSource();
        result = sources[winner](path, lines);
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
                return std::nullopt;
            }
        }
        if (result && !isMetadataEmpty(*result)) {
            break;
        }
    }
    if (winner == std::size(sources)) {
        return std::nullopt;
    }
    if (!result->duration) {
        takeLaterStreamFacts(*result, path, winner, lines);
    }
    if (!result->albumArt && !skipFolderArt) {
        if (auto bytes = findFolderCoverArt(path, lines)) {
            if (const auto type = detectMimeType(*bytes); type && debugLevel > 2) {
                lines.append({ 3,
                    QStringLiteral("[METADATA]: 🏷️\tEmbedded image found. Format: \"") + *type
                        + u'"' });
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
