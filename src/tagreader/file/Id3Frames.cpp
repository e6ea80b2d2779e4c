/*
 * Turns the bytes of single ID3v2 frames into typed records. parseId3Frame checks the frame's
 * range and picks the class by frame id. Classes with several fields decode them in their
 * constructors by chaining readId3FieldText, where the end of one field gives the start of the
 * next; ID3Text and ID3Url decode at each value() call instead. Field positions count from the
 * start of the frame data, but the stored object and picture offsets count from the start of the
 * tag buffer.
 */
#include "tagreader/file/Id3Frames.h"

#include <algorithm>

#include "tagreader/TextDecoding.h"

namespace {

// Ids that parseId3Frame turns into ID3Text. A text id missing here becomes a plain ID3Tag, which
// findId3TextFrame does not find, so an id newly used by an ID3Metadata getter has to be listed
// too. TXXX stays out because it carries a description before its value.
const char *const id3TextFrameIds[] = {
    "TPE1",
    "TPE2",
    "TPE3",
    "TPE4",
    "TIT1",
    "TIT2",
    "TIT3",
    "TALB",
    "TYER",
    "TRCK",
    "TCON",
    "TENC",
    "TPOS",
    "TCOM",
    "TCOP",
    "TLAN",
    "TLEN",
    "TPUB",
    "TDAT",
    "TRSN",
    "TFLT",
    "TDRC",
    "TMED",
    "TEXT",
    "TBPM",
    "TDLY",
    "TIME",
    "TKEY",
    "TOAL",
    "TOFN",
    "TOLY",
    "TOPE",
    "TORY",
    "TOWN",
    "TRDA",
    "TRSO",
    "TSIZ",
    "TSRC",
    "TSSE",
};

bool isTextFrameId(const QString &id)
{
    return std::any_of(std::begin(id3TextFrameIds), std::end(id3TextFrameIds),
        [&id](const char *known) { return id == QLatin1String(known); });
}

// An absent text prints as null without quotes, which keeps it apart from a text that reads
// "null".
QString quoted(const std::optional<QString> &text)
{
    return text ? u'"' + *text + u'"' : QStringLiteral("null");
}

QString plain(const std::optional<QString> &text) { return text ? *text : QStringLiteral("null"); }

} // namespace

// FF FE marks little-endian UTF-16, FE FF big-endian.
bool hasUtf16ByteOrderMark(ByteView buffer, qint64 position)
{
    return buffer.matches(position, "\xFF\xFE") || buffer.matches(position, "\xFE\xFF");
}

Id3FieldText readId3FieldText(ByteView data, int encodingByte, qint64 start, qint64 limit)
{
    const ByteView field = data.clamped(start, limit);
    // Repeats the clamping of the start so that next counts from the start of data, not of the
    // field.
    const qint64 fieldStart = std::clamp<qint64>(start, 0, data.size());
    const bool utf16 = encodingByte == 1 || encodingByte == 2 || hasUtf16ByteOrderMark(field, 0);
    const TextEncoding terminatorKind = utf16 ? TextEncoding::Utf16 : TextEncoding::Latin1;
    // The terminator must match the character width: "A" in little-endian UTF-16 is 41 00, and a
    // search for a single zero byte would end the text inside its first letter.
    const qint64 end = findTerminator(field, 0, terminatorKind);
    const ByteView bytes = field.sub(0, end < 0 ? field.size() : end);
    Id3FieldText result;
    // With start 4 and a zero byte 5 bytes into a Latin-1 field, next is 4 + 5 + 1 = 10. Without a
    // terminator the field fills its whole window and next is the window's end.
    result.next = fieldStart + (end < 0 ? field.size() : end + terminatorLength(terminatorKind));
    if (utf16) {
        // The encoding passed here is the byte order for text without a mark.
        result.text = decodeUtf16WithBom(
            bytes, encodingByte == 2 ? TextEncoding::Utf16Be : TextEncoding::Utf16Le);
    } else if (auto utf8 = decodeUtf8Strict(bytes)) {
        result.text = std::move(utf8);
    } else {
        result.text = decodeLatin1(bytes);
    }
    return result;
}

