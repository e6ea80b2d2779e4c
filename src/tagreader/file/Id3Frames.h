#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "tagreader/ByteView.h"

// Text of an ID3 frame field. Encodings 1 and 2 (and any field that starts with a byte-order
// mark) are UTF-16 ending at a two-byte terminator; encoding 1 without a mark is
// little-endian, encoding 2 big-endian. Other fields end at a zero byte and are UTF-8 when
// they are valid UTF-8, Latin-1 otherwise.
struct Id3FieldText
{
    std::optional<QString> text; // absent when the UTF-16 bytes cannot be decoded
    qint64 next = 0; // where the following field starts
};
// The field from start within limit bytes of data (both clamped to data).
Id3FieldText readId3FieldText(ByteView data, int encodingByte, qint64 start, qint64 limit);
// The text of count bytes from start; the empty text for count < 1.
std::optional<QString> decodeId3FrameText(
    ByteView buffer, int encodingByte, qint64 start, qint64 count);
bool hasUtf16ByteOrderMark(ByteView buffer, qint64 position);

// A frame: a window on the tag buffer (after the 10-byte tag header).
class ID3Tag
{
public:
    ID3Tag(QByteArray buffer, QString tagId, qint64 offset, qint64 length)
        : buffer(std::move(buffer))
        , tagId(std::move(tagId))
        , offset(offset)
        , length(length)
    {
    }
    virtual ~ID3Tag() = default;
    virtual QString toString() const;

    ByteView frameData() const { return ByteView(buffer).sub(offset, length); }

    const QByteArray buffer;
    const QString tagId;
    const qint64 offset;
    const qint64 length;
};

// A text frame, decoded on every use.
class ID3Text : public ID3Tag
{
public:
    using ID3Tag::ID3Tag;
    int encodingByte() const { return length > 0 ? frameData().u8(0) : 0; }
    std::optional<QString> value() const;
    QString toString() const override;
};

// COMM and USLT.
class ID3Comment : public ID3Tag
{
public:
    ID3Comment(QByteArray buffer, QString tagId, qint64 offset, qint64 length);
    QString toString() const override;

    int encodingByte = 0;
    QString language;
    std::optional<QString> description;
    std::optional<QString> lyrics;
};

// TXXX and WXXX.
class ID3UserText : public ID3Tag
{
public:
    ID3UserText(QByteArray buffer, QString tagId, qint64 offset, qint64 length);
    QString toString() const override;

    int encodingByte = 0;
    std::optional<QString> description;
    std::optional<QString> value;
};

// Every other frame whose id begins with "W": the whole data as a Latin-1 or UTF-8 text.
class ID3Url : public ID3Tag
{
public:
    using ID3Tag::ID3Tag;
    std::optional<QString> value() const;
    QString toString() const override;
};

class ID3Geob : public ID3Tag
{
public:
    ID3Geob(QByteArray buffer, QString tagId, qint64 offset, qint64 length);
    QString toString() const override;

    qint64 dataLength() const { return length; }
    int encodingByte = 0;
    std::optional<QString> mimeType;
    std::optional<QString> filename;
    std::optional<QString> contentDescription;
    qint64 objectOffset = 0;
    qint64 objectLength = 0;
};

class ID3Picture : public ID3Tag
{
public:
    ID3Picture(QByteArray buffer, QString tagId, qint64 offset, qint64 length);
    QString toString() const override;

    ByteView picture() const { return ByteView(buffer).sub(pictureOffset, pictureLength); }

    std::optional<QString> mimeType;
    std::optional<QString> description;
    qint64 pictureOffset = 0;
    qint64 pictureLength = 0;
};

// The record for a frame id; the data must lie inside buffer.
std::unique_ptr<ID3Tag> parseId3Frame(
    const QByteArray &buffer, const QString &frameId, qint64 dataOffset, qint64 dataSize);
