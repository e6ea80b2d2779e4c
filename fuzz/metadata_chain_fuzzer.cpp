// Feeds arbitrary bytes, as a media file on disk, to the whole metadata chain the scan uses:
// the native tag library, the byte-buffer reader, the ID3 parser, the per-format file
// reader and FFmpeg, in their order, then the folder-picture search. The input chooses the
// file's extension, may make the file huge (sparse: a bound that does not hold shows as a
// timeout or an allocation past the limit) and may have the file cut short at a chosen read,
// as another process might while the scan reads it (a reader that mapped the file would
// die of SIGBUS). Any crash, hang or unbounded allocation is a finding.
//
// Input: byte 0 extension, bytes 1-2 extra size in MiB (sparse), byte 3 the read at which
// the file is cut (0: never), byte 4 where it is cut (in 256ths of its size), then the file.
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "library/MetadataSources.h"
#include "library/TagReadBudget.h"

namespace {

const char *const extensions[] = { "mp3", "flac", "ogg", "m4a", "mp4", "wav", "wma", "mkv", "avi",
    "aiff", "m4v", "flv", "mpg", "vob" };
constexpr size_t headerSize = 5;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        initNativeTagLibrary();
        return folder().isValid();
    }();
    if (!ready || size < headerSize) {
        return 0;
    }
    const char *extension = extensions[data[0] % std::size(extensions)];
    const qint64 extraMiB = data[1] | (data[2] & 0x0f) << 8; // below 4 GiB
    const qint64 extraBytes = extraMiB * 1024 * 1024;
    const int cutAtRead = data[3];
    const QString path = folder().path() + QStringLiteral("/input.") + QLatin1String(extension);
    const QByteArray content(
        reinterpret_cast<const char *>(data + headerSize), qsizetype(size - headerSize));

    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        return 0;
    }
    if (extraBytes > 0) {
        file.resize(content.size() + extraBytes);
    }
    file.close();
    const qint64 fileSize = content.size() + extraBytes;
    const qint64 cutTo = fileSize * data[4] / 256;

    int reads = 0;
    if (cutAtRead > 0) {
        TagReadBudget::setReadObserverForTesting([&] {
            if (++reads == cutAtRead) {
                [[maybe_unused]] const int cut
                    = ::truncate(QFile::encodeName(path).constData(), cutTo);
            }
        });
    }
    LogLines lines;
    readCombinedMetadataNow(path, lines);
    TagReadBudget::setReadObserverForTesting({});
    return 0;
}
