/*
 * Finds the first INFO list among the chunks of a RIFF WAVE file and turns its items into tags.
 * readRiffInfoTags walks the chunks, readInfoList walks the items, infoKey picks the tag key and
 * decodeRiffText settles the encoding of each value. Both walks stop at the first size that runs
 * past the bytes at hand, keeping the tags read so far.
 */
#include "tagreader/ContainerTagReaders.h"
#include "tagreader/TagText.h"
#include "tagreader/TextDecoding.h"

#include <QHash>

namespace {

QString infoKey(const QString &id)
{
    static const QHash<QString, QString> keys = {
        { QStringLiteral("INAM"), QStringLiteral("title") },
        { QStringLiteral("IART"), QStringLiteral("artist") },
        { QStringLiteral("IPRD"), QStringLiteral("album") },
        { QStringLiteral("IGNR"), QStringLiteral("genre") },
        { QStringLiteral("ICMT"), QStringLiteral("comment") },
        { QStringLiteral("ICRD"), QStringLiteral("creationDate") },
        { QStringLiteral("ISFT"), QStringLiteral("software") },
        { QStringLiteral("AART"), QStringLiteral("albumArtist") },
        { QStringLiteral("ITRK"), QStringLiteral("trackNumber") },
        // IPRT ("part") is where writers keep the track number.
        { QStringLiteral("IPRT"), QStringLiteral("trackNumber") },
        { QStringLiteral("ICOP"), QStringLiteral("copyright") },
        { QStringLiteral("IENG"), QStringLiteral("engineer") },
        { QStringLiteral("ISBJ"), QStringLiteral("subject") },
        { QStringLiteral("IGND"), QStringLiteral("genreDescription") },
        { QStringLiteral("IARL"), QStringLiteral("archivalLocation") },
    };
    // An id that is not in the table becomes its own key, so the item is still kept.
    return keys.value(id, id);
}

void readInfoList(ByteView list, TagMap &tags)
{
    qint64 offset = 4;
    while (list.has(offset, 8)) {
        const QString id = list.latin1(offset, 4);
        const qint64 size = list.u32le(offset + 4);
        if (!list.has(offset + 8, size)) {
            break;
        }
        const QString value = decodeRiffText(list.sub(offset + 8, size));
        const QString key = infoKey(id);
        if (id == u"ITRK" || id == u"IPRT") {
            // Both ids give the track number; one without digits keeps the other's number.
            const auto number = parseDigits(value.section(u'/', 0, 0));
            // After ITRK "3/12" has stored 3, an IPRT "A" changes nothing; coming first, it would
            // leave the key without a value until a number arrives.
            if (number || !tags.contains(key)) {
                tags.insert(key, number ? QVariant(*number) : QVariant());
            }
        } else {
            tags.insert(key, value);
        }
        // An odd size is followed by one pad byte: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        offset += 8 + size + (size % 2);
    }
}

} // namespace

QString decodeRiffText(ByteView bytes)
{
    QString text;
    // Latin-1 is left for an odd number of bytes that are not UTF-8, since the UTF-16 decoding
    // refuses only odd lengths.
    if (auto utf8 = decodeUtf8Strict(bytes)) {
        text = *utf8;
    } else if (auto utf16 = decodeUtf16Le(bytes)) {
        text = *utf16;
    } else {
        text = decodeLatin1(bytes);
    }
    // ASCII text in UTF-16LE also passes as UTF-8, with a NUL after each letter; 41 00 42 00
    // becomes AB once the NULs are gone.
    return text.trimmed().remove(QChar(0));
}

std::optional<TagMap> readRiffInfoTags(MediaTagReader &, const QByteArray &bytes)
{
    const ByteView view(bytes);
    if (!view.matches(0, "RIFF") || !view.matches(8, "WAVE")) {
        return std::nullopt;
    }
    TagMap tags;
    qint64 offset = 12;
    while (view.has(offset, 8)) {
        const qint64 size = view.u32le(offset + 4);
        if (!view.has(offset + 8, size)) {
            break;
        }
        if (view.matches(offset, "LIST") && size >= 4 && view.matches(offset + 8, "INFO")) {
            readInfoList(view.sub(offset + 8, size), tags);
            break;
        }
        offset += 8 + size + (size % 2);
    }
    return nonEmpty(tags);
}
