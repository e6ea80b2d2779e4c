// The MP4 top-level walk, the movie box, the movie header and the file-type box.
#include "tagreader/ContainerTagReaders.h"
#include "tagreader/Mp4Box.h"

#include <QDateTime>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

// Brands that readFtypAtom reports as valid. Matching is exact, including case and the trailing
// spaces that pad a short brand to four characters, as in "qt  ". The set is built on the first
// call and shared by later ones.
const QSet<QString> &knownBrands()
{
    static const QSet<QString> brands = { QStringLiteral("isom"), QStringLiteral("iso2"),
        QStringLiteral("mp41"), QStringLiteral("mp42"), QStringLiteral("avc1"),
        QStringLiteral("mmp4"), QStringLiteral("dash"), QStringLiteral("cmfc"),
        QStringLiteral("MSNV"), QStringLiteral("heic"), QStringLiteral("heix"),
        QStringLiteral("hev1"), QStringLiteral("hvc1"), QStringLiteral("avif"),
        QStringLiteral("av01"), QStringLiteral("qt  "), QStringLiteral("3gp4"),
        QStringLiteral("3gp5"), QStringLiteral("3g2a"), QStringLiteral("3g2b"),
        QStringLiteral("3gr6"), QStringLiteral("3gr9"), QStringLiteral("M4V "),
        QStringLiteral("M4A "), QStringLiteral("M4P ") };
    return brands;
}

// Accepts ASCII letters, digits and spaces only. The ranges are spelled out because QChar's own
// letter test would also accept Latin-1 letters such as 0xE9, which readFourCharCode can produce
// from a raw byte.
bool isFourCharCode(const QString &type)
{
    if (type.size() != 4) {
        return false;
    }
    for (QChar c : type) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                || u == ' ')) {
            return false;
        }
    }
    return true;
}

// 1904-01-01 00:00:00 UTC plus seconds; no value when the sum leaves the representable range.
QVariant mp4Time(qint64 seconds)
{
    // The epoch lies before 1970, so this is a negative number of milliseconds. A stored time of
    // 2082844800 seconds cancels it exactly and gives 1970-01-01 00:00:00 UTC, while a stored 0
    // gives 1904-01-01 and still counts as a valid value.
    static const qint64 epoch1904
        = QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    qint64 ms = 0;
    // A version 1 header supplies 64-bit seconds, so both the scaling to milliseconds and the
    // shift can overflow. The builtins report that instead of running into undefined signed
    // overflow.
    if (__builtin_mul_overflow(seconds, qint64(1000), &ms)
        || __builtin_add_overflow(ms, epoch1904, &ms)) {
        return QVariant();
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

void setIfValid(TagMap &map, const QString &key, const QVariant &value)
{
    if (value.isValid()) {
        map.insert(key, value);
    }
}

} // namespace

// Reads times and duration at fixed offsets from the payload, where byte 0 is the version and the
// fields start at byte 4. The result has three forms: empty when the bytes are missing, three null
// values for a version other than 0 or 1, and otherwise converted values with the duration in
// seconds.
TagMap readMvhdAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap record;
    const qint64 p = box.payload;
    const ByteView &view = reader.view;
    // Set before the first return, so every way out leaves the position at the end of the box. The
    // reads below use absolute offsets and do not move it.
    reader.position = box.end();
    if (!view.has(p, 4)) {
        return record;
    }
    const int version = view.u8(p);
    qint64 creation = 0;
    qint64 modification = 0;
    qint64 timescale = 0;
    qint64 duration = 0;
    if (version == 0) {
        // Four bytes of version and flags plus four 32-bit fields make 20. For example, a
        // timescale of 600 and a duration of 90000 give 150.0 seconds.
        if (!view.has(p, 20)) {
            return record;
        }
        creation = view.u32be(p + 4);
        modification = view.u32be(p + 8);
        timescale = view.u32be(p + 12);
        duration = view.u32be(p + 16);
    } else if (version == 1) {
        // Here both times and the duration take 8 bytes and the timescale stays at 4, so 4 + 8 + 8
        // + 4 + 8 = 32 bytes are needed.
        if (!view.has(p, 32)) {
            return record;
        }
        creation = qint64(view.u64be(p + 4));
        modification = qint64(view.u64be(p + 12));
        timescale = view.u32be(p + 20);
        duration = qint64(view.u64be(p + 24));
    } else {
        record.insert(QStringLiteral("duration"), QVariant());
        record.insert(QStringLiteral("creationTime"), QVariant());
        record.insert(QStringLiteral("modificationTime"), QVariant());
        return record;
    }
    // A timescale of 0 gives no duration rather than an infinite or undefined one.
    record.insert(QStringLiteral("duration"),
        timescale > 0 ? QVariant(double(duration) / double(timescale)) : QVariant());
    record.insert(QStringLiteral("creationTime"), mp4Time(creation));
    record.insert(QStringLiteral("modificationTime"), mp4Time(modification));
    return record;
}

