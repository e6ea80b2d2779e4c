#pragma once

// Test-only builder of exact byte layouts: integers in both byte orders, synchsafe numbers,
// and the small structures of the tag formats (MP4 boxes, ID3 frames and tags, MPEG frame
// headers, FLAC blocks, Ogg pages, Vorbis comment lists, RIFF and AIFF chunks).

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <initializer_list>

class ByteBuilder
{
public:
    ByteBuilder &u8(unsigned v) { return raw(char(v & 0xff)); }
    ByteBuilder &u16be(unsigned v) { return u8(v >> 8).u8(v); }
    ByteBuilder &u16le(unsigned v) { return u8(v).u8(v >> 8); }
    ByteBuilder &u24be(uint32_t v) { return u8(v >> 16).u16be(v); }
    ByteBuilder &u32be(uint32_t v) { return u16be(v >> 16).u16be(v); }
    ByteBuilder &u32le(uint32_t v) { return u16le(v).u16le(v >> 16); }
    ByteBuilder &u64be(uint64_t v) { return u32be(uint32_t(v >> 32)).u32be(uint32_t(v)); }
    ByteBuilder &synchsafe(uint32_t v)
    {
        return u8((v >> 21) & 0x7f).u8((v >> 14) & 0x7f).u8((v >> 7) & 0x7f).u8(v & 0x7f);
    }
    ByteBuilder &text(const char *s)
    {
        m_bytes.append(s);
        return *this;
    }
    ByteBuilder &bytes(const QByteArray &b)
    {
        m_bytes.append(b);
        return *this;
    }
    ByteBuilder &bytes(std::initializer_list<int> list)
    {
        for (int v : list) {
            u8(unsigned(v));
        }
        return *this;
    }
    ByteBuilder &zeros(int count)
    {
        m_bytes.append(QByteArray(count, '\0'));
        return *this;
    }
    ByteBuilder &utf16le(const QString &s)
    {
        for (QChar c : s) {
            u16le(c.unicode());
        }
        return *this;
    }
    ByteBuilder &utf16be(const QString &s)
    {
        for (QChar c : s) {
            u16be(c.unicode());
        }
        return *this;
    }
    qsizetype size() const { return m_bytes.size(); }
    QByteArray build() const { return m_bytes; }
    operator QByteArray() const { return m_bytes; }

private:
    ByteBuilder &raw(char c)
    {
        m_bytes.append(c);
        return *this;
    }
    QByteArray m_bytes;
};

// MP4 box with an 8-byte header. A type of 4 bytes; "\xA9nam" spells the copyright sign.
inline QByteArray mp4Box(const QByteArray &type, const QByteArray &payload)
{
    return ByteBuilder().u32be(uint32_t(8 + payload.size())).bytes(type).bytes(payload);
}
// MP4 box with the 16-byte header (32-bit size 1, then the 64-bit size).
inline QByteArray mp4Box64(const QByteArray &type, const QByteArray &payload)
{
    return ByteBuilder().u32be(1).bytes(type).u64be(uint64_t(16 + payload.size())).bytes(payload);
}
// MP4 full box: version and 24-bit flags before the payload.
inline QByteArray mp4FullBox(
    const QByteArray &type, int version, uint32_t flags, const QByteArray &payload)
{
    return mp4Box(type, ByteBuilder().u8(unsigned(version)).u24be(flags).bytes(payload));
}
inline QByteArray concat(std::initializer_list<QByteArray> parts)
{
    QByteArray all;
    for (const QByteArray &part : parts) {
        all += part;
    }
    return all;
}
// An ilst item with one data child of the given type indicator.
inline QByteArray mp4Item(const QByteArray &id, const QByteArray &value, uint32_t type = 1)
{
    return mp4Box(id, mp4Box("data", ByteBuilder().u32be(type).u32be(0).bytes(value)));
}

