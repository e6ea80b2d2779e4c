// MP4 fragment defaults, movie fragments, track references, chapters and uuid boxes.
#include "tagreader/Mp4Box.h"
#include "tagreader/TextDecoding.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace {

// Chapter boxes can nest each other; deeper nesting than this is not read.
constexpr int maxChapterDepth = 16;

// Takes count entries from the reader's budget; false when it is spent.
bool spendBudget(MediaTagReader &reader, qint64 count)
{
    if (count > reader.expansionBudget) {
        // A refused request also empties the budget. With 100 left, a request for 150 fails and a
        // later one for 10 fails as well, so expansion stops for good; a request for 0 still
        // succeeds.
        reader.expansionBudget = 0;
        return false;
    }
    reader.expansionBudget -= count;
    return true;
}

// Reads the fixed part, a version byte, 24 bits of flags and the track number, and then the
// optional fields from byte 8. Each flag bit says whether its field is stored, and absent fields
// take no space, so an offset depends on all the flags before it.
TagMap readTfhdAtom(MediaTagReader &reader, const Mp4Box &box)
{
    // Fields are read inside the box only: one that passes the box end is a range error.
    const ByteView view = reader.view.sub(box.payload, box.end() - box.payload);
    TagMap record;
    const uint32_t flags = view.u24be(1);
    record.insert(QStringLiteral("version"), qint64(view.u8(0)));
    record.insert(QStringLiteral("flags"), qint64(flags));
    record.insert(QStringLiteral("track_ID"), qint64(view.u32be(4)));
    qint64 at = 8;
    if (flags & 0x01) {
        // Kept unsigned, so an offset of 2^63 or more stays positive, unlike a value from
        // readUint64Be.
        record.insert(
            QStringLiteral("base_data_offset"), QVariant::fromValue(quint64(view.u64be(at))));
        at += 8;
    }
    const struct
    {
        uint32_t flag;
        const char *key;
    } fields[] = { { 0x02, "sample_description_index" }, { 0x08, "default_sample_duration" },
        { 0x10, "default_sample_size" }, { 0x20, "default_sample_flags" } };
    // The table order is the storage order and must stay so. With flags 0x0A the description index
    // is at byte 8 and the duration at byte 12; adding flag 0x01 moves both 8 bytes further.
    for (const auto &field : fields) {
        if (flags & field.flag) {
            record.insert(QLatin1String(field.key), qint64(view.u32be(at)));
            at += 4;
        }
    }
    reader.position = box.end();
    return record;
}

// Reads a run of samples. The flags choose the optional run fields and which of four 32-bit values
// every sample carries, so all samples in one run have the same layout.
TagMap readTrunAtom(MediaTagReader &reader, const Mp4Box &box)
{
    const ByteView view = reader.view.sub(box.payload, box.end() - box.payload);
    TagMap record;
    const int version = view.u8(0);
    const uint32_t flags = view.u24be(1);
    const qint64 count = view.u32be(4);
    record.insert(QStringLiteral("version"), qint64(version));
    record.insert(QStringLiteral("flags"), qint64(flags));
    record.insert(QStringLiteral("sample_count"), count);
    qint64 at = 8;
    if (flags & 0x01) {
        record.insert(QStringLiteral("data_offset"), qint64(view.s32be(at)));
        at += 4;
    }
    if (flags & 0x04) {
        record.insert(QStringLiteral("first_sample_flags"), qint64(view.u32be(at)));
        at += 4;
    }
    // Between 0 and 16 bytes per sample. Flags 0x300 give 8: a duration and a size.
    const int perSample = ((flags & 0x100) ? 4 : 0) + ((flags & 0x200) ? 4 : 0)
        + ((flags & 0x400) ? 4 : 0) + ((flags & 0x800) ? 4 : 0);
    // Checked before any sample is built, so an oversized count fails at once instead of filling a
    // list first. Dividing avoids a product: with 100 bytes left and 8 per sample, at most 12
    // samples pass.
    if (perSample > 0 && count > view.remaining(at) / perSample) {
        throw TagReadError("range error: trun samples pass the end of their box");
    }
    // Samples without fields cost no bytes; their number is held to the reader's budget.
    const qint64 listed = perSample > 0 ? count : (spendBudget(reader, count) ? count : 0);
    QVariantList samples;
    for (qint64 i = 0; i < listed; ++i) {
        TagMap sample;
        if (flags & 0x100) {
            sample.insert(QStringLiteral("duration"), qint64(view.u32be(at)));
            at += 4;
        }
        if (flags & 0x200) {
            sample.insert(QStringLiteral("size"), qint64(view.u32be(at)));
            at += 4;
        }
        if (flags & 0x400) {
            sample.insert(QStringLiteral("flags"), qint64(view.u32be(at)));
            at += 4;
        }
        if (flags & 0x800) {
            const uint32_t offset = view.u32be(at);
            // Version 0 stores this offset unsigned, other versions signed: 0xFFFFFFFF is
            // 4294967295 in the first case and -1 in the second.
            sample.insert(QStringLiteral("composition_time_offset"),
                version != 0 ? qint64(int32_t(offset)) : qint64(offset));
            at += 4;
        }
        samples.append(toVariant(sample));
    }
    record.insert(QStringLiteral("samples"), samples);
    reader.position = box.end();
    return record;
}

