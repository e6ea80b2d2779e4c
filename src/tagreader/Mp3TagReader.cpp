// MP3 files: ID3v2 frames at the start (or else an ID3v1 block at the end), and a duration
// from TLEN or from the first MPEG Layer III frame behind the tag.
#include "tagreader/ContainerTagReaders.h"
#include "tagreader/MpegVbrHeader.h"
#include "tagreader/TagText.h"
#include "tagreader/TextDecoding.h"

#include <algorithm>

namespace {

const QString musicBrainzOwner = QStringLiteral("http://musicbrainz.org");

// Any fault inside one frame ends that frame only; this marks the faults found by checks.
[[noreturn]] void frameFault(const char *what) { throw TagReadError(what); }

// The text of an ID3 field, which ends at its first terminator: decoded and cleaned, or,
// when the bytes are not valid in their encoding, the bytes as character codes, trimmed.
QString decodeId3Text(ByteView bytes, TextEncoding encoding)
{
    if (const qint64 end = findTerminator(bytes, 0, encoding); end >= 0) {
        bytes = bytes.sub(0, end);
    }
    std::optional<QString> text;
    try {
        switch (encoding) {
        case TextEncoding::Utf16:
            if (bytes.matches(0, "\xFE\xFF")) {
                text = Utf16BeCodec().decode(bytes.from(2));
            } else if (bytes.matches(0, "\xFF\xFE")) {
                text = Utf16LeCodec().decode(bytes.from(2));
            } else {
                text = Utf16LeCodec().decode(bytes);
            }
            break;
        case TextEncoding::Utf16Be:
            text = Utf16BeCodec().decode(bytes);
            break;
        default:
            text = decodeText(bytes, encoding);
            break;
        }
    } catch (const TagReadError &) {
        text.reset();
    }
    if (!text) {
        return decodeLatin1(bytes).trimmed();
    }
    return cleanTagText(*text);
}

// The values of a text frame, which a terminator separates (each UTF-16 value with a mark of
// its own or none); empty values are dropped. One value is stored as a text, several as a
// list of texts, none as the empty text.
QVariant decodeId3Values(ByteView bytes, TextEncoding encoding)
{
    QStringList values;
    for (qint64 start = 0; start < bytes.size();) {
        qint64 end = findTerminator(bytes, start, encoding);
        if (end < 0) {
            end = bytes.size();
        }
        if (QString value = decodeId3Text(bytes.sub(start, end - start), encoding);
            !value.isEmpty()) {
            values.append(std::move(value));
        }
        start = end + terminatorLength(encoding);
    }
    if (values.size() > 1) {
        return values;
    }
    return values.isEmpty() ? QString() : values.front();
}

QString decodeId3v1Field(ByteView bytes)
{
    const qint64 zero = bytes.indexOf(0);
    return decodeLatin1(zero < 0 ? bytes : bytes.sub(0, zero)).trimmed();
}

// Latin-1 and UTF-8: the first zero byte at or after start, or -1. UTF-16: the first aligned
// zero pair, or the length when there is none.
qint64 findTextTerminator(ByteView bytes, qint64 start, TextEncoding encoding)
{
    const qint64 found = findTerminator(bytes, start, encoding);
    if (found < 0 && terminatorLength(encoding) == 2) {
        return bytes.size();
    }
    return found;
}

struct TextPair
{
    QString description;
    QString value;
};

// A description, its terminator and a value, as TXXX, COMM and USLT hold them.
TextPair splitDescriptionAndValue(ByteView payload, TextEncoding encoding)
{
    const qint64 t = findTextTerminator(payload, 0, encoding);
    if (t < 0) {
        return { decodeId3Text(payload, encoding), QString() };
    }
    const qint64 valueStart = t + terminatorLength(encoding);
    if (valueStart > payload.size()) {
        frameFault("text without terminator");
    }
    return { decodeId3Text(payload.sub(0, t), encoding),
        decodeId3Text(payload.from(valueStart), encoding) };
}

void readTxxxFrame(ByteView payload, TextEncoding encoding, TagMap &tags)
{
    const TextPair pair = splitDescriptionAndValue(payload, encoding);
    QString description = pair.description;
    if (description.toLower().startsWith(u"musicbrainz")) {
        qsizetype end = 11;
        while (end < description.size() && description[end].isSpace()) {
            ++end;
        }
        description = QStringLiteral("musicBrainz ") + description.mid(end);
        const auto key = normaliseTagKey(description);
        if (!key) {
            frameFault("empty word in description");
        }
        tags.insert(*key, pair.value);
        return;
    }
    const auto key = normaliseTagKey(description);
    if (!key) {
        frameFault("empty word in description");
    }
    valueInPlace<TagMap>(tags, QStringLiteral("custom")).insert(*key, pair.value);
}

void readUfidFrame(ByteView data, TagMap &tags)
{
    const qint64 zero = data.indexOf(0);
    if (zero <= 0 || zero == data.size() - 1) {
        return;
    }
    const ByteView ownerBytes = data.sub(0, zero);
    for (qint64 i = 0; i < ownerBytes.size(); ++i) {
        if (ownerBytes.u8(i) > 127) {
            return;
        }
    }
    const QString owner = decodeLatin1(ownerBytes);
    const QString identifier = decodeUtf8Lenient(data.from(zero + 1)).trimmed();
    if (owner == musicBrainzOwner) {
        tags.insert(QStringLiteral("musicBrainzTrackId"), identifier);
        return;
    }
    valueInPlace<TagMap>(tags, QStringLiteral("ufid")).insert(owner, identifier);
}

QVariant numberOrNone(const QString &text)
{
    const auto number = parseDigits(text);
    return number ? QVariant(*number) : QVariant();
}

void readNumberPair(ByteView payload, TextEncoding encoding, TagMap &tags, bool track)
{
    const QStringList parts = decodeId3Text(payload, encoding).split(u'/');
    tags.insert(track ? QStringLiteral("trackNumber") : QStringLiteral("discNumber"),
        numberOrNone(parts[0]));
    if (parts.size() > 1) {
        tags.insert(track ? QStringLiteral("trackTotal") : QStringLiteral("discTotal"),
            numberOrNone(parts[1]));
    }
}

void readId3v2Frame(
    const QString &id, ByteView payload, ByteView data, TextEncoding encoding, TagMap &tags)
{
    if (id == u"TYER" || id == u"TDRC") {
        tags.insert(QStringLiteral("year"), decodeId3Values(payload, encoding));
    } else if (id == u"TCON") {
        tags.insert(QStringLiteral("genre"), decodeId3Values(payload, encoding));
    } else if (id == u"COMM" || id == u"USLT") {
        const TextPair pair
            = splitDescriptionAndValue(payload.clamped(3, payload.size()), encoding);
        tags.insert(
            id == u"COMM" ? QStringLiteral("comment") : QStringLiteral("lyrics"), pair.value);
    } else if (id == u"TXXX") {
        readTxxxFrame(payload, encoding, tags);
    } else if (id == u"UFID") {
        readUfidFrame(data, tags);
    } else if (id == u"TRCK" || id == u"TPOS") {
        readNumberPair(payload, encoding, tags, id == u"TRCK");
    } else {
        const QString text = cleanTagText(decodeId3Text(payload, encoding));
        TagMap &unknown = valueInPlace<TagMap>(tags, QStringLiteral("unknown"));
        valueInPlace<QStringList>(unknown, id).append(text);
    }
}

void readPictureFrame(
    const MediaTagReader &reader, ByteView data, TextEncoding encoding, TagMap &tags)
{
    const auto textOf = [&tags](const char *key) {
        const QVariant value = tags.value(QLatin1String(key));
        return value.isValid() ? value.toString() : QStringLiteral("null");
    };
    const QString coverName = textOf("albumArtist") + u'-' + textOf("album");
    if (reader.coverCacheExists && reader.coverCacheExists(coverName)) {
        return;
    }
    const qint64 mimeEnd = data.indexOf(0, 1);
    if (mimeEnd < 0 || mimeEnd == data.size() - 1) {
        return;
    }
    const auto mimeType = decodeUtf8Strict(data.sub(1, mimeEnd - 1));
    if (!mimeType) {
        return;
    }
    const int pictureType = data.u8(mimeEnd + 1);
    const qint64 descriptionStart = mimeEnd + 2;
    const qint64 descriptionEnd = findTextTerminator(data, descriptionStart, encoding);
    if (descriptionEnd < 0) {
        return;
    }
    const QString description
        = decodeId3Text(data.sub(descriptionStart, descriptionEnd - descriptionStart), encoding);
    const qint64 pictureStart = descriptionEnd + terminatorLength(encoding);
    if (pictureStart >= data.size()) {
        return;
    }
    TagMap cover;
    cover.insert(QStringLiteral("mimeType"), *mimeType);
    cover.insert(QStringLiteral("pictureType"), qint64(pictureType));
    cover.insert(QStringLiteral("description"), description);
    cover.insert(QStringLiteral("bytes"), data.from(pictureStart).toByteArray());
    tags.insert(QStringLiteral("cover"), toVariant(cover));
}

void readId3v2Tag(
    const MediaTagReader &reader, ByteView view, TagMap &tags, std::optional<double> &tlen)
{
    // The size bytes are used whole, as tags written with stray top bits are still read
    // the same way by other programs.
    const qint64 tagSize = (qint64(view.u8(6)) << 21) | (qint64(view.u8(7)) << 14)
        | (qint64(view.u8(8)) << 7) | qint64(view.u8(9));
    const int version = view.u8(3);
    const qint64 tagEnd = tagSize + 10;
    qint64 offset = 10;
    while (view.has(offset, 10) && offset < tagEnd) {
        const QString id = view.latin1(offset, 4);
        const qint64 size
            = version == 4 ? qint64(view.synchsafe32(offset + 4)) : qint64(view.u32be(offset + 4));
        if (size == 0 || !view.has(offset + 10, size)) {
            break;
        }
        const ByteView data = view.sub(offset + 10, size);
        const TextEncoding encoding = textEncodingFromId3(data.u8(0));
        // A frame may run on past the tag (a wrong size); what lies there is sound, never
        // text. Only a picture is read whole.
        const ByteView textData = data.clamped(0, tagEnd - (offset + 10));
        const ByteView payload = textData.clamped(1, textData.size());
        try {
            if (id == u"TIT2" || id == u"TPE1" || id == u"TPE2" || id == u"TALB") {
                static const QHash<QString, QString> keys
                    = { { QStringLiteral("TIT2"), QStringLiteral("title") },
                          { QStringLiteral("TPE1"), QStringLiteral("artist") },
                          { QStringLiteral("TPE2"), QStringLiteral("albumArtist") },
                          { QStringLiteral("TALB"), QStringLiteral("album") } };
                tags.insert(keys.value(id), decodeId3Values(payload, encoding));
            } else if (id == u"TLEN") {
                bool ok = false;
                const qint64 ms = decodeId3Text(payload, encoding).toLongLong(&ok);
                if (ok && ms > 0) {
                    tlen = double(ms);
                }
            } else if (id == u"APIC") {
                readPictureFrame(reader, data, encoding, tags);
            } else {
                readId3v2Frame(id, payload, textData, encoding, tags);
            }
        } catch (const TagReadError &) {
            // A malformed frame stores nothing more; the next frame is still read.
        }
        offset += 10 + size;
    }
}

// The bytes of a leading ID3v2 tag: its header, its body and a version 4 footer; 0 without one.
qint64 id3v2TagLength(ByteView view)
{
    if (view.size() < 10 || !view.matches(0, "ID3")) {
        return 0;
    }
    const qint64 tagSize = (qint64(view.u8(6)) << 21) | (qint64(view.u8(7)) << 14)
        | (qint64(view.u8(8)) << 7) | qint64(view.u8(9));
    const bool footer = view.u8(3) == 4 && (view.u8(5) & 0x10);
    return std::min(view.size(), 10 + tagSize + (footer ? 10 : 0));
}

} // namespace

