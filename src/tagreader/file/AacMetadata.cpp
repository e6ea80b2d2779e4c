/*
 * Answers tag queries from the parsed boxes of an MP4 file. Text getters pass an ordered list of
 * item keys to findAacTextValue, which picks an item with findAacItem and decodes the bytes that
 * aacDataValueBytes cuts out. Track and genre numbers take such bytes through readAacTrackPair and
 * readAacDataNumber, while the duration comes from the movie header alone. Nothing is cached, so
 * the tag getters search the item list on each call, and a missing box gives no value.
 */
#include "tagreader/file/AacMetadata.h"

#include <QStringList>

#include "tagreader/TextDecoding.h"
#include "tagreader/file/GenreTables.h"
#include "tagreader/file/IntegerFields.h"

QString AacDataAtom::toString() const
{
    // The value is shown as start:length rather than as bytes, which may be a whole cover image.
    return QStringLiteral("AacDataAtom(typeData: %1, locale: %2, rawValue: %3:%4)")
        .arg(typeData)
        .arg(locale)
        .arg(valueOffset)
        .arg(valueLength);
}

QString AacKeyValueAtom::toString() const
{
    return QStringLiteral("AacKeyValueAtom(atomType: ") + atomType + QStringLiteral(", data: ")
        + (data ? data->toString() : QStringLiteral("null")) + u')';
}

QString AacMetaAtom::toString() const
{
    QStringList keys;
    for (const AacKeyValueAtom &atom : atoms) {
        keys.append(atom.atomType);
    }
    return QStringLiteral("AacMetaAtom(atoms: (") + keys.join(QStringLiteral(", "))
        + QStringLiteral("))");
}

QString AacMvhdAtom::toString() const
{
    const std::pair<const char *, uint64_t> fields[] = {
        { "version", version },
        { "flags", flags },
        { "creationTime", creationTime },
        { "modificationTime", modificationTime },
        { "timeScale", timeScale },
        { "duration", duration },
        { "preferredRate", preferredRate },
        { "preferredVolume", preferredVolume },
        { "previewTime", previewTime },
        { "previewDuration", previewDuration },
        { "posterTime", posterTime },
        { "selectionTime", selectionTime },
        { "selectionDuration", selectionDuration },
        { "currentTime", currentTime },
        { "nextTrackID", nextTrackID },
    };
    QStringList parts;
    for (const auto &[name, value] : fields) {
        parts.append(QLatin1String(name) + QStringLiteral(": ") + QString::number(value));
    }
    return QStringLiteral("AacMvhdAtom(") + parts.join(QStringLiteral(", ")) + u')';
}

const AacKeyValueAtom *findAacItem(const AacMetaAtom &meta, const QString &key)
{
    // With repeated items of one type the first wins. The pointer leads into meta.atoms, so it is
    // valid only while that vector lives unchanged.
    for (const AacKeyValueAtom &atom : meta.atoms) {
        if (atom.atomType == key) {
            return &atom;
        }
    }
    return nullptr;
}

ByteView aacDataValueBytes(const AacDataAtom &data)
{
    // valueOffset counts from the start of buffer, not from the data box, so the view is cut from
    // the whole buffer.
    return ByteView(data.buffer).sub(data.valueOffset, data.valueLength);
}

std::optional<QString> findAacTextValue(
    const AacMetaAtom &meta, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const AacKeyValueAtom *item = findAacItem(meta, QString::fromUtf8(key));
        if (item && item->data) {
            return decodeUtf8Strict(aacDataValueBytes(*item->data));
        }
    }
    return std::nullopt;
}

uint64_t readAacDataNumber(const AacDataAtom &data)
{
    const ByteView value = aacDataValueBytes(data);
    if (value.size() > 8) {
        throw TagReadError("Too long number " + std::to_string(value.size()) + " > 8 byte!");
    }
    // Bytes 01 02 give 258; an empty value counts as 0.
    return value.isEmpty() ? 0 : bytesToIntBigEndian(value, 0, value.size());
}

std::pair<uint64_t, uint64_t> readAacTrackPair(const AacDataAtom &data)
{
    const ByteView value = aacDataValueBytes(data);
    // The numbers follow two leading bytes: 00 00 00 03 00 0C gives 3 and 12.
    if (value.size() >= 6) {
        return { value.u16be(2), value.u16be(4) };
    }
    // Shorter values are split in half: 00 03 00 0C gives 3 and 12, 5 bytes leave the last one
    // unused, and 0 or 1 byte gives two zeros.
    const qint64 half = value.size() / 2;
    if (half == 0) {
        return { 0, 0 };
    }
    return { bytesToIntBigEndian(value, 0, half), bytesToIntBigEndian(value, half, half) };
}