// Puts the tfhd fields directly into the record and collects runs under "truns" in file order. A
// traf without a run has no such key.
TagMap readTrafAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap record;
    walkChildren(reader, box, [&](const Mp4Box &child) {
        if (child.type == u"tfhd") {
            record.merge(readTfhdAtom(reader, child));
        } else if (child.type == u"trun") {
            valueInPlace<QVariantList>(record, QStringLiteral("truns"))
                .append(toVariant(readTrunAtom(reader, child)));
        }
    });
    return record;
}

QString readChapterName(MediaTagReader &reader, const Mp4Box &box)
{
    const qint64 length = box.end() - box.payload;
    // The length can be negative: a header with a 64-bit size is 16 bytes long, yet a size of 8
    // passes as valid, which puts payload beyond end().
    if (length <= 0 || !reader.view.has(box.payload, length)) {
        return QString();
    }
    return decodeUtf8OrBase64(reader.view.sub(box.payload, length)).trimmed();
}

// Expands run-length pairs into one offset per sample: the pair (3, 512) adds 512 three times. The
// first 4 payload bytes, version and flags, are skipped.
QVariantList readCttsAtom(MediaTagReader &reader, const Mp4Box &box)
{
    reader.position = box.payload + 4;
    const qint64 count = readUint32Be(reader);
    QVariantList offsets;
    // The count comes from the file, but each round consumes 8 bytes, so an excessive count ends
    // with the TagReadError of readUint32Be when the buffer runs out.
    for (qint64 i = 0; i < count; ++i) {
        const qint64 samples = readUint32Be(reader);
        const qint64 offset = readUint32Be(reader);
        // Each entry expands into one offset per sample; a few bytes must not fill memory.
        const qint64 listed = spendBudget(reader, samples) ? samples : 0;
        for (qint64 s = 0; s < listed; ++s) {
            offsets.append(offset);
        }
    }
    return offsets;
}

// Reads the chap children of a chpl box. It calls readChapterAtom, which calls back here for a
// nested chpl; the depth count kept on the reader bounds that recursion.
QVariantList readChapterListAtom(MediaTagReader &reader, const Mp4Box &box)
{
    QVariantList list;
    for (qint64 at = box.payload; at < box.end();) {
        const Mp4Box child = readBoxHeader(reader, at);
        if (child.size < 8 || !child.valid) {
            break;
        }
        if (child.type == u"chap") {
            list.append(toVariant(readChapterAtom(reader, child)));
            // Continues where the chapter reader stopped. A position inside the child is used as
            // it stands, where nextBoxStart would go to the child's end; being beyond child.start
            // is enough for the walk to advance.
            at = reader.position > child.start ? reader.position : child.end();
        } else {
            at = child.end();
        }
    }
    return list;
}

// Writes 16 bytes as 32 hex digits grouped 8-4-4-4-12, in stored order without byte swapping.
// toHex gives lower case, and the keys of both uuid tables must be lower case to match.
QString identifierText(ByteView id)
{
    const QString hex = QString::fromLatin1(id.toByteArray().toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4)
        + u'-' + hex.mid(20, 12);
}