TagMap readMp3Tags(MediaTagReader &reader, const QByteArray &bytes)
{
    const ByteView view(bytes);
    TagMap tags;
    std::optional<double> tlen;
    if (view.size() >= 10 && view.matches(0, "ID3")) {
        readId3v2Tag(reader, view, tags, tlen);
    } else if (view.size() >= 128 && view.matches(view.size() - 128, "TAG")) {
        const ByteView block = view.from(view.size() - 128);
        tags.insert(QStringLiteral("title"), decodeId3v1Field(block.sub(3, 30)));
        tags.insert(QStringLiteral("artist"), decodeId3v1Field(block.sub(33, 30)));
        tags.insert(QStringLiteral("album"), decodeId3v1Field(block.sub(63, 30)));
        tags.insert(QStringLiteral("year"), decodeId3v1Field(block.sub(93, 4)));
        tags.insert(QStringLiteral("comment"), decodeId3v1Field(block.sub(97, 30)));
        if (const int genre = block.u8(127); genre != 255) { // 255: none
            tags.insert(QStringLiteral("genre"), QString::number(genre));
        }
    }
    const std::optional<double> duration = tlen ? tlen : estimateMp3Duration(view);
    tags.insert(QStringLiteral("duration"), duration ? QVariant(*duration) : QVariant());
    return tags;
}

