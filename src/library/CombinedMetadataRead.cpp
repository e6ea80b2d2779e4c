// The five sources in their order, and the folder picture for a record without one.

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "core/Log.h"
#include "library/CoverArt.h"
#include "library/MetadataSources.h"
#include "library/MimeType.h"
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

std::optional<CombinedMetadata> readCombinedMetadataNow(
    const QString &path, LogLines &lines, bool skipFolderArt)
{
    const auto usable
        = [](const std::optional<CombinedMetadata> &r) { return r && !isMetadataEmpty(*r); };
    std::optional<CombinedMetadata> result = readNativeTagMetadata(path);
    if (!usable(result)) {
        result = readEmbeddedMetadata(path, lines);
    }
    if (!usable(result)) {
        result = readId3TagMetadata(path);
    }
    if (!usable(result)) {
        result = readFormatTagMetadata(path);
    }
    if (!usable(result)) {
        result = readPlatformMediaMetadata(path, lines);
    }
    if (!usable(result)) {
        return std::nullopt;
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
