#pragma once

#include <QByteArray>

#include "tagreader/file/RandomAccessSource.h"

// Sequential reading over a random-access source through one buffer, so that byte-wise
// scans cost one source read per buffer, not one per byte. Every length is checked against
// the bytes left in the source before anything is allocated or read: a length the source
// cannot satisfy is a TagReadError, never a short result that a caller could loop on.
class BufferedReader
{
public:
    explicit BufferedReader(RandomAccessSource &source, qint64 bufferSize = 64 * 1024);

    qint64 position() const { return m_position; }
    qint64 length() const { return m_length; }
    qint64 remaining() const { return m_length - m_position; }
    bool atEnd() const { return m_position >= m_length; }

    // Exactly count bytes; TagReadError when fewer remain or the source fails.
    QByteArray read(qint64 count);
    // Up to count bytes: fewer, or none, at the end.
    QByteArray readUpTo(qint64 count);
    // The next byte, or -1 at the end.
    int readByte();
    // Moves count bytes on without reading them; TagReadError past the end.
    void skip(qint64 count);
    // Moves to an absolute position, back or on; TagReadError outside 0 to length.
    void seek(qint64 position);

private:
    void fill();
    void copyOut(char *dest, qint64 count);

    RandomAccessSource &m_source;
    qint64 m_length;
    qint64 m_position = 0;
    qint64 m_bufferSize;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0; // source offset of m_buffer[0]
};