// Names an identifier independently of uuidPayloadParsers, so supporting a new one can mean an
// entry in each table. The first id here, for instance, has a name but no parser, and its payload
// is reported only as raw bytes.
QString uuidDescription(const QString &id)
{
    static const QHash<QString, QString> names = {
        { QStringLiteral("a2394f52-5a9b-4f14-a244-6c427c648df4"), QStringLiteral("Dolby Vision") },
        { QStringLiteral("9a04f079-9840-4286-ab92-e65be0885f95"), QStringLiteral("PlayReady DRM") },
        { QStringLiteral("94ce86fb-07ff-4f43-adb8-93d2fa968ca2"),
            QStringLiteral("Content Protection System (CPS)") },
        { QStringLiteral("6d1d9b05-42d5-44e6-80e2-14cbbf3f2400"), QStringLiteral("FairPlay DRM") },
        { QStringLiteral("b4413586-cb94-5188-ae86-17fae6a70a5a"),
            QStringLiteral("QuickTime Metadata") },
        { QStringLiteral("fbffecb5-bb5c-4c4b-95e3-7e03eb807b18"),
            QStringLiteral("Atom Feed ID (Namespace 5)") },
        { QStringLiteral("f7f7f7f7-f7f7-f7f7-f7f7-f7f7f7f7f7f7"),
            QStringLiteral("Sample Placeholder UUID") },
        { QStringLiteral("00000000-0000-0000-0000-000000000000"), QStringLiteral("Nil UUID") },
        { QStringLiteral("00000000-0000-0000-0000-000000000001"),
            QStringLiteral("Reserved for future use") },
        { QStringLiteral("00000000-0000-0000-0000-000000000002"),
            QStringLiteral("Reserved for future use") }
    };
    return names.value(id, QStringLiteral("Unknown UUID"));
}

using PayloadParser = std::function<TagMap(const QByteArray &)>;

PayloadParser rawParser(const char *key)
{
    // The lambda keeps the pointer, not a copy of the text. The parsers live in a static table, so
    // key must be a string literal or something else that lasts as long.
    return [key](const QByteArray &payload) {
        TagMap map;
        map.insert(QLatin1String(key), payload);
        return map;
    };
}

const QHash<QString, PayloadParser> &uuidPayloadParsers()
{
    static const QHash<QString, PayloadParser> parsers = {
        { QStringLiteral("be7acfcb-97a9-42e8-9c71-999491e3afac"),
            [](const QByteArray &payload) {
                TagMap map;
                map.insert(QStringLiteral("xmp"), QString::fromLatin1(payload));
                return map;
            } },
        { QStringLiteral("a2394f52-5a9b-4f14-a244-6b0f2f797f1c"), rawParser("gaplessInfoRaw") },
        { QStringLiteral("d263fd48-25b8-4f87-b0c4-63c70306c1f5"), rawParser("dolbyVisionRaw") },
        { QStringLiteral("9a04f079-9840-4286-ab92-e65be0885f95"), readPlayReadyPayload },
        { QStringLiteral("6d1d9b05-42d5-44e6-80e2-14cbbf3f2400"), rawParser("fairPlayRaw") },
        { QStringLiteral("b4413586-cb94-5188-ae86-17fae6a70a5a"),
            rawParser("quickTimeMetadataRaw") },
        { QStringLiteral("94ce86fb-07ff-4f43-adb8-93d2fa968ca2"), rawParser("cpsRaw") },
        { QStringLiteral("fbffecb5-bb5c-4c4b-95e3-7e03eb807b18"), readAtomFeedPayload },
        { QStringLiteral("f7f7f7f7-f7f7-f7f7-f7f7-f7f7f7f7f7f7"),
            rawParser("samplePlaceholderRaw") }
    };
    return parsers;
}

// Reads a whole document and gives the first element of the qualified name: its text content,
// or the element written back as XML. An error text when the document is not well-formed or
// has no such element. QXmlStreamReader resolves no external entity and limits expansion.
struct XmlFind
{
    QString found;
    QString error;
};

