/*
 * Serves single bytes and byte ranges from a random-access source through one buffer window.
 * Requests are checked against the length taken once in the constructor; copyOut and readByte then
 * take bytes from the window and call fill when the position lies outside it. Moving by skip or
 * seek changes only the position, so a jump that lands inside the window costs no source read.
 */
#include "tagreader/file/BufferedReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tagreader/ByteView.h"

// A negative source length counts as 0, so such a source is at its end from the start. A buffer
// size below 1 is raised to 1, because fill could otherwise load nothing for readByte to index.
BufferedReader::BufferedReader(RandomAccessSource &source, qint64 bufferSize)
    : m_source(source)
    , m_length(std::max<qint64>(source.length(), 0))
    , m_bufferSize(std::max<qint64>(bufferSize, 1))
{
}

QByteArray BufferedReader::read(qint64 count)
{
    if (count < 0 || count > remaining()) {
        throw TagReadError("short read: " + std::to_string(count) + " bytes wanted at offset "
            + std::to_string(m_position) + ", " + std::to_string(remaining()) + " left");
    }
    // Left uninitialized because copyOut either writes all count bytes or throws.
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    copyOut(bytes.data(), count);
    return bytes;
}

QByteArray BufferedReader::readUpTo(qint64 count)
{
    return read(std::clamp<qint64>(count, 0, remaining()));
}

int BufferedReader::readByte()
{
    if (atEnd()) {
        return -1;
    }
    // Negative after a seek to before the window, at least the buffer size after a jump past it.
    // The empty buffer at the start also leads to fill, as 0 >= 0.
    const qint64 inBuffer = m_position - m_bufferStart;
    if (inBuffer < 0 || inBuffer >= m_buffer.size()) {
        fill();
    }
    // Without the cast a byte of 0xFF could come back as -1 and look like the end.
    return uint8_t(m_buffer[qsizetype(m_position++ - m_bufferStart)]);
}

void BufferedReader::skip(qint64 count)
{
    // Comparing with remaining() instead of adding to m_position first keeps a huge count from
    // overflowing.
    if (count < 0 || count > remaining()) {
        throw TagReadError("seek past the end: " + std::to_string(count) + " bytes at offset "
            + std::to_string(m_position) + ", " + std::to_string(remaining()) + " left");
    }
    m_position += count;
}

void BufferedReader::seek(qint64 position)
{
    if (position < 0 || position > m_length) {
        throw TagReadError("seek outside the file: offset " + std::to_string(position) + " of "
            + std::to_string(m_length));
    }
    m_position = position;
}

// Loads the buffer from the current position; the caller has made sure a byte is left.
void BufferedReader::fill()
{
    const qint64 want = std::min(m_bufferSize, remaining());
    m_buffer.resize(qsizetype(want));
    const qint64 got = m_source.readAt(m_position, m_buffer.data(), want);
    if (got != want) {
        // The resize has already changed the buffer while m_bufferStart still names the old
        // window, so its bytes must not be served again.
        m_buffer.clear();
        throw TagReadError("read error at offset " + std::to_string(m_position));
    }
    m_bufferStart = m_position;
}

void BufferedReader::copyOut(char *dest, qint64 count)
{
    // With a buffer size of 8, 3 bytes left in the window and a count of 20, 3 bytes are copied
    // and the other 17 are read directly. With a count of 5, the last 2 go through fill and a
    // further pass.
    while (count > 0) {
        const qint64 inBuffer = m_position - m_bufferStart;
        if (inBuffer >= 0 && inBuffer < m_buffer.size()) {
            const qint64 n = std::min<qint64>(count, m_buffer.size() - inBuffer);
            std::memcpy(dest, m_buffer.constData() + inBuffer, size_t(n));
            dest += n;
            count -= n;
            m_position += n;
        } else if (count >= m_bufferSize) {
            // A large body goes straight from the source, not through the buffer.
            if (m_source.readAt(m_position, dest, count) != count) {
                throw TagReadError("read error at offset " + std::to_string(m_position));
            }
            m_position += count;
            return;
        } else {
            fill();
        }
    }
}
