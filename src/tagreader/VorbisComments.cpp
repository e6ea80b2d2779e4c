/*
 * Reads a Vorbis comment block with little-endian lengths: vendor string, count, then NAME=value
 * entries put into tags. Each length is checked against the body first, and one that does not fit
 * ends the read with the earlier tags kept.
 */
#include "tagreader/ContainerTagReaders.h"
#include "tagreader/TextDecoding.h"

void readVorbisComments(ByteView body, qint64 offset, TagMap &tags)
{
    if (!body.has(offset, 4)) {
        return;
    }
    const qint64 vendorLength = body.u32le(offset);
    offset += 4;
    if (!body.has(offset, vendorLength)) {
        return;
    }
    offset += vendorLength;
    if (!body.has(offset, 4)) {
        return;
    }
    const qint64 count = body.u32le(offset);
    offset += 4;
    for (qint64 i = 0; i < count; ++i) {
        if (!body.has(offset, 4)) {
            return;
        }
        const qint64 length = body.u32le(offset);
        offset += 4;
        if (!body.has(offset, length)) {
            return;
        }
        const QString comment = decodeUtf8Lenient(body.sub(offset, length));
        offset += length;
        // The first equals sign splits the entry, so "TITLE=a=b" gives title the value a=b; an
        // entry without one is skipped.
        const qsizetype equals = comment.indexOf(u'=');
        if (equals >= 0) {
            const QString key = comment.left(equals).toLower();
            // insert replaces, so the last of several entries with one name wins.
            tags.insert(key, comment.mid(equals + 1));
            // Field names ignore case; the album artist is read under its shared key.
            if (key == u"albumartist") {
                tags.insert(QStringLiteral("albumArtist"), comment.mid(equals + 1));
            }
        }
    }
}