// Copies tokens while depth is above 0, which holds from the matching start tag to its end tag.
// The name is compared with its prefix, so "title" does not match "dc:title".
XmlFind findXmlElement(const QString &text, const QString &name, bool asXml)
{
    QXmlStreamReader xml(text);
    XmlFind result;
    QString written;
    QXmlStreamWriter writer(&written);
    int depth = 0; // inside the element when > 0
    bool done = false;
    // Reading goes on after the element is complete, because an error later in the document must
    // still discard the result.
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (!done && depth == 0 && token == QXmlStreamReader::StartElement
            && xml.qualifiedName() == name) {
            depth = 1;
            if (asXml) {
                writer.writeCurrentToken(xml);
            }
            // The start tag has been counted and written here; falling through would count it a
            // second time, and its end tag would not bring depth back to 0.
            continue;
        }
        if (depth > 0) {
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            } else if (token == QXmlStreamReader::Characters && !asXml) {
                // Text of nested elements is included: <title>A<b>B</b></title> gives "AB".
                result.found += xml.text();
            }
            // Written after depth is lowered but still within this branch, so the closing tag of
            // the element itself is part of the output.
            if (asXml && token != QXmlStreamReader::Invalid) {
                writer.writeCurrentToken(xml);
            }
            if (depth == 0) {
                done = true;
            }
        }
    }
    if (xml.hasError()) {
        return { QString(), xml.errorString() };
    }
    if (!done) {
        return { QString(), QStringLiteral("no %1 element").arg(name) };
    }
    if (asXml) {
        result.found = written;
    }
    return result;
}

} // namespace

// Gives one entry per trex child, or an empty record when there is none, which readMoovAtom uses
// to leave the box out.
TagMap readMvexAtom(MediaTagReader &reader, const Mp4Box &box)
{
    QVariantList trex;
    walkChildren(reader, box, [&](const Mp4Box &child) {
        if (child.type == u"trex") {
            reader.position = child.payload + 4;
            TagMap entry;
            // The keys are in storage order, since each read advances the position: trackId comes
            // from payload + 4 and sampleFlags from payload + 20. Reordering them would attach
            // values to the wrong names.
            for (const char *key :
                { "trackId", "sampleDescIndex", "sampleDuration", "sampleSize", "sampleFlags" }) {
                entry.insert(QLatin1String(key), qint64(readUint32Be(reader)));
            }
            trex.append(toVariant(entry));
        }
    });
    TagMap record;
    if (!trex.isEmpty()) {
        record.insert(QStringLiteral("trex"), trex);
    }
    return record;
}

// Walks the children by hand instead of with walkChildren because two kinds of child set the next
// start themselves. Fragments and chapters are appended in file order, and their keys exist only
// if such a child was found.
TagMap readMoofAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap record;
    for (qint64 at = box.payload; at < box.end();) {
        const Mp4Box child = readBoxHeader(reader, at);
        if (!child.valid) {
            break;
        }
        qint64 next = child.end();
        if (child.type == u"mfhd") {
            record.insert(QStringLiteral("sequenceNumber"),
                reader.view.has(child.payload, 8) ? qint64(reader.view.u32be(child.payload + 4))
                                                  : qint64(0));
            // The body is taken as 8 bytes, version and flags plus the sequence number, whatever
            // size the header gives. The walk still advances, as payload lies beyond the start.
            next = child.payload + 8;
        } else if (child.type == u"traf") {
            valueInPlace<QVariantList>(record, QStringLiteral("traf"))
                .append(toVariant(readTrafAtom(reader, child)));
        } else if (child.type == u"chap" || child.type == u"chpl") {
            valueInPlace<QVariantList>(record, QStringLiteral("chapters"))
                .append(toVariant(readChapterAtom(reader, child)));
            next = reader.position > child.start ? reader.position : child.end();
        }
        at = next;
    }
    return record;
}

QVariantList readTrefAtom(MediaTagReader &reader, const Mp4Box &box)
{
    QVariantList list;
    walkChildren(reader, box, [&](const Mp4Box &child) {
        if (child.type == u"chap") {
            TagMap entry;
            entry.insert(QStringLiteral("type"), QStringLiteral("chap"));
            // The chap child is read as a box of chapter boxes. An entry is added even when that
            // gives an empty map.
            entry.insert(QStringLiteral("data"), toVariant(readChapterAtom(reader, child)));
            list.append(toVariant(entry));
        }
    });
    reader.position = box.end();
    return list;
}

