// MP4 track boxes: track header, media header and handler, sample descriptions, sample sizes
// and edit lists.
#include "core/Log.h"
#include "tagreader/Mp4Box.h"

namespace {

// Types that are not listed are returned unchanged, so alac is reported as "alac". The hvc1 and
// hev1 types share one name.
QString codecName(const QString &type)
{
    static const QHash<QString, QString> names
        = { { QStringLiteral("avc1"), QStringLiteral("H.264") },
              { QStringLiteral("hvc1"), QStringLiteral("HEVC (H.265)") },
              { QStringLiteral("hev1"), QStringLiteral("HEVC (H.265)") },
              { QStringLiteral("vp08"), QStringLiteral("VP8") },
              { QStringLiteral("vp09"), QStringLiteral("VP9") },
              { QStringLiteral("mp4a"), QStringLiteral("AAC") },
              { QStringLiteral("ac-3"), QStringLiteral("AC-3") },
              { QStringLiteral("ec-3"), QStringLiteral("E-AC-3") },
              { QStringLiteral("opus"), QStringLiteral("Opus") } };
    return names.value(type, type);
}

// Decides for which sample entries readStsdAtom reads a channel count and a sample rate; other
// entries get a codec only.
bool isAudioEntry(const QString &type)
{
    return type == u"mp4a" || type == u"alac" || type == u"ac-3" || type == u"ec-3"
        || type == u"enca";
}

// The fields of a box that ends before them are treated as absent: a short box must not
// lend the bytes of whatever follows it.
bool boxHolds(const ByteView &view, const Mp4Box &box, qint64 offset, qint64 count)
{
    // The end of the box and the extent of the view are both tested, since a box may declare more
    // bytes than the view has.
    return offset >= box.payload && offset + count <= box.end() && view.has(offset, count);
}

// Returns an empty map if the box is too short for its version, and readTrakAtom then falls back
// to a size of 0 by 0.
TagMap readTkhdAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap map;
    const ByteView &view = reader.view;
    const qint64 p = box.payload;
    // Set before the checks, so that the early returns also leave the reader past the box.
    reader.position = box.end();
    if (!boxHolds(view, box, p, 1)) {
        return map;
    }
    const int version = view.u8(p);
    qint64 trackId = 0, width = 0, height = 0;
    if (version == 0 || version == 1) {
        // Version 1 widens the two times before the id from 4 to 8 bytes each, moving it from 12
        // to 20. The duration after the id widens too, so the size moves by 12, from 76 to 88.
        const qint64 idAt = version == 0 ? p + 12 : p + 20;
        const qint64 sizeAt = version == 0 ? p + 76 : p + 88;
        // Tests through to the end of the height, the last field read, which covers the id as
        // well: version 0 needs 84 bytes.
        if (!boxHolds(view, box, p, sizeAt + 8 - p)) {
            return map;
        }
        trackId = view.u32be(idAt);
        // Width and height are 16.16 fixed point and the shift keeps the whole part: 0x07800000
        // gives 1920.
        width = view.u32be(sizeAt) >> 16;
        height = view.u32be(sizeAt + 4) >> 16;
    }
    map.insert(QStringLiteral("trackId"), trackId);
    map.insert(QStringLiteral("width"), width);
    map.insert(QStringLiteral("height"), height);
    return map;
}

// Unpacks three 5-bit letters, where 1 is a and 26 is z. 0x15C7 splits into 5, 14 and 7, which is
// "eng". If any of the three is outside 1 to 26 the result is "und"; that includes all codes below
// 0x400, whose first letter is 0.
QString decodeIsoLanguage(uint16_t code)
{
    const int a = (code >> 10) & 0x1f, b = (code >> 5) & 0x1f, c = code & 0x1f;
    if (a == 0 || b == 0 || c == 0 || a > 26 || b > 26 || c > 26) {
        return QStringLiteral("und");
    }
    return QString(QChar(a + 0x60)) + QChar(b + 0x60) + QChar(c + 0x60);
}

QVariant readMdhdLanguage(MediaTagReader &reader, const Mp4Box &box)
{
    const ByteView &view = reader.view;
    const qint64 p = box.payload;
    if (!boxHolds(view, box, p, 4)) {
        return QVariant();
    }
    const int version = view.u8(p);
    uint16_t code = 0;
    if (version == 0 || version == 1) {
        // Version 1 has two times and a duration of 8 bytes instead of 4, which puts the language
        // 12 bytes later.
        const qint64 at = version == 0 ? p + 20 : p + 32;
        if (!boxHolds(view, box, at, 2)) {
            return QVariant();
        }
        code = view.u16be(at);
    }
    // An unknown version leaves the code at 0 and so gives "und", whereas a box that is too short
    // gives an invalid QVariant.
    return decodeIsoLanguage(code);
}