// The payload is a major brand, a 32-bit minor version and then compatible brands up to the end of
// the box. Unknown brands are kept: compatibleBrands lists all of them in file order, duplicates
// included, and the valid and invalid lists split that same sequence.
TagMap readFtypAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap record;
    const qint64 p = box.payload;
    if (!reader.view.has(p, 8)) {
        reader.position = box.end();
        return record;
    }
    reader.position = p;
    const QString major = readFourCharCode(reader);
    const qint64 minor = readUint32Be(reader);
    QStringList compatible;
    QStringList valid;
    QStringList invalid;
    // Only whole brands inside the box are read, so one to three trailing bytes are ignored. A
    // 24-byte box with an 8-byte header has a 16-byte payload and therefore two compatible brands.
    for (qint64 at = p + 8; at + 4 <= box.end(); at += 4) {
        reader.position = at;
        const QString brand = readFourCharCode(reader);
        compatible.append(brand);
        (knownBrands().contains(brand) ? valid : invalid).append(brand);
    }
    record.insert(QStringLiteral("majorBrand"), major);
    record.insert(QStringLiteral("majorBrandValid"), knownBrands().contains(major));
    record.insert(QStringLiteral("minorVersion"), minor);
    record.insert(QStringLiteral("compatibleBrands"), compatible);
    record.insert(QStringLiteral("validCompatibleBrands"), valid);
    record.insert(QStringLiteral("invalidCompatibleBrands"), invalid);
    reader.position = box.end();
    return record;
}

// Hands each child to its reader and gathers the results by kind. walkChildren steps by the
// child's own end, so it does not matter where a child reader leaves the position. The five list
// and metadata keys are present in the returned map even when nothing was found, whereas the
// header values depend on an mvhd child.
TagMap readMoovAtom(MediaTagReader &reader, const Mp4Box &box)
{
    QVariantList tracks;
    TagMap userMetadata;
    QVariantList uuids;
    QVariantList fragments;
    QVariantList chapters;
    TagMap header;
    walkChildren(reader, box, [&](const Mp4Box &child) {
        // A type with any other character ends the walk; the children gathered before it are still
        // returned.
        if (!isFourCharCode(child.type)) {
            return false;
        }
        if (child.type == u"mvhd") {
            header = readMvhdAtom(reader, child);
        } else if (child.type == u"trak") {
            tracks.append(toVariant(readTrakAtom(reader, child)));
        } else if (child.type == u"udta" || child.type == u"meta") {
            // Both kinds of box feed one metadata map, so callers cannot tell from it which box a
            // tag came from.
            userMetadata.merge(
                child.type == u"udta" ? readUdtaAtom(reader, child) : readMetaAtom(reader, child));
        } else if (child.type == u"uuid") {
            // A uuid box too short for its 16-byte identifier gives no value and adds no entry.
            if (auto uuid = readUuidAtom(reader, child)) {
                uuids.append(toVariant(*uuid));
            }
        } else if (child.type == u"mvex") {
            const TagMap mvex = readMvexAtom(reader, child);
            if (!mvex.isEmpty()) {
                fragments.append(toVariant(mvex));
            }
        } else if (child.type == u"chap") {
            const TagMap chapter = readChapterAtom(reader, child);
            if (!chapter.isEmpty()) {
                chapters.append(toVariant(chapter));
            }
        }
        return true;
    });
    TagMap movie;
    movie.insert(QStringLiteral("tracks"), tracks);
    movie.insert(QStringLiteral("userMetadata"), toVariant(userMetadata));
    movie.insert(QStringLiteral("uuidAtoms"), uuids);
    movie.insert(QStringLiteral("fragments"), fragments);
    movie.insert(QStringLiteral("chapters"), chapters);
    // Brings duration, creationTime and modificationTime up to the movie level, where readMp4Tags
    // looks for them.
    movie.merge(header);
    reader.position = box.end();
    return movie;
}