// ID3v2 frame: 10-byte header (synchsafe size for version 4) and its data.
inline QByteArray id3Frame(const QByteArray &id, const QByteArray &data, int version = 3)
{
    ByteBuilder b;
    b.bytes(id);
    if (version == 4) {
        b.synchsafe(uint32_t(data.size()));
    } else {
        b.u32be(uint32_t(data.size()));
    }
    return b.u16be(0).bytes(data);
}
// ID3v2 text frame with an encoding byte.
inline QByteArray id3TextFrame(
    const QByteArray &id, const QByteArray &text, int encoding = 0, int version = 3)
{
    return id3Frame(id, ByteBuilder().u8(unsigned(encoding)).bytes(text), version);
}
// ID3v2 tag: header with synchsafe size, then the frames and padding zero bytes.
inline QByteArray id3Tag(int version, const QByteArray &frames, int padding = 0)
{
    return ByteBuilder()
        .text("ID3")
        .u8(unsigned(version))
        .u8(0)
        .u8(0)
        .synchsafe(uint32_t(frames.size() + padding))
        .bytes(frames)
        .zeros(padding);
}
// ID3v1 block: 128 bytes, fields zero-padded.
inline QByteArray id3v1Block(const QByteArray &title, const QByteArray &artist,
    const QByteArray &album, const QByteArray &year, const QByteArray &comment, int genre)
{
    auto field = [](const QByteArray &v, int n) {
        return v.left(n) + QByteArray(n - qMin(n, int(v.size())), '\0');
    };
    return "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4)
        + field(comment, 30) + QByteArray(1, char(genre));
}
// MPEG audio frame header: version bits (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5), layer bits
// (1 = Layer III), bit-rate and sample-rate indexes.
inline QByteArray mpegHeader(int version, int layer, int bitRateIndex, int sampleRateIndex)
{
    return ByteBuilder()
        .u8(0xFF)
        .u8(unsigned(0xE0 | (version << 3) | (layer << 1) | 1))
        .u8(unsigned((bitRateIndex << 4) | (sampleRateIndex << 2)))
        .u8(0);
}

// The first frame of an encoded stream, length bytes long, holding the frame count the way
// encoders record it: tag "Xing" or "Info" behind the side information (whose length
// depends on the version and the channel mode), or "VBRI" at byte 36.
inline QByteArray mpegCountingFrame(QByteArray header, const char *tag, uint32_t frames, int length)
{
    const bool mpeg1 = ((uint8_t(header[1]) >> 3) & 3) == 3;
    const bool mono = (uint8_t(header[3]) >> 6) == 3;
    const bool vbri = QByteArray(tag) == "VBRI";
    const int at = vbri ? 36 : 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    ByteBuilder b;
    b.bytes(header).zeros(at - 4).text(tag);
    if (vbri) {
        b.zeros(10).u32be(frames);
    } else {
        b.u32be(1).u32be(frames);
    }
    return b.bytes(QByteArray(length - int(b.size()), '\0'));
}

// FLAC metadata block: last flag, 7-bit type, 24-bit body length.
inline QByteArray flacBlock(int type, bool last, const QByteArray &body)
{
    return ByteBuilder()
        .u8(unsigned((last ? 0x80 : 0) | type))
        .u24be(uint32_t(body.size()))
        .bytes(body);
}
// Vorbis comment list (from the vendor length on): vendor, count, then each comment.
inline QByteArray vorbisComments(const QByteArray &vendor, const QList<QByteArray> &comments)
{
    ByteBuilder b;
    b.u32le(uint32_t(vendor.size())).bytes(vendor).u32le(uint32_t(comments.size()));
    for (const QByteArray &c : comments) {
        b.u32le(uint32_t(c.size())).bytes(c);
    }
    return b;
}
// Ogg Vorbis comment header packet (type 3, "vorbis", comment list).
inline QByteArray vorbisCommentPacket(const QByteArray &vendor, const QList<QByteArray> &comments)
{
    return ByteBuilder().u8(3).text("vorbis").bytes(vorbisComments(vendor, comments));
}
// One Ogg page whose body is the given bytes (segment table of 255s and a remainder).
inline QByteArray oggPage(const QByteArray &body)
{
    ByteBuilder segments;
    qsizetype left = body.size();
    int count = 0;
    while (left >= 255) {
        segments.u8(255);
        left -= 255;
        ++count;
    }
    segments.u8(unsigned(left));
    ++count;
    return ByteBuilder().text("OggS").zeros(22).u8(unsigned(count)).bytes(segments).bytes(body);
}
// RIFF chunk (little-endian size) and AIFF chunk (big-endian size), each with its pad byte.
inline QByteArray riffChunk(const QByteArray &id, const QByteArray &body)
{
    return ByteBuilder().bytes(id).u32le(uint32_t(body.size())).bytes(body).zeros(body.size() % 2);
}
inline QByteArray aiffChunk(const QByteArray &id, const QByteArray &body)
{
    return ByteBuilder().bytes(id).u32be(uint32_t(body.size())).bytes(body).zeros(body.size() % 2);
}
inline QByteArray riffWave(const QByteArray &chunks)
{
    return ByteBuilder().text("RIFF").u32le(uint32_t(4 + chunks.size())).text("WAVE").bytes(chunks);
}
inline QByteArray aiffForm(const QByteArray &chunks)
{
    return ByteBuilder().text("FORM").u32be(uint32_t(4 + chunks.size())).text("AIFF").bytes(chunks);
}
