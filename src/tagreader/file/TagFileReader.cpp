/*
 * Picks a tag reader by file extension and runs it on a worker thread. readTagMetadata hands the
 * path to readFile, which opens the source, dispatches on its extension and turns a failed open or
 * an exception into an error text. The coroutine then logs that text, if there is one, and returns
 * the result.
 */
#include "tagreader/file/TagFileReader.h"

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "core/Log.h"
#include "tagreader/ByteView.h"
#include "tagreader/file/AacReader.h"
#include "tagreader/file/FlacReader.h"
#include "tagreader/file/Id3Reader.h"

QString tagFileExtension(const QString &path)
{
    // A dot in a folder name counts too: "/a.b/song" gives "b/song", which matches no reader.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0) {
        return QString();
    }
    return path.mid(dot + 1).toLower();
}

std::unique_ptr<TagMetadata> readTagMetadataByExtension(RandomAccessSource &source)
{
    static const QString mp4Extensions[]
        = { QStringLiteral("aac"), QStringLiteral("m4p"), QStringLiteral("m4a"),
              QStringLiteral("m4b"), QStringLiteral("mp4"), QStringLiteral("3gp") };
    const QString extension = tagFileExtension(source.path());
    BufferedReader reader(source);
    if (extension == QLatin1String("mp3")) {
        return readId3Metadata(reader);
    }
    if (std::find(std::begin(mp4Extensions), std::end(mp4Extensions), extension)
        != std::end(mp4Extensions)) {
        return readAacMetadata(AacTagParser {}, reader);
    }
    if (extension == QLatin1String("flac")) {
        return readFlacMetadata(reader);
    }
    // This null comes without an error, so readTagMetadata logs nothing for an unknown extension.
    return nullptr;
}

namespace {

TagReadResult readFile(const QString &path)
{
    TagReadResult result;
    QString openError;
    const std::unique_ptr<FileSource> source = FileSource::open(path, &openError);
    if (!source) {
        result.error = QStringLiteral("cannot open: ") + openError;
        return result;
    }
    // Caught on the worker, so the failure travels as text in the result and metadata stays null.
    try {
        result.metadata = readTagMetadataByExtension(*source);
    } catch (const std::exception &error) {
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

} // namespace

QCoro::Task<TagReadResult> readTagMetadata(QString path)
{
    // The coroutine holds path by value, so it is still there for the log line after the co_await.
    QFuture<TagReadResult> reading = QtConcurrent::run(readFile, path);
    TagReadResult result = co_await reading;
    if (!result.error.isEmpty()) {
        logAtLevel(
            QStringLiteral("[TAGFILE] ⚠️ No tags read from %1: %2").arg(path, result.error), 2);
    }
    co_return result;
}