std::optional<QString> decodeId3FrameText(
    ByteView buffer, int encodingByte, qint64 start, qint64 count)
{
    // An empty text counts as present, not absent. Returning early also spares a zero-length
    // ID3Text frame, which passes a count of -1, the range check in sub.
    if (count < 1) {
        return QString();
    }
    return readId3FieldText(buffer.sub(start, count), encodingByte, 0, count).text;
}

QString ID3Tag::toString() const
{
    return QStringLiteral("ID3Tag(tagId: %1, data: %2:%3)").arg(tagId).arg(offset).arg(length);
}

std::optional<QString> ID3Text::value() const
{
    // Byte 0 is the encoding byte, so the text takes the remaining length - 1 bytes. It ends at
    // the first terminator; what follows that in the frame is not returned.
    return decodeId3FrameText(frameData(), encodingByte(), 1, length - 1);
}

QString ID3Text::toString() const
{
    return QStringLiteral("ID3Text(tagId: %1, encodingByte: %2, value: %3)")
        .arg(tagId)
        .arg(encodingByte())
        .arg(quoted(value()));
}

ID3Comment::ID3Comment(QByteArray buffer, QString tagId, qint64 offset, qint64 length)
    : ID3Tag(std::move(buffer), std::move(tagId), offset, length)
{
    const ByteView data = frameData();
    encodingByte = length > 0 ? data.u8(0) : 0;
    // Clamping gives a frame of fewer than four bytes a shortened or empty language instead of an
    // error.
    language = decodeLatin1(data.clamped(1, 3));
    // Byte 0 is the encoding and bytes 1 to 3 the language, so the description starts at 4. With
    // encoding 0 and the description "abc", its zero byte is at 7 and the lyrics start at 8.
    const Id3FieldText described = readId3FieldText(data, encodingByte, 4, 64);
    description = described.text;
    // The limit is clamped to the data, so passing length simply means up to the end of the frame.
    lyrics = readId3FieldText(data, encodingByte, described.next, length).text;
}

QString ID3Comment::toString() const
{
    return QStringLiteral("ID3Comment(tagId: %1, encodingByte: %2, language: %3, description: %4, "
                          "lyrics: %5)")
        .arg(tagId)
        .arg(encodingByte)
        .arg(quoted(language), quoted(description), quoted(lyrics));
}

ID3UserText::ID3UserText(QByteArray buffer, QString tagId, qint64 offset, qint64 length)
    : ID3Tag(std::move(buffer), std::move(tagId), offset, length)
{
    const ByteView data = frameData();
    encodingByte = length > 0 ? data.u8(0) : 0;
    const Id3FieldText described
        = readId3FieldText(data, encodingByte, 1, std::min<qint64>(64, length - 1));
    description = described.text;
    value = readId3FieldText(data, encodingByte, described.next, length).text;
}

QString ID3UserText::toString() const
{
    return QStringLiteral("ID3UserText(encodingByte: %1, description: %2, value: %3)")
        .arg(encodingByte)
        .arg(plain(description), plain(value));
}

std::optional<QString> ID3Url::value() const
{
    // These frames have no encoding byte: the text starts at byte 0, and 0 is passed as the
    // encoding.
    return decodeId3FrameText(frameData(), 0, 0, length);
}

QString ID3Url::toString() const
{
    return QStringLiteral("ID3Url(tagId: %1, value: %2)").arg(tagId, plain(value()));
}

