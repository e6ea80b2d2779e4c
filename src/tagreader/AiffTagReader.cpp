#include "tagreader/ContainerTagReaders.h"
#include "tagreader/TextDecoding.h"

namespace {

// A text chunk: writers count the pad byte of an odd text in the chunk size or end the
// text with a NUL, neither of which belongs to it. UTF-8 where the bytes are valid UTF-8
// (as current writers store it), Latin-1 otherwise.
QString aiffText(ByteView body)
{
    qint64 size = body.size();
    while (size > 0 && body.u8(size - 1) == 0) {
        --size;
    }
    const ByteView text = body.sub(0, size);
    return decodeUtf8Strict(text).value_or(decodeLatin1(text)).trimmed();
}

} // namespace

std::optional<TagMap> readAiffTags(MediaTagReader &, const QByteArray &bytes)
{
    const ByteView view(bytes);
    if (!view.matches(0, "FORM") || !view.matches(8, "AIFF")) {
        return std::nullopt;
    }
    TagMap tags;
    qint64 offset = 12;
    while (view.has(offset, 8)) {
        const QString id = view.latin1(offset, 4);
        const qint64 size = view.u32be(offset + 4);
        if (!view.has(offset + 8, size)) {
            break;
        }
        const QString key = id == u"NAME" ? QStringLiteral("title")
            : id == u"AUTH"               ? QStringLiteral("artist")
            : id == u"ANNO"               ? QStringLiteral("comment")
                                          : QString();
        if (!key.isEmpty()) {
            tags.insert(key, aiffText(view.sub(offset + 8, size)));
        }
        offset += 8 + size + (size % 2);
    }
    return nonEmpty(tags);
}
