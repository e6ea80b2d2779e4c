/*
 * Turns a byte offset into a checked box header and supplies the big-endian reads behind it.
 * readBoxHeader moves the reader's shared position to the start it is given and takes payload from
 * where the position ends up: start + 8 for a plain header, start + 16 after a 64-bit size. The
 * box readers work from that payload, and nextBoxStart turns the position they leave into the next
 * start.
 */
#include "tagreader/Mp4Box.h"

uint16_t readUint16Be(MediaTagReader &reader)
{
    const uint16_t value = reader.view.u16be(reader.position);
    reader.position += 2;
    return value;
}

uint32_t readUint32Be(MediaTagReader &reader)
{
    const uint32_t value = reader.view.u32be(reader.position);
    reader.position += 4;
    return value;
}

qint64 readUint64Be(MediaTagReader &reader)
{
    const qint64 value = qint64(reader.view.u64be(reader.position));
    reader.position += 8;
    return value;
}

QString readFourCharCode(MediaTagReader &reader)
{
    if (!reader.view.has(reader.position, 4)) {
        return QString();
    }
    const QString code = reader.view.latin1(reader.position, 4);
    reader.position += 4;
    return code;
}

bool hasBytes(const MediaTagReader &reader, qint64 count)
{
    return reader.view.has(reader.position, count);
}

Mp4Box readBoxHeader(MediaTagReader &reader, qint64 start, qint64 sizeZeroRunsTo)
{
    Mp4Box box;
    box.start = start;
    reader.position = start;
    bool typeRead = false;
    if (hasBytes(reader, 4)) {
        box.size = readUint32Be(reader);
    }
    if (box.size == 1) {
        box.type = readFourCharCode(reader);
        typeRead = true;
        box.size = hasBytes(reader, 8) ? readUint64Be(reader) : 0;
    } else if (box.size == 0 && sizeZeroRunsTo > start && reader.position == start + 4) {
        box.size = sizeZeroRunsTo - start;
    }
    const qint64 length = reader.view.size();
    // Comparing with length - start cannot overflow as start + size could; a negative 64-bit size
    // fails the first test.
    box.valid = box.size >= 8 && start >= 0 && start < length && box.size <= length - start;
    if (!box.valid) {
        return box;
    }
    if (!typeRead) {
        box.type = readFourCharCode(reader);
    }
    box.payload = reader.position;
    return box;
}

qint64 nextBoxStart(const MediaTagReader &reader, const Mp4Box &box)
{
    // A position inside the box still gives its end; only a reader that ran past the end moves the
    // walk further.
    return reader.position > box.start ? qMax(reader.position, box.end()) : box.end();
}

QString printableBoxType(const QString &type)
{
    QString text;
    for (QChar c : type) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'\\') {
            text.append(c);
        } else {
            // The backslash is escaped too, so the output is unambiguous: 0xA9 gives \xa9 and a
            // backslash gives \x5c.
            text += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    return text;
}
