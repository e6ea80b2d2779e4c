/*
 * Serves reads at a given offset from an open file or from bytes in memory. In both, a negative
 * offset or count gives -1 before a byte is copied.
 */
#include "tagreader/file/RandomAccessSource.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<FileSource> FileSource::open(const QString &path, QString *error)
{
    std::unique_ptr<FileSource> source(new FileSource(path));
    if (!source->m_file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = source->m_file.errorString();
        }
        return nullptr;
    }
    // Taken once here, so length() keeps this value even if the file grows later.
    source->m_length = source->m_file.size();
    return source;
}

qint64 FileSource::readAt(qint64 offset, char *dest, qint64 count)
{
    if (offset < 0 || count < 0 || !m_file.seek(offset)) {
        return -1;
    }
    return m_file.read(dest, count);
}

qint64 MemorySource::readAt(qint64 offset, char *dest, qint64 count)
{
    if (offset < 0 || count < 0) {
        return -1;
    }
    if (offset >= m_bytes.size()) {
        return 0;
    }
    // With 10 bytes held, offset 8 and count 4 copy 2.
    const qint64 n = std::min<qint64>(count, m_bytes.size() - offset);
    std::memcpy(dest, m_bytes.constData() + offset, size_t(n));
    return n;
}
