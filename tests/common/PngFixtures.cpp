/*
 * Assembles PNG files in memory from a signature, a header chunk, one compressed data chunk and an
 * end chunk. The two public builders share these helpers and differ in pixel format and in how
 * many rows they really supply.
 */
#include "PngFixtures.h"

#include <zlib.h>

namespace {

// PNG stores integers with the most significant byte first: 30000 (0x7530) becomes 00 00 75 30.
void appendBigEndian(QByteArray &bytes, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.append(char((value >> shift) & 0xFF));
    }
}

// The length field counts the data alone, while the checksum covers the four type bytes and the
// data, hence the separate body.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray body(type, 4);
    body += data;
    QByteArray bytes;
    appendBigEndian(bytes, quint32(data.size()));
    bytes += body;
    appendBigEndian(bytes,
        quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
    return bytes;
}

QByteArray header(int width, int height, char bitDepth, char colourType)
{
    QByteArray ihdr;
    appendBigEndian(ihdr, quint32(width));
    appendBigEndian(ihdr, quint32(height));
    ihdr += bitDepth;
    ihdr += colourType;
    ihdr += QByteArray(3, '\0'); // compression, filter, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr);
}

} // namespace

namespace {

// The deflated rows of a black picture; rows of rowBytes each, height of them.
QByteArray deflatedBlackRows(qsizetype rowBytes, int height)
{
    // Row by row through deflate: the rows together may be too large to hold.
    const QByteArray row(rowBytes, '\0'); // the filter byte "none", then black
    z_stream stream {};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray deflated;
    char out[65536];
    // One turn more than there are rows: the extra one supplies no input and finishes the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        // A completely filled output buffer may mean that more is pending, so deflate is called
        // again until it leaves room.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            deflated.append(out, int(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return deflated;
}

} // namespace

QByteArray blackOneBitPng(int width, int height)
{
    // Eight pixels share a byte, rounded up: a width of 9 needs 2 bytes, 3 with the filter byte.
    return header(width, height, 1, 0)
        + chunk("IDAT", deflatedBlackRows(1 + (width + 7) / 8, height))
        + chunk("IEND", QByteArray());
}

QByteArray pngWithOneRow(int width, int height)
{
    // The width is widened before the multiplication, so three bytes a pixel cannot overflow an
    // int.
    return header(width, height, 8, 2)
        + chunk("IDAT", deflatedBlackRows(1 + 3 * qsizetype(width), 1))
        + chunk("IEND", QByteArray());
}
