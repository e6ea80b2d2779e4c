/*
 * Walks the metadata blocks behind the FLAC signature and gathers the Vorbis comments as tags,
 * stopping after the block flagged last or at one that runs past the data.
 */
#include "tagreader/ContainerTagReaders.h"

std::optional<TagMap> readFlacTags(MediaTagReader &, const QByteArray &bytes)
{
    const ByteView view(bytes);
    if (!view.matches(0, "fLaC")) {
        return std::nullopt;
    }
    TagMap tags;
    qint64 offset = 4;
    bool last = false;
    while (!last && view.has(offset, 4)) {
        // A byte of 0x84 means the last block, of type 4.
        const uint8_t flags = view.u8(offset);
        last = (flags & 0x80) != 0;
        const int type = flags & 0x7f;
        const qint64 length = view.u24be(offset + 1);
        if (!view.has(offset + 4, length)) {
            break;
        }
        if (type == 4) {
            readVorbisComments(view.sub(offset + 4, length), 0, tags);
        }
        offset += 4 + length;
    }
    return nonEmpty(tags);
}