// Collects a chapter's name, time, nested list and offsets. On return the position is what
// readMoofAtom and readChapterListAtom continue from: the end of the last child read, or just
// after the header bytes of an invalid one.
TagMap readChapterAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap record;
    // The count covers chapters that are currently open, not all chapters in the file. With 16
    // open, the next nested one gives an empty record and is skipped whole.
    if (reader.chapterDepth >= maxChapterDepth) {
        reader.position = box.end();
        return record;
    }
    ++reader.chapterDepth;
    try {
        for (qint64 at = box.payload; at < box.end();) {
            const Mp4Box child = readBoxHeader(reader, at);
            if (!child.valid) {
                break;
            }
            if (child.type == u"name") {
                record.insert(QStringLiteral("name"), readChapterName(reader, child));
            } else if (child.type == u"time") {
                record.insert(QStringLiteral("time"),
                    reader.view.has(child.payload, 4) ? qint64(reader.view.u32be(child.payload))
                                                      : qint64(0));
            } else if (child.type == u"chpl") {
                record.insert(QStringLiteral("chapterList"), readChapterListAtom(reader, child));
            } else if (child.type == u"ctts") {
                record.insert(QStringLiteral("compositionOffsets"), readCttsAtom(reader, child));
            }
            at = child.end();
            // Some child readers, such as readChapterName, do not move the position and others may
            // stop early, so it is set here for the callers that resume from it.
            reader.position = at;
        }
    } catch (...) {
        --reader.chapterDepth;
        throw;
    }
    --reader.chapterDepth;
    return record;
}

// Reports the identifier, its description and the raw payload, and merges in the parsed keys when
// a parser is registered. No value is returned only when the 16 identifier bytes are missing.
std::optional<TagMap> readUuidAtom(MediaTagReader &reader, const Mp4Box &box)
{
    if (!reader.view.has(box.payload, 16)) {
        reader.position = box.end();
        return std::nullopt;
    }
    const QString id = identifierText(reader.view.sub(box.payload, 16));
    TagMap record;
    record.insert(QStringLiteral("uuid"), id);
    record.insert(QStringLiteral("description"), uuidDescription(id));
    // What remains after the header and the identifier: a 48-byte box with an 8-byte header leaves
    // 48 - 8 - 16 = 24. A box too small for its identifier gives a negative number, which is
    // recorded, but no payload is read.
    const qint64 payloadSize = box.size - (box.payload - box.start) - 16;
    record.insert(QStringLiteral("payloadSize"), payloadSize);
    if (payloadSize > 0 && reader.view.has(box.payload + 16, payloadSize)) {
        const QByteArray payload = reader.view.sub(box.payload + 16, payloadSize).toByteArray();
        record.insert(QStringLiteral("payload"), payload);
        const auto parser = uuidPayloadParsers().constFind(id);
        if (parser != uuidPayloadParsers().constEnd()) {
            record.merge((*parser)(payload));
        }
    }
    reader.position = box.end();
    return record;
}

// Keeps the full text in either case and adds the title or the parse error. The title is the first
// such element anywhere in the document, not necessarily a direct child of the feed.
TagMap readAtomFeedPayload(const QByteArray &payload)
{
    const QString text = QString::fromLatin1(payload);
    const XmlFind title = findXmlElement(text, QStringLiteral("title"), false);
    TagMap map;
    map.insert(QStringLiteral("atomFeedXml"), text);
    if (title.error.isEmpty()) {
        map.insert(QStringLiteral("feedTitle"), title.found);
    } else {
        map.insert(QStringLiteral("parseError"), title.error);
    }
    return map;
}

TagMap readPlayReadyPayload(const QByteArray &payload)
{
    const ByteView bytes(payload);
    const auto decoded = decodeUtf16Le(bytes);
    // Base64 text has no "<", so findXmlElement fails on it and the payload ends up in the hex
    // branch below.
    const QString text = decoded ? *decoded : QString::fromLatin1(payload.toBase64());
    const XmlFind header = findXmlElement(text, QStringLiteral("WRMHEADER"), true);
    TagMap map;
    if (header.error.isEmpty()) {
        map.insert(QStringLiteral("playReadyXml"), text);
        // This is the element written anew by the XML writer, so its formatting may differ from
        // the same part of playReadyXml.
        map.insert(QStringLiteral("rightsManagementHeader"), header.found);
    } else {
        map.insert(QStringLiteral("playReadyRawHex"), QString::fromLatin1(payload.toHex()));
        map.insert(QStringLiteral("parseError"), header.error);
    }
    return map;
}
