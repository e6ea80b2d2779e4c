// The five sources in their order, and the folder picture for a record without one.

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
    TagReadBudget budget;
    const TagReadBudget::Scope scope(budget);
    // Each source in turn under the budget; false when the read of the file is abandoned.
    std::optional<CombinedMetadata> result;
    const auto ask = [&](const char *source, auto read) {
        budget.startSource();
        result = read();
        const TagReadBudget::Stop stop = budget.stop();
        if (stop == TagReadBudget::Stop::none) {
            return true;
        }
        const bool abandoned = budget.fileAbandoned();
        lines.append({ 2,
            QStringLiteral("[METADATA]:🏷️⚠️\tWARNING:\tTag read of \"") + path
                + QStringLiteral("\" stopped in the ") + QLatin1String(source)
                + QStringLiteral(": ") + budget.stopText(stop)
                + (abandoned ? QStringLiteral("; the file is named from its file name.")
                             : QStringLiteral(".")) });
        if (abandoned) {
            result.reset();
        }
        return !abandoned;
    };
    if (!ask("native tag library", [&] { return readNativeTagMetadata(path); })) {
        return std::nullopt;
    }
    if (!usable(result) && !ask("byte-buffer reader", [&] { return readEmbeddedMetadata(path, lines); })) {
        return std::nullopt;
    }
    if (!usable(result) && !ask("ID3 parser", [&] { return readId3TagMetadata(path); })) {
        return std::nullopt;
    }
    if (!usable(result) && !ask("file reader", [&] { return readFormatTagMetadata(path); })) {
        return std::nullopt;
    }
    if (!usable(result)
        && !ask("media retriever", [&] { return readPlatformMediaMetadata(path, lines); })) {
        return std::nullopt;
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
