// Source 3: libid3tag over the head of the file (ID3v2) and its last 128 bytes (ID3v1).
// Lyrics come from USLT and, marked "[SYNC] ", from the lines of SYLT.

#include <algorithm>
#include <memory>
#include <utility>

#include <QFile>
#include <QHash>

#include <id3tag.h>

#include "library/MetadataSources.h"
#include "tagreader/TagText.h"
#include "tagreader/TextDecoding.h"
#include "tagreader/file/GenreTables.h"

namespace {

constexpr qint64 headLimit = 2 * 1024 * 1024;

struct TagDeleter
{
    void operator()(id3_tag *tag) const { id3_tag_delete(tag); }
};
using TagHandle = std::unique_ptr<id3_tag, TagDeleter>;

QString fromUcs4(const id3_ucs4_t *text)
{
    if (!text) {
        return QString();
    }
    std::unique_ptr<id3_utf8_t, decltype(&free)> utf8(id3_ucs4_utf8duplicate(text), &free);
    return utf8 ? QString::fromUtf8(reinterpret_cast<const char *>(utf8.get())) : QString();
}

// The keys the library reads, by frame id.
const QHash<QByteArray, QString> &frameKeys()
{
    static const QHash<QByteArray, QString> keys = {
        { "TIT2", "title" },
        { "TALB", "album" },
        { "TPE1", "artist" },
        { "COMM", "comment" },
        { "TPE2", "TPE2" },
        { "TCOM", "TCOM" },
        { "TPUB", "TPUB" },
        { "TXXX", "TXXX" },
        { "TDRC", "year" },
        { "TCON", "genre" },
        { "TRCK", "track" },
        { "TPOS", "setinfo" },
        { "TLEN", "TLEN" },
        { "USLT", "USLT" },
        { "SYLT", "SYLT" },
    };
    return keys;
}

// The text of one frame: the joined strings of a text frame, the full string of a comment
// or lyrics frame, the value of a user text frame; genres resolved from "(17)" and "17".
QString frameText(const id3_frame *frame, bool genre)
{
    QStringList texts;
    for (unsigned int i = 0; i < frame->nfields; ++i) {
        const id3_field *field = id3_frame_field(frame, i);
        switch (id3_field_type(field)) {
        case ID3_FIELD_TYPE_STRINGLIST:
            for (unsigned int s = 0; s < id3_field_getnstrings(field); ++s) {
                const id3_ucs4_t *text = id3_field_getstrings(field, s);
                texts.append(genre ? resolveId3Genre(fromUcs4(text)) : fromUcs4(text));
            }
            break;
        case ID3_FIELD_TYPE_STRINGFULL:
            // Comments and lyrics: the text itself, not its short description.
            return fromUcs4(id3_field_getfullstring(field));
        case ID3_FIELD_TYPE_STRING:
            // The description of TXXX comes first; its value is the second string.
            if (std::string_view(frame->id) == "TXXX" && i + 1 < frame->nfields) {
                texts.clear();
            }
            texts.append(fromUcs4(id3_field_getstring(field)));
            break;
        default:
            break;
        }
    }
    if (std::string_view(frame->id) == "TXXX" && !texts.isEmpty()) {
        return texts.last();
    }
    return texts.join(genre ? QStringLiteral(", ") : QStringLiteral("/"));
}

// The text of a synchronised lyrics frame without its time stamps: its binary field holds
// entries of a text in the frame's encoding, a terminator and a 4-byte time stamp; each
// entry becomes a line.
QString syncedLyricsText(const id3_frame *frame)
{
    TextEncoding encoding = TextEncoding::Latin1;
    ByteView data;
    for (unsigned int i = 0; i < frame->nfields; ++i) {
        const id3_field *field = id3_frame_field(frame, i);
        if (id3_field_type(field) == ID3_FIELD_TYPE_TEXTENCODING) {
            encoding = textEncodingFromId3(int(id3_field_gettextencoding(field)));
        } else if (id3_field_type(field) == ID3_FIELD_TYPE_BINARYDATA) {
            id3_length_t length = 0;
            const id3_byte_t *bytes = id3_field_getbinarydata(field, &length);
            data = ByteView(reinterpret_cast<const char *>(bytes), qint64(length));
        }
    }
    QStringList lines;
    qint64 position = 0;
    while (position < data.size()) {
        const qint64 end = findTerminator(data, position, encoding);
        if (end < 0) {
            break;
        }
        const QString line
            = decodeText(data.sub(position, end - position), encoding).value_or(QString());
        lines.append(cleanTagText(line).remove(u'\r').remove(u'\n'));
        position = end + terminatorLength(encoding) + 4;
    }
    return lines.join(u'\n').trimmed();
}

QHash<QString, QString> tagMap(const id3_tag *tag, QStringList &lyrics)
{
    QHash<QString, QString> map;
    for (unsigned int i = 0; i < tag->nframes; ++i) {
        const id3_frame *frame = tag->frames[i];
        const QString key = frameKeys().value(QByteArray(frame->id));
        if (key.isEmpty()) {
            continue;
        }
        if (key == u"SYLT") {
            const QString text = QStringLiteral("[SYNC] ") + syncedLyricsText(frame);
            if (text.size() > 7 && !lyrics.contains(text)) {
                lyrics.append(text);
            }
            continue;
        }
        const QString text = cleanTagText(frameText(frame, key == u"genre"));
        if (key == u"USLT") {
            if (!text.trimmed().isEmpty() && !lyrics.contains(text.trimmed())) {
                lyrics.append(text.trimmed());
            }
            continue;
        }
        if (!map.contains(key)) {
            map.insert(key, text);
        }
    }
    return map;
}

// Turns the UTF-16 texts (encoding 1) without a byte-order mark of the ID3v2 tag at the start
// of bytes big-endian, in place: libid3tag reads such a text as big-endian, where the
// program's other readers, and the writers of such texts, take it as little-endian. Every
// byte keeps its place, so the tag's sizes still hold. Frames stored unsynchronised,
// compressed or encrypted are left as they are.
void turnUnmarkedUtf16BigEndian(QByteArray &bytes)
{
    if (bytes.size() < 10 || !bytes.startsWith("ID3")) {
        return;
    }
    auto *data = reinterpret_cast<uint8_t *>(bytes.data());
    const ByteView view(bytes);
    const int version = view.u8(3);
    const int flags = view.u8(5);
    if (version < 2 || version > 4 || (flags & 0x80) || (version == 2 && (flags & 0x40))) {
        return; // an unknown version, or a tag unsynchronised or compressed as a whole
    }
    const qint64 end = std::min(view.size(), 10 + qint64(view.synchsafe32(6)));
    qint64 position = 10;
    if (flags & 0x40) { // an extended header
        if (!view.has(10, 4)) {
            return;
        }
        position += version == 3 ? 4 + qint64(view.u32be(10)) : qint64(view.synchsafe32(10));
    }
    const qint64 headerLength = version == 2 ? 6 : 10;
    // One text after another from start to limit, each ending at an aligned zero pair.
    const auto turnTexts = [data](qint64 start, qint64 limit) {
        while (start + 1 < limit) {
            const bool marked = (data[start] == 0xFF && data[start + 1] == 0xFE)
                || (data[start] == 0xFE && data[start + 1] == 0xFF);
            qint64 at = start;
            for (; at + 1 < limit && (data[at] || data[at + 1]); at += 2) {
                if (!marked) {
                    std::swap(data[at], data[at + 1]);
                }
            }
            start = at + 2;
        }
    };
    while (position + headerLength <= end && view.u8(position) != 0) {
        const QByteArray id = bytes.mid(position, version == 2 ? 3 : 4);
        const qint64 size = version == 2 ? qint64(view.u24be(position + 3))
            : version == 3               ? qint64(view.u32be(position + 4))
                                         : qint64(view.synchsafe32(position + 4));
        const int frameFlags = version == 2 ? 0 : view.u16be(position + 8);
        const qint64 next = position + headerLength + size;
        qint64 start = position + headerLength;
        bool plain = true;
        if (version == 3) {
            plain = !(frameFlags & 0x00C0); // compressed, encrypted
            start += (frameFlags & 0x0020) ? 1 : 0; // a group id
        } else if (version == 4) {
            plain = !(frameFlags & 0x000E); // compressed, encrypted, unsynchronised
            start += ((frameFlags & 0x0040) ? 1 : 0) + ((frameFlags & 0x0001) ? 4 : 0);
        }
        const qint64 limit = std::min(next, end);
        const bool text = id.startsWith('T');
        const bool comment = id == "COMM" || id == "USLT" || id == "COM" || id == "ULT";
        if (plain && (text || comment) && start < limit && data[start] == 1) {
            turnTexts(start + 1 + (comment ? 3 : 0), limit); // a comment's language first
        }
        position = next;
    }
}

TagHandle parseAt(const QByteArray &bytes, qsizetype offset)
{
    const auto *data = reinterpret_cast<const id3_byte_t *>(bytes.constData()) + offset;
    const qsizetype available = bytes.size() - offset;
    if (available < ID3_TAG_QUERYSIZE) {
        return nullptr;
    }
    const long size = id3_tag_query(data, id3_length_t(available));
    if (size <= 0 || size > available) {
        return nullptr;
    }
    return TagHandle(id3_tag_parse(data, id3_length_t(size)));
}

std::optional<QString> present(const QHash<QString, QString> &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() || it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

std::optional<CombinedMetadata> readId3TagMetadata(const QString &path)
{
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        QByteArray head = file.read(std::min(file.size(), headLimit));
        turnUnmarkedUtf16BigEndian(head);
        QByteArray tail;
        if (file.size() >= 128 && file.seek(file.size() - 128)) {
            tail = file.read(128);
        }
        std::vector<TagHandle> tags;
        if (TagHandle v2 = parseAt(head, 0)) {
            tags.push_back(std::move(v2));
        }
        if (TagHandle v1 = parseAt(tail, 0)) {
            tags.push_back(std::move(v1));
        }
        if (tags.empty()) {
            return std::nullopt;
        }
        QHash<QString, QString> map;
        QStringList lyrics;
        for (const TagHandle &tag : tags) {
            const QHash<QString, QString> one = tagMap(tag.get(), lyrics);
            for (auto it = one.constBegin(); it != one.constEnd(); ++it) {
                if (!map.contains(it.key())) {
                    map.insert(it.key(), it.value());
                }
            }
        }
        CombinedMetadata r;
        r.title = present(map, QStringLiteral("title"));
        r.album = present(map, QStringLiteral("album"));
        r.artist = present(map, QStringLiteral("artist"));
        r.comment = present(map, QStringLiteral("comment"));
        r.albumArtist = present(map, QStringLiteral("albumArtist"));
        if (!r.albumArtist) {
            r.albumArtist = present(map, QStringLiteral("TPE2"));
        }
        r.composer = present(map, QStringLiteral("TCOM"));
        r.publisher = present(map, QStringLiteral("TPUB"));
        r.userText = present(map, QStringLiteral("TXXX"));
        r.year = tagInteger(map.value(QStringLiteral("year")).left(4));
        r.genres = splitGenres(map.value(QStringLiteral("genre")));
        readDigitPair(present(map, QStringLiteral("track")), r.trackNumber, r.albumLength);
        readDigitPair(present(map, QStringLiteral("setinfo")), r.discNumber, r.discTotal);
        if (const auto tlen = present(map, QStringLiteral("TLEN"))) {
            bool ok = false;
            const double ms = tlen->toDouble(&ok);
            if (ok) {
                r.duration = ms;
            }
        }
        if (!lyrics.isEmpty()) {
            r.lyrics = lyrics;
        }
        return r;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