std::optional<double> estimateMp3Duration(ByteView bytes)
{
    static constexpr int mpeg1Rates[]
        = { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
    static constexpr int mpeg2Rates[]
        = { 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
    static constexpr int sampleRates[3][3]
        = { { 44100, 48000, 32000 }, { 22050, 24000, 16000 }, { 11025, 12000, 8000 } };
    // Only the bytes between a leading ID3v2 tag (its cover included) and a trailing ID3v1
    // block are audio; a tag counted as audio doubles the time of a file with a cover.
    const qint64 start = id3v2TagLength(bytes);
    const qint64 end = bytes.size()
        - (bytes.size() - start >= 128 && bytes.matches(bytes.size() - 128, "TAG") ? 128 : 0);
    const uint8_t *p = bytes.data();
    for (qint64 i = start; i < end - 4; ++i) {
        if (p[i] != 0xFF || (p[i + 1] & 0xE0) != 0xE0) {
            continue;
        }
        const int version = (p[i + 1] >> 3) & 3;
        const int layer = (p[i + 1] >> 1) & 3;
        const int bitRateIndex = p[i + 2] >> 4;
        const int sampleRateIndex = (p[i + 2] >> 2) & 3;
        if (version == 1 || layer != 1 || bitRateIndex == 0 || bitRateIndex == 15
            || sampleRateIndex == 3) {
            continue;
        }
        const bool mpeg1 = version == 3;
        const int bitRate = mpeg1 ? mpeg1Rates[bitRateIndex - 1] : mpeg2Rates[bitRateIndex - 1];
        const int sampleRate = sampleRates[mpeg1 ? 0 : (version == 2 ? 1 : 2)][sampleRateIndex];
        const qint64 samplesPerFrame = mpeg1 ? 1152 : 576;
        const bool mono = (p[i + 3] >> 6) == 3;
        // Variable-rate files say how many frames they hold; so do most constant-rate ones.
        if (const auto frames = vbrHeaderFrameCount(bytes.sub(i, end - i), mpeg1, mono)) {
            return double(*frames) * double(samplesPerFrame) / double(sampleRate) * 1000.0;
        }
        const qint64 frameBytes = samplesPerFrame * 125 * bitRate / sampleRate;
        const qint64 frames = (end - i) / frameBytes;
        return double(frames) * double(samplesPerFrame) / double(sampleRate) * 1000.0;
    }
    return std::nullopt;
}
