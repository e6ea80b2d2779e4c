#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

// The one error of the tag readers: a read outside the bytes, an offset sum that overflows,
// or a text that cannot be decoded. Readers catch it where a format says a fault is local;
// everything else passes to the caller of the reader, who logs it and treats the file as
// having no tags.
class TagReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Offset arithmetic that cannot wrap: a sum or product outside qint64 is a TagReadError.
inline qint64 checkedAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        throw TagReadError("range error: offset overflow");
    }
    return sum;
}

inline qint64 checkedMul(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        throw TagReadError("range error: value overflow");
    }
    return product;
}

// A read-only, bounds-checked window over bytes that someone else owns (usually a whole file
// content in a QByteArray that outlives the view). Offsets are 64-bit and relative to the
// start of the view; every read that does not lie wholly inside the view throws TagReadError,
// so no length field read from a file can make a reader touch memory outside it.
class ByteView
{
public:
    ByteView() = default;
    ByteView(const char *data, qint64 size)
        : m_data(reinterpret_cast<const uint8_t *>(data))
        , m_size(size < 0 || !data ? 0 : size)
    {
    }
    explicit ByteView(const QByteArray &bytes)
        : ByteView(bytes.constData(), bytes.size())
    {
    }

    qint64 size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const uint8_t *data() const { return m_data; }

    // True when count bytes from offset lie inside the view (negative values never do).
    bool has(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset <= m_size && count <= m_size - offset;
    }
    // Bytes left from offset, 0 when offset is outside the view.
    qint64 remaining(qint64 offset) const
    {
        return offset >= 0 && offset <= m_size ? m_size - offset : 0;
    }

    uint8_t u8(qint64 offset) const { return at(offset, 1)[0]; }
    uint16_t u16be(qint64 offset) const { return uint16_t(be(offset, 2)); }
    uint16_t u16le(qint64 offset) const { return uint16_t(le(offset, 2)); }
    uint32_t u24be(qint64 offset) const { return uint32_t(be(offset, 3)); }
    uint32_t u32be(qint64 offset) const { return uint32_t(be(offset, 4)); }
    uint32_t u32le(qint64 offset) const { return uint32_t(le(offset, 4)); }
    int32_t s32be(qint64 offset) const { return int32_t(u32be(offset)); }
    uint64_t u64be(qint64 offset) const { return be(offset, 8); }
    uint64_t u64le(qint64 offset) const { return le(offset, 8); }
    // A 28-bit synchsafe number: the low 7 bits of each of 4 bytes, most significant first.
    uint32_t synchsafe32(qint64 offset) const
    {
        const uint8_t *p = at(offset, 4);
        return (uint32_t(p[0] & 0x7f) << 21) | (uint32_t(p[1] & 0x7f) << 14)
            | (uint32_t(p[2] & 0x7f) << 7) | uint32_t(p[3] & 0x7f);
    }

    // The count bytes from offset as a view of their own.
    ByteView sub(qint64 offset, qint64 count) const
    {
        const uint8_t *p = at(offset, count);
        return ByteView(reinterpret_cast<const char *>(p), count);
    }
    // Everything from offset to the end.
    ByteView from(qint64 offset) const { return sub(offset, remaining(offset)); }
    // Up to count bytes from offset: what exists of them, possibly nothing.
    ByteView clamped(qint64 offset, qint64 count) const
    {
        if (offset < 0 || offset >= m_size || count <= 0) {
            return {};
        }
        return ByteView(reinterpret_cast<const char *>(m_data + offset),
            count < m_size - offset ? count : m_size - offset);
    }

    // A copy of the viewed bytes (the only place a reader allocates for content).
    QByteArray toByteArray() const
    {
        return QByteArray(reinterpret_cast<const char *>(m_data), qsizetype(m_size));
    }
    // Each byte one character (Latin-1), as four-character codes and signatures are compared.
    QString latin1(qint64 offset, qint64 count) const
    {
        const uint8_t *p = at(offset, count);
        return QString::fromLatin1(reinterpret_cast<const char *>(p), qsizetype(count));
    }
    // True when the bytes at offset spell text exactly; false when they lie outside.
    bool matches(qint64 offset, const char *text) const
    {
        const qint64 length = qint64(std::char_traits<char>::length(text));
        if (!has(offset, length)) {
            return false;
        }
        return std::char_traits<char>::compare(
                   reinterpret_cast<const char *>(m_data + offset), text, size_t(length))
            == 0;
    }
    // Index of the first byte equal to value at or after from, or -1.
    qint64 indexOf(uint8_t value, qint64 from = 0) const
    {
        for (qint64 i = from < 0 ? 0 : from; i < m_size; ++i) {
            if (m_data[i] == value) {
                return i;
            }
        }
        return -1;
    }

private:
    const uint8_t *at(qint64 offset, qint64 count) const
    {
        if (!has(offset, count)) {
            throw TagReadError("range error: " + std::to_string(count) + " bytes at offset "
                + std::to_string(offset) + " of " + std::to_string(m_size));
        }
        return m_data + offset;
    }
    uint64_t be(qint64 offset, int count) const
    {
        const uint8_t *p = at(offset, count);
        uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 8) | p[i];
        }
        return value;
    }
    uint64_t le(qint64 offset, int count) const
    {
        const uint8_t *p = at(offset, count);
        uint64_t value = 0;
        for (int i = count - 1; i >= 0; --i) {
            value = (value << 8) | p[i];
        }
        return value;
    }

    const uint8_t *m_data = nullptr;
    qint64 m_size = 0;
};