ID3Geob::ID3Geob(QByteArray buffer, QString tagId, qint64 offset, qint64 length)
    : ID3Tag(std::move(buffer), std::move(tagId), offset, length)
{
    const ByteView data = frameData();
    encodingByte = length > 0 ? data.u8(0) : 0;
    const qint64 limit = std::min<qint64>(64, length - 1);
    // The MIME type is read with encoding 0 whatever the encoding byte says; the file name and
    // description follow that byte.
    const Id3FieldText mime = readId3FieldText(data, 0, 1, limit);
    const Id3FieldText file = readId3FieldText(data, encodingByte, mime.next, limit);
    const Id3FieldText described = readId3FieldText(data, encodingByte, file.next, limit);
    mimeType = mime.text;
    filename = file.text;
    contentDescription = described.text;
    // The object is all that follows the third field. In a frame of 100 bytes with "text/plain",
    // "a.txt" and an empty description in Latin-1, the fields end at 12, 18 and 19, which leaves
    // 81 bytes of object.
    objectOffset = offset + described.next;
    objectLength = length - described.next;
}

QString ID3Geob::toString() const
{
    return QStringLiteral("ID3Geob(dataLength: %1, encodingByte: %2, mimeType: %3, filename: %4, "
                          "contentDescription: %5, object: %6:%7)")
        .arg(dataLength())
        .arg(encodingByte)
        .arg(quoted(mimeType), quoted(filename), quoted(contentDescription))
        .arg(objectOffset)
        .arg(objectLength);
}

ID3Picture::ID3Picture(QByteArray buffer, QString tagId, qint64 offset, qint64 length)
    : ID3Tag(std::move(buffer), std::move(tagId), offset, length)
{
    const ByteView data = frameData();
    const int encodingByte = length > 0 ? data.u8(0) : 0;
    // The MIME type is Latin-1 whatever the encoding byte says; the description follows it.
    const Id3FieldText mime = readId3FieldText(data, 0, 1, 64);
    // The added 1 skips the picture type byte. With "image/png" the MIME type's zero byte is at
    // 10, the picture type at 11 and the description at 12.
    const Id3FieldText described = readId3FieldText(data, encodingByte, mime.next + 1, 64);
    mimeType = mime.text;
    description = described.text;
    // Keeps pictureLength from going below zero.
    const qint64 start = std::min(described.next, length);
    pictureOffset = offset + start;
    pictureLength = length - start;
}

QString ID3Picture::toString() const
{
    return QStringLiteral("ID3Picture(mimeType: %1, description: %2, pictureOffset: %3, "
                          "pictureLength: %4)")
        .arg(plain(mimeType), plain(description))
        .arg(pictureOffset)
        .arg(pictureLength);
}

// Each record keeps its own QByteArray, but Qt shares the bytes between copies, so many frames of
// one tag cost no extra copies of it.
std::unique_ptr<ID3Tag> parseId3Frame(
    const QByteArray &buffer, const QString &frameId, qint64 dataOffset, qint64 dataSize)
{
    ByteView(buffer).sub(dataOffset, dataSize); // the frame must lie inside the tag
    if (isTextFrameId(frameId)) {
        return std::make_unique<ID3Text>(buffer, frameId, dataOffset, dataSize);
    }
    if (frameId == QLatin1String("COMM") || frameId == QLatin1String("USLT")) {
        return std::make_unique<ID3Comment>(buffer, frameId, dataOffset, dataSize);
    }
    // Has to come before the test for "W", which would otherwise take WXXX and lose its split into
    // description and value.
    if (frameId == QLatin1String("TXXX") || frameId == QLatin1String("WXXX")) {
        return std::make_unique<ID3UserText>(buffer, frameId, dataOffset, dataSize);
    }
    if (frameId.startsWith(u'W')) {
        return std::make_unique<ID3Url>(buffer, frameId, dataOffset, dataSize);
    }
    if (frameId == QLatin1String("GEOB")) {
        return std::make_unique<ID3Geob>(buffer, frameId, dataOffset, dataSize);
    }
    if (frameId == QLatin1String("APIC")) {
        return std::make_unique<ID3Picture>(buffer, frameId, dataOffset, dataSize);
    }
    // Other frames are kept undecoded, so they can still be found by id and show up in
    // ID3Metadata::toString.
    return std::make_unique<ID3Tag>(buffer, frameId, dataOffset, dataSize);
}
