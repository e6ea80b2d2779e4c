#include "tagreader/ContainerTagReaders.h"
#include "tagreader/TextDecoding.h"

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
                            : id == u"AUTH" ? QStringLiteral("artist")
                            : id == u"ANNO" ? QStringLiteral("comment")
                                            : QString();
        if (!key.isEmpty()) {
            tags.insert(key, decodeLatin1(view.sub(offset + 8, size)).trimmed());
        }
        offset += 8 + size + (size % 2);
    }
    return nonEmpty(tags);
}