std::optional<QString> AacMetadata::text(std::initializer_list<const char *> keys) const
{
    return meta ? findAacTextValue(*meta, keys) : std::nullopt;
}

std::optional<QString> AacMetadata::album() const { return text({ "\u00A9alb" }); }

std::optional<QString> AacMetadata::firstArtists() const
{
    // The album artist stands in only when the track's own artist item is absent or has no data
    // box.
    return text({ "\u00A9ART", "aART", "\u00A9aut" });
}

std::optional<QString> AacMetadata::secondArtists() const
{
    return text({ "aART", "\u00A9nrt", "\u00A9wrt" }); // aART is the album artist
}

std::optional<QString> AacMetadata::composer() const { return text({ "\u00A9com", "\u00A9wrt" }); }

std::optional<QString> AacMetadata::trackName() const { return text({ "\u00A9nam", "\u00A9trk" }); }

std::optional<QString> AacMetadata::trackNo() const
{
    const AacKeyValueAtom *item = meta ? findAacItem(*meta, QStringLiteral("trkn")) : nullptr;
    if (!item || !item->data) {
        return std::nullopt;
    }
    const auto [number, total] = readAacTrackPair(*item->data);
    // A total of 0 means none was given.
    return total ? QString::number(number) + u'/' + QString::number(total)
                 : QString::number(number);
}

std::optional<QString> AacMetadata::date() const { return text({ "date", "\u00A9day" }); }

std::optional<QString> AacMetadata::lyrics() const { return text({ "\u00A9lyr", "lrcu" }); }

std::optional<QString> AacMetadata::copyright() const { return text({ "\u00A9cpy" }); }

std::optional<QString> AacMetadata::publisher() const { return text({ "\u00A9pub" }); }

std::optional<QString> AacMetadata::genres() const
{
    if (!meta) {
        return std::nullopt;
    }
    const auto withData = [this](const char *key) {
        const AacKeyValueAtom *item = findAacItem(*meta, QString::fromUtf8(key));
        return item && item->data ? &*item->data : nullptr;
    };
    // A written genre name takes precedence over both numeric forms, and ends the lookup even when
    // it is not valid UTF-8.
    if (const AacDataAtom *name = withData("\u00A9gen")) {
        return decodeUtf8Strict(aacDataValueBytes(*name));
    }
    try {
        if (const AacDataAtom *id = withData("geID")) {
            const StoreGenre *genre = findStoreGenre(readAacDataNumber(*id));
            // An id missing from the store table gives no genre; gnre is not tried then.
            return genre ? std::optional(genre->name) : std::nullopt;
        }
        if (const AacDataAtom *code = withData("gnre")) {
            const uint64_t number = readAacDataNumber(*code);
            // gnre counts from 1 and the ID3v1 table from 0, so 18 looks up 17. Zero is caught
            // first because the unsigned subtraction would wrap.
            return number == 0 ? std::nullopt : id3v1GenreName(int64_t(number - 1));
        }
    } catch (const TagReadError &) {
        return std::nullopt; // an over-long genre number costs only the genre
    }
    return std::nullopt;
}

std::optional<ByteView> AacMetadata::cover() const
{
    const AacKeyValueAtom *item = meta ? findAacItem(*meta, QStringLiteral("covr")) : nullptr;
    if (!item || !item->data) {
        return std::nullopt;
    }
    return aacDataValueBytes(*item->data);
}

std::optional<qint64> AacMetadata::duration() const
{
    // The divisor below must not be 0. parseAacMvhdAtom refuses such a header, but the constructor
    // takes any AacMvhdAtom.
    if (!mvhd || mvhd->timeScale == 0) {
        return std::nullopt;
    }
    // Exact integer arithmetic; a 64-bit duration times 1000 needs more than 64 bits.
    const unsigned __int128 ms = (unsigned __int128)(mvhd->duration) * 1000 / mvhd->timeScale;
    // 1323000 units at 44100 per second give 30000 ms, with fractions cut off. A result above
    // INT64_MAX would not fit the qint64 returned.
    if (ms > (unsigned __int128)(INT64_MAX)) {
        return std::nullopt;
    }
    return qint64(ms);
}

QString AacMetadata::toString() const
{
    return unifiedText(QStringLiteral("AacMetadata")) + QStringLiteral(", mvhd: ")
        + (mvhd ? mvhd->toString() : QStringLiteral("null")) + QStringLiteral(", meta: ")
        + (meta ? meta->toString() : QStringLiteral("null")) + u')';
}