TagMap readStsdAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap map;
    const ByteView &view = reader.view;
    const qint64 p = box.payload;
    if (!boxHolds(view, box, p, 8)) {
        return map;
    }
    const qint64 count = view.u32be(p + 4);
    qint64 entryStart = p + 8;
    // Bounded by the declared count and by the end of the box, so a count that is too large cannot
    // lead into the next box. Entries share the same keys rather than forming a list.
    for (qint64 i = 0; i < count && entryStart < box.end(); ++i) {
        const Mp4Box entry = readBoxHeader(reader, entryStart);
        if (!entry.valid) {
            break;
        }
        map.insert(QStringLiteral("codec"), codecName(entry.type));
        if (isAudioEntry(entry.type)) {
            const qint64 q = entry.payload;
            // Channel count and sample rate are accepted together or not at all. If the entry is
            // too short for either, both keys are inserted without a value.
            const bool holds = boxHolds(view, entry, q + 16, 2) && boxHolds(view, entry, q + 24, 4);
            map.insert(QStringLiteral("audioChannelCount"),
                holds ? QVariant(qint64(view.u16be(q + 16))) : QVariant());
            // The rate is 16.16 fixed point: 0xAC440000 shifted by 16 is 44100.
            map.insert(QStringLiteral("audioSampleRate"),
                holds ? QVariant(qint64(view.u32be(q + 24) >> 16)) : QVariant());
        }
        entryStart = entry.end();
    }
    return map;
}

// Reads only the sample count, which follows the version word and the common sample size. The
// table of sizes is skipped by moving to the end of the box.
QVariant readStszAtom(MediaTagReader &reader, const Mp4Box &box)
{
    reader.position = box.end();
    if (!boxHolds(reader.view, box, box.payload + 8, 4)) {
        return QVariant();
    }
    return qint64(reader.view.u32be(box.payload + 8));
}

TagMap readStblAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap map;
    // Inserted up front so that the four keys are present even if the table has no stsd or stsz
    // child.
    map.insert(QStringLiteral("codec"), QVariant());
    map.insert(QStringLiteral("frameCount"), QVariant());
    map.insert(QStringLiteral("audioChannelCount"), QVariant());
    map.insert(QStringLiteral("audioSampleRate"), QVariant());
    walkChildren(reader, box, [&](const Mp4Box &child) {
        if (child.type == u"stsd") {
            const TagMap stsd = readStsdAtom(reader, child);
            for (const char *key : { "codec", "audioChannelCount", "audioSampleRate" }) {
                map.insert(QLatin1String(key), stsd.value(QLatin1String(key)));
            }
        } else if (child.type == u"stsz") {
            map.insert(QStringLiteral("frameCount"), readStszAtom(reader, child));
        }
    });
    return map;
}

TagMap readMinfAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap map;
    walkChildren(reader, box, [&](const Mp4Box &child) {
        if (child.type == u"stbl") {
            map.merge(readStblAtom(reader, child));
        } else if (child.type == u"stsd") {
            // A stsd found directly under minf is read too, without the stbl around it.
            map.merge(readStsdAtom(reader, child));
        }
    });
    return map;
}

// The children may come in any order, so their results wait in locals and the map is built after
// the walk.
TagMap readMdiaAtom(MediaTagReader &reader, const Mp4Box &box)
{
    QVariant language;
    QString handler;
    TagMap minf;
    walkChildren(reader, box, [&](const Mp4Box &child) {
        if (child.type == u"mdhd") {
            language = readMdhdLanguage(reader, child);
        } else if (child.type == u"hdlr") {
            // The handler type is the second four-byte word after the version word's start, at
            // offset 8. If it cannot be read the handler is empty, and the track counts as neither
            // video nor audio.
            handler = reader.view.has(child.payload + 8, 4)
                ? reader.view.latin1(child.payload + 8, 4)
                : QString();
        } else if (child.type == u"minf") {
            minf = readMinfAtom(reader, child);
        }
    });
    TagMap map;
    map.insert(QStringLiteral("isVideo"), handler == u"vide");
    map.insert(QStringLiteral("isAudio"), handler == u"soun");
    for (const char *key : { "codec", "frameCount", "audioChannelCount", "audioSampleRate" }) {
        map.insert(QLatin1String(key), minf.value(QLatin1String(key)));
    }
    map.insert(QStringLiteral("language"), language);
    return map;
}

