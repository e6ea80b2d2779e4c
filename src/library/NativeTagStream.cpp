/*
 * Gives TagLib a read-only stream over one file, with a block buffer that can answer small reads
 * from memory. A regular file is read with pread while the position is kept in the object, so a
 * seek needs no system call; anything else that opens goes to TagLib's own stream in m_other, to
 * which the methods then forward. readBlock asks the read budget first, then tries the buffer, and
 * otherwise reads through readAt, which also refreshes the known size.
 */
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
    // Reading at an offset with a size known up front needs a regular file. Another kind is closed
    // here and opened again by the library's stream.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        m_fd = fd;
        m_size = long(info.st_size);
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

qint64 NativeTagStream::fileSize() { return m_fd >= 0 ? qint64(m_size) : QFileInfo(m_path).size(); }

TagLib::FileName NativeTagStream::name() const { return m_name.constData(); }

// The room in data is count, and wanted is the part the caller needs: pread is asked for all the
// remaining room, but the loop ends once wanted is reached. An error or the end of the file gives
// what was read so far.
long NativeTagStream::readAt(char *data, long offset, long count, long wanted)
{
    long got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(m_fd, data + got, size_t(count - got), off_t(offset + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += long(n);
    }
    // A regular file gives all it holds up to the count: anything else means its size changed.
    if (got != std::clamp(m_size - offset, 0L, count)) {
        struct stat info
        {
        };
        // With a size of 1000, an offset of 900 and a larger count, 100 bytes are expected. Any
        // other result renews m_size, which length() and seeks from the end then use.
        if (::fstat(m_fd, &info) == 0) {
            m_size = long(info.st_size);
        }
    }
    return got;
}

TagLib::ByteVector NativeTagStream::readBlock(unsigned long length)
{
    // A refused read returns no bytes, as a read at the end of the file does. The length is tested
    // as asked, before it is limited below.
    if (!tagReadAllowed(qint64(length))) {
        return TagLib::ByteVector();
    }
    if (m_other) {
        return m_other->readBlock(length);
    }
    if (m_fd < 0 || length == 0) {
        return TagLib::ByteVector();
    }
    // A damaged tag can announce a huge block; the limit keeps the allocation below within the
    // file size.
    if (length > LibraryStream::bufferSize() && length > static_cast<unsigned long>(m_size)) {
        length = static_cast<unsigned long>(std::max(0L, m_size));
    }
    const long bufferEnd = m_bufferStart + m_bufferSize;
    const long wanted = long(length);
    // The buffer serves a read only when it holds the whole range; a partial overlap is read anew.
    if (m_position >= m_bufferStart && m_position + wanted <= bufferEnd) {
        const TagLib::ByteVector bytes(
            m_buffer + (m_position - m_bufferStart), static_cast<unsigned int>(wanted));
        m_position += wanted;
        return bytes;
    }
    // Large reads go straight into the result and leave the buffer as it was.
    if (wanted >= blockSize) {
        TagLib::ByteVector bytes(static_cast<unsigned int>(length));
        const long got = readAt(bytes.data(), m_position, wanted, wanted);
        bytes.resize(static_cast<unsigned int>(got));
        m_position += got;
        return bytes;
    }
    // A block from a multiple of the block size, two when the read crosses into the next.
    const long start = m_position - m_position % blockSize;
    // Less than one block is wanted here, so two are always enough: 20 bytes that start 10 before
    // a block boundary need both.
    const long count = m_position + wanted > start + blockSize ? 2 * blockSize : blockSize;
    m_bufferStart = start;
    m_bufferSize = readAt(m_buffer, start, count, m_position + wanted - start);
    // With 100 bytes left and 128 wanted this gives 100, and for a position past the end 0.
    const long available = std::max(0L, std::min(wanted, start + m_bufferSize - m_position));
    const TagLib::ByteVector bytes(
        m_buffer + (m_position - start), static_cast<unsigned int>(available));
    m_position += available;
    return bytes;
}

// For a regular file this and the other changing methods do nothing, in keeping with readOnly().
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
        // The offset is added to the size: 1000 bytes and an offset of -128 give position 872. A
        // position past the end is accepted, and the next read there returns nothing.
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
    return m_fd >= 0 ? m_size : 0;
}

void NativeTagStream::truncate(long length)
{
    if (m_other) {
        m_other->truncate(length);
    }
}
