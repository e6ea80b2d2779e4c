#include "library/NativeTagStream.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include <taglib/tfilestream.h>

#include "library/TagReadBudget.h"

namespace {

// The library's stream limits a read that asks for more than the file holds only above
// its own buffer size; this one does the same.
struct LibraryStream : TagLib::FileStream
{
    using TagLib::FileStream::bufferSize;
};

} // namespace

NativeTagStream::NativeTagStream(const QString &path)
    : m_path(path)
    , m_name(QFile::encodeName(path))
{
    const int fd = ::open(m_name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return; // the library's stream could not open it either
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        m_fd = fd;
        return;
    }
    ::close(fd);
    m_other = std::make_unique<TagLib::FileStream>(m_name.constData(), true);
}

NativeTagStream::~NativeTagStream()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

qint64 NativeTagStream::fileSize()
{
    struct stat info
    {
    };
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) {
        return qint64(info.st_size);
    }
    return QFileInfo(m_path).size();
}

TagLib::FileName NativeTagStream::name() const { return m_name.constData(); }

TagLib::ByteVector NativeTagStream::readAt(long offset, unsigned long count)
{
    TagLib::ByteVector bytes(static_cast<unsigned int>(count));
    unsigned long got = 0;
    while (got < count) {
        const ssize_t n = ::pread(m_fd, bytes.data() + got, count - got, off_t(offset + long(got)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<unsigned long>(n);
    }
    bytes.resize(static_cast<unsigned int>(got));
    return bytes;
}

TagLib::ByteVector NativeTagStream::readBlock(unsigned long length)
{
    if (!tagReadAllowed(qint64(length))) {
        return TagLib::ByteVector();
    }
    if (m_other) {
        return m_other->readBlock(length);
    }
    if (m_fd < 0 || length == 0) {
        return TagLib::ByteVector();
    }
    if (length > LibraryStream::bufferSize()) {
        length = std::min(length, static_cast<unsigned long>(this->length()));
    }
    const long bufferEnd = m_bufferStart + long(m_buffer.size());
    if (m_position >= m_bufferStart && m_position + long(length) <= bufferEnd) {
        const TagLib::ByteVector bytes
            = m_buffer.mid(static_cast<unsigned int>(m_position - m_bufferStart),
                static_cast<unsigned int>(length));
        m_position += long(length);
        return bytes;
    }
    if (long(length) >= blockSize) {
        const TagLib::ByteVector bytes = readAt(m_position, length);
        m_position += long(bytes.size());
        return bytes;
    }
    // A block from a multiple of the block size, two when the read crosses into the next.
    const long start = m_position - m_position % blockSize;
    const long count = m_position + long(length) > start + blockSize ? 2 * blockSize : blockSize;
    m_buffer = readAt(start, static_cast<unsigned long>(count));
    m_bufferStart = start;
    const long offset = m_position - start;
    const long available = std::max(0L, long(m_buffer.size()) - offset);
    const TagLib::ByteVector bytes = m_buffer.mid(static_cast<unsigned int>(offset),
        static_cast<unsigned int>(std::min(long(length), available)));
    m_position += long(bytes.size());
    return bytes;
}

void NativeTagStream::writeBlock(const TagLib::ByteVector &data)
{
    if (m_other) {
        m_other->writeBlock(data);
    }
}

void NativeTagStream::insert(
    const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    if (m_other) {
        m_other->insert(data, start, replace);
    }
}

void NativeTagStream::removeBlock(unsigned long start, unsigned long length)
{
    if (m_other) {
        m_other->removeBlock(start, length);
    }
}

bool NativeTagStream::readOnly() const { return m_other ? m_other->readOnly() : true; }

bool NativeTagStream::isOpen() const { return m_other ? m_other->isOpen() : m_fd >= 0; }

void NativeTagStream::seek(long offset, Position p)
{
    if (m_other) {
        m_other->seek(offset, p);
        return;
    }
    if (m_fd < 0) {
        return;
    }
    long base = 0;
    switch (p) {
    case Beginning:
        break;
    case Current:
        base = m_position;
        break;
    case End:
        base = length();
        if (base < 0) {
            return;
        }
        break;
    default:
        return;
    }
    // As with a seek of the C library, a place before the start leaves the position.
    if (base + offset >= 0) {
        m_position = base + offset;
    }
}

void NativeTagStream::clear()
{
    if (m_other) {
        m_other->clear();
    }
}

long NativeTagStream::tell() const { return m_other ? m_other->tell() : m_position; }

long NativeTagStream::length()
{
    if (m_other) {
        return m_other->length();
    }
    if (m_fd < 0) {
        return 0;
    }
    struct stat info
    {
    };
    return ::fstat(m_fd, &info) == 0 ? long(info.st_size) : -1;
}

void NativeTagStream::truncate(long length)
{
    if (m_other) {
        m_other->truncate(length);
    }
}