TagMap readEdtsAtom(MediaTagReader &reader, const Mp4Box &box)
{
    QVariantList entries;
    const ByteView &view = reader.view;
    walkChildren(reader, box, [&](const Mp4Box &child) {
        if (child.type == u"elst" && view.has(child.payload + 4, 4)) {
            const qint64 count = view.u32be(child.payload + 4);
            // Entries are 12 bytes each, after 8 bytes of version and count. A payload of 28 bytes
            // holds one whole entry, and the 8 bytes left over are not read.
            qint64 entryAt = child.payload + 8;
            // The count is held to the entries the box has room for.
            for (qint64 i = 0; i < count && entryAt + 12 <= child.end(); ++i, entryAt += 12) {
                TagMap entry;
                entry.insert(QStringLiteral("duration"), qint64(view.u32be(entryAt)));
                entry.insert(QStringLiteral("mediaTime"), qint64(view.u32be(entryAt + 4)));
                // Takes the upper half of a 16.16 rate, its whole part: 0x00010000 gives 1.
                entry.insert(QStringLiteral("mediaRate"), qint64(view.u16be(entryAt + 8)));
                entries.append(toVariant(entry));
            }
        }
    });
    TagMap map;
    map.insert(QStringLiteral("entries"), entries);
    return map;
}

} // namespace

// Gathers the results of the child boxes first and assembles the track map afterwards, so a track
// has the same basic keys whichever children it contains.
TagMap readTrakAtom(MediaTagReader &reader, const Mp4Box &box)
{
    QVariant references;
    QVariant editList;
    TagMap header;
    TagMap media;
    TagMap user;
    bool referencesFirst = false;
    // A child of 32-bit size 0 runs to the end of the track box.
    walkChildren(
        reader, box,
        [&](const Mp4Box &child) {
            if (child.type == u"tkhd") {
                header = readTkhdAtom(reader, child);
            } else if (child.type == u"mdia") {
                media = readMdiaAtom(reader, child);
            } else if (child.type == u"udta") {
                // Merged rather than assigned, so a second udta box adds to the first.
                user.merge(readUdtaAtom(reader, child));
            } else if (child.type == u"tref") {
                references = readTrefAtom(reader, child);
                // True only if no edit list had been read when the references were found. It lets
                // the assembly below insert the two in the order their boxes came in.
                referencesFirst = !editList.isValid();
            } else if (child.type == u"edts") {
                editList = toVariant(readEdtsAtom(reader, child));
            } else {
                noteLogLine(reader.logLines, 4, [&] {
                    return QStringLiteral(
                               "[METADATA]: 🏷️⚠️\tTRACK:\tUnknown atom in trak: ")
                        + printableBoxType(child.type) + QStringLiteral(" @ offset ")
                        + QString::number(child.payload);
                });
            }
        },
        box.end());
    TagMap track;
    const auto addReferences = [&] {
        if (references.isValid()) {
            track.insert(QStringLiteral("trackReferences"), references);
        }
    };
    const auto addEdits = [&] {
        if (editList.isValid()) {
            track.insert(QStringLiteral("editList"), editList);
        }
    };
    if (referencesFirst) {
        addReferences();
        addEdits();
    } else {
        addEdits();
        addReferences();
    }
    // Without an mdia box there is no value to convert, and toBool turns an invalid QVariant into
    // false.
    track.insert(QStringLiteral("isAudio"), media.value(QStringLiteral("isAudio")).toBool());
    track.insert(QStringLiteral("isVideo"), media.value(QStringLiteral("isVideo")).toBool());
    // The map from readTkhdAtom is empty for a missing or short header, so width and height
    // default to 0 here. The trackId below has no such default.
    track.insert(QStringLiteral("width"),
        header.contains(QStringLiteral("width")) ? header.value(QStringLiteral("width"))
                                                 : QVariant(qint64(0)));
    track.insert(QStringLiteral("height"),
        header.contains(QStringLiteral("height")) ? header.value(QStringLiteral("height"))
                                                  : QVariant(qint64(0)));
    for (const char *key : { "codec", "frameCount", "audioChannelCount", "audioSampleRate" }) {
        track.insert(QLatin1String(key), media.value(QLatin1String(key)));
    }
    track.insert(QStringLiteral("trackId"), header.value(QStringLiteral("trackId")));
    track.insert(QStringLiteral("language"), media.value(QStringLiteral("language")));
    // The key is left out if no udta box gave any entries.
    if (!user.isEmpty()) {
        track.insert(QStringLiteral("userMetadata"), toVariant(user));
    }
    // Puts the reader at the end of the track wherever the child readers left it.
    reader.position = box.end();
    return track;
}
