/*
 * Walks an Ogg stream page by page from its first byte and hands the first page body that opens
 * with a Vorbis comment header to readVorbisComments. A page that is cut short ends the walk.
 */
#include "tagreader/ContainerTagReaders.h"

std::optional<TagMap> readOggTags(MediaTagReader &, const QByteArray &bytes)
{
    const ByteView view(bytes);
    if (!view.matches(0, "OggS")) {
        return std::nullopt;
    }
    TagMap tags;
    qint64 offset = 0;
    while (view.has(offset, 27)) {
        if (!view.matches(offset, "OggS")) {
            break;
        }
        const int segments = view.u8(offset + 26);
        const qint64 tableStart = offset + 27;
        if (!view.has(tableStart, segments)) {
            break;
        }
        // The body is as long as its segment-table bytes added up: 255, 255 and 10 give 520.
        qint64 bodyLength = 0;
        for (int i = 0; i < segments; ++i) {
            bodyLength += view.u8(tableStart + i);
        }
        const qint64 bodyStart = tableStart + segments;
        if (!view.has(bodyStart, bodyLength)) {
            break;
        }
        const ByteView body = view.sub(bodyStart, bodyLength);
        // Type byte 3 and the six letters fill bytes 0 to 6, so the comments start at 7.
        if (body.size() >= 8 && body.u8(0) == 3 && body.matches(1, "vorbis")) {
            // The first comment header decides; comments continued on a later page are not
            // joined.
            readVorbisComments(body, 7, tags);
            break;
        }
        offset = bodyStart + bodyLength;
    }
    return nonEmpty(tags);
}