// Walks the top-level boxes from offset 0 and builds the final tag map. Single values collect in
// local variants and lists collect on the reader; the map is put together after the walk because
// the bit rate needs both the duration and the total of all mdat boxes, which may come in either
// order. An invalid box ends the walk and keeps what was read, but an exception from a box reader
// passes through to the caller.
TagMap readMp4Tags(MediaTagReader &reader, const QByteArray &)
{
    reader.position = 0;
    TagMap tags;
    TagMap ftyp;
    QVariantList moofs;
    QStringList skipped;
    QVariant duration, creation, modification, width, height, videoCodec, audioCodec, channels,
        sampleRate, frameCount;
    const qint64 length = reader.view.size();
    qint64 boxStart = 0;
    while (boxStart < length) {
        const Mp4Box box = readBoxHeader(reader, boxStart);
        if (!box.valid) {
            break;
        }
        if (box.type == u"ftyp") {
            ftyp.merge(readFtypAtom(reader, box));
        } else if (box.type == u"meta") {
            tags.merge(readMetaAtom(reader, box));
        } else if (box.type == u"moov") {
            const TagMap movie = readMoovAtom(reader, box);
            // The target is picked by the key's first letter, so these keys must differ there; a
            // further key needs its own branch. Null values are skipped, so a later moov without a
            // usable time keeps the earlier one.
            for (const char *key : { "duration", "creationTime", "modificationTime" }) {
                const QVariant value = movie.value(QLatin1String(key));
                if (value.isValid()) {
                    (key[0] == 'd' ? duration : key[0] == 'c' ? creation : modification) = value;
                }
            }
            const QVariantList movieTracks = movie.value(QStringLiteral("tracks")).toList();
            // Gives the first track in file order whose flag is true. Further video or audio
            // tracks appear in the track list but do not affect the top-level width, codec or
            // channel values.
            const auto firstTrack = [&movieTracks](const char *flag) -> std::optional<TagMap> {
                for (const QVariant &track : movieTracks) {
                    const TagMap map = toTagMap(track);
                    if (map.value(QLatin1String(flag)).toBool()) {
                        return map;
                    }
                }
                return std::nullopt;
            };
            // Keeps the earlier value when the track lacks the field, so a second moov can replace
            // values but not erase them.
            const auto take = [](QVariant &target, const QVariant &value) {
                if (value.isValid()) {
                    target = value;
                }
            };
            if (auto video = firstTrack("isVideo")) {
                take(width, video->value(QStringLiteral("width")));
                take(height, video->value(QStringLiteral("height")));
                take(videoCodec, video->value(QStringLiteral("codec")));
                take(frameCount, video->value(QStringLiteral("frameCount")));
            }
            if (auto audio = firstTrack("isAudio")) {
                take(audioCodec, audio->value(QStringLiteral("codec")));
                take(channels, audio->value(QStringLiteral("audioChannelCount")));
                take(sampleRate, audio->value(QStringLiteral("audioSampleRate")));
            }
            reader.tracks += movieTracks;
            reader.uuidAtoms += movie.value(QStringLiteral("uuidAtoms")).toList();
            reader.fragments += movie.value(QStringLiteral("fragments")).toList();
            reader.chapters += movie.value(QStringLiteral("chapters")).toList();
            tags.merge(toTagMap(movie.value(QStringLiteral("userMetadata"))));
        } else if (box.type == u"mdat") {
            // box.size counts the header too, so each mdat adds 8 or 16 bytes beyond its media
            // data to the bit rate's basis.
            reader.mdatByteTotal = checkedAdd(reader.mdatByteTotal, box.size);
        } else if (box.type == u"uuid") {
            if (auto uuid = readUuidAtom(reader, box)) {
                reader.uuidAtoms.append(toVariant(*uuid));
            }
        } else if (box.type == u"moof") {
            const TagMap moof = readMoofAtom(reader, box);
            if (!moof.isEmpty()) {
                moofs.append(toVariant(moof));
            }
        } else if (box.type == u"tref") {
            tags.insert(QStringLiteral("trackReferences"), readTrefAtom(reader, box));
        } else {
            skipped.append(box.type);
        }
        // Boxes that no branch reads, such as mdat, leave the position just after their header;
        // nextBoxStart then gives the end of the box, so their content is never touched.
        boxStart = nextBoxStart(reader, box);
        reader.position = boxStart;
    }

    QVariant bitRate;
    const double seconds = duration.isValid() ? duration.toDouble() : 0.0;
    if (std::isfinite(seconds) && seconds > 0) {
        // Without any mdat bytes the whole buffer length stands in. For example, 1500000 bytes
        // over 12 seconds give 12000000 / 12 = 1000000 bits per second.
        const double bytes
            = reader.mdatByteTotal > 0 ? double(reader.mdatByteTotal) : double(length);
        if (bytes > 0) {
            const double rate = std::round(bytes * 8.0 / seconds);
            // A tiny duration over a large file can give a rate beyond any integer.
            if (std::isfinite(rate) && rate < 9.0e18) {
                // Converting a double outside the range of qint64 is undefined; the limit of
                // 9.0e18 lies below 2^63, about 9.22e18.
                bitRate = qint64(rate);
            }
        }
    }

    TagMap result;
    setIfValid(result, QStringLiteral("creationTime"), creation);
    setIfValid(result, QStringLiteral("modificationTime"), modification);
    // The duration changes unit here: mvhd gives seconds, the result holds milliseconds, so 150.0
    // becomes 150000.0.
    setIfValid(result, QStringLiteral("duration"),
        duration.isValid() ? QVariant(seconds * 1000.0) : QVariant());
    setIfValid(result, QStringLiteral("width"), width);
    setIfValid(result, QStringLiteral("height"), height);
    setIfValid(result, QStringLiteral("videoCodec"), videoCodec);
    setIfValid(result, QStringLiteral("audioCodec"), audioCodec);
    setIfValid(result, QStringLiteral("audioChannelCount"), channels);
    setIfValid(result, QStringLiteral("audioSampleRate"), sampleRate);
    setIfValid(result, QStringLiteral("frameCount"), frameCount);
    setIfValid(result, QStringLiteral("bitRate"), bitRate);
    result.merge(tags);
    // An empty list leaves its key out, so a missing key means that nothing of the kind was found.
    const auto addList = [&result](const QString &key, const QVariantList &list) {
        if (!list.isEmpty()) {
            result.insert(key, list);
        }
    };
    if (!ftyp.isEmpty()) {
        result.insert(QStringLiteral("ftyp"), toVariant(ftyp));
    }
    addList(QStringLiteral("moof"), moofs);
    addList(QStringLiteral("tracks"), reader.tracks);
    addList(QStringLiteral("uuidAtoms"), reader.uuidAtoms);
    addList(QStringLiteral("fragments"), reader.fragments);
    addList(QStringLiteral("chapters"), reader.chapters);
    QVariantList skippedList;
    // Copied into a variant list so that addList can take it. A type appears once for each box
    // skipped, in file order.
    for (const QString &type : skipped) {
        skippedList.append(type);
    }
    addList(QStringLiteral("skippedAtoms"), skippedList);
    return result;
}
