#include "tagreader/file/AacReader.h"

#include <string>

namespace {

// Nesting of user-data boxes deeper than any writer makes; beyond it they are skipped, so a
// crafted file cannot exhaust the stack.
constexpr int maxUdtaDepth = 16;

bool isLeftOutItem(const QString &type)
{
    static const QString leftOut[]
        = { QStringLiteral("----"), QStringLiteral("purd"), QStringLiteral("sonm"),
              QStringLiteral("soar"), QStringLiteral("soal"), QStringLiteral("apID") };
    return std::find(std::begin(leftOut), std::end(leftOut), type) != std::end(leftOut);
}

// Size and header length of the box at position; false when its size is 0 or smaller than
// its own header, which ends any walk.
bool readBoxHeader(ByteView view, qint64 position, uint64_t &size, qint64 &headerLength)
{
    size = view.u32be(position);
    headerLength = 8;
    if (size == 1) {
        size = view.u64be(position + 8);
        headerLength = 16;
    }
    return size >= uint64_t(headerLength);
}

} // namespace

bool AacAtomIterator::next()
{
    type.clear();
    if (m_end - m_position < 8) {
        return false;
    }
    uint64_t size = 0;
    qint64 headerLength = 0;
    if (!readBoxHeader(m_view, m_position, size, headerLength)) {
        return false;
    }
    const uint64_t room = uint64_t(m_end - m_position);
    if (size > room) {
        throw TagReadError(
            "range error: box of " + std::to_string(size) + " bytes in " + std::to_string(room));
    }
    type = m_view.latin1(m_position + 4, 4);
    payloadStart = m_position + headerLength;
    payloadSize = qint64(size) - headerLength;
    m_position = payloadStart + payloadSize;
    return true;
}

AacMvhdAtom parseAacMvhdAtom(const QByteArray &buffer, qint64 payloadStart, qint64 payloadSize)
{
    const ByteView p = ByteView(buffer).sub(payloadStart, payloadSize);
    AacMvhdAtom mvhd;
    mvhd.version = p.u8(0);
    mvhd.flags = p.u24be(1);
    // Version 1 widens the times and the duration to 64 bits and moves what follows.
    qint64 at = 4;
    if (mvhd.version == 1) {
        mvhd.creationTime = p.u64be(4);
        mvhd.modificationTime = p.u64be(12);
        mvhd.timeScale = p.u32be(20);
        mvhd.duration = p.u64be(24);
        at = 32;
    } else {
        mvhd.creationTime = p.u32be(4);
        mvhd.modificationTime = p.u32be(8);
        mvhd.timeScale = p.u32be(12);
        mvhd.duration = p.u32be(16);
        at = 20;
    }
    mvhd.preferredRate = p.u32be(at);
    mvhd.preferredVolume = p.u16be(at + 4);
    at += 6 + 10 + 36; // reserved bytes and the matrix
    mvhd.previewTime = p.u32be(at);
    mvhd.previewDuration = p.u32be(at + 4);
    mvhd.posterTime = p.u32be(at + 8);
    mvhd.selectionTime = p.u32be(at + 12);
    mvhd.selectionDuration = p.u32be(at + 16);
    mvhd.currentTime = p.u32be(at + 20);
    mvhd.nextTrackID = p.u32be(at + 24);
    if (mvhd.timeScale == 0) {
        // Every duration is divided by it; a movie without a time scale has no time.
        throw TagReadError("MP4 movie header has a time scale of 0");
    }
    return mvhd;
}

std::optional<AacDataAtom> readAacDataAtom(const QByteArray &buffer, qint64 start, qint64 length)
{
    AacAtomIterator children(buffer, start, length);
    try {
        if (!children.next() || children.type != QLatin1String("data")) {
            return std::nullopt;
        }
    } catch (const TagReadError &) {
        return std::nullopt; // a data box larger than its item: the item has no value
    }
    const ByteView view(buffer);
    AacDataAtom data;
    data.buffer = buffer;
    data.offset = children.payloadStart;
    data.typeData = view.u32be(data.offset);
    data.locale = view.u32be(data.offset + 4);
    data.valueOffset = data.offset + 8;
    data.valueLength = children.payloadSize - 8;
    if (data.valueLength < 0) {
        return std::nullopt; // too short to hold its type and locale words
    }
    return data;
}

AacMetaAtom parseAacMetaAtom(const QByteArray &buffer, qint64 start, qint64 length)
{
    AacMetaAtom meta;
    if (length < 4) {
        throw TagReadError("range error: meta box without version and flags");
    }
    AacAtomIterator children(buffer, start + 4, length - 4);
    while (children.next()) {
        if (children.type != QLatin1String("ilst")) {
            continue;
        }
        AacAtomIterator items(buffer, children.payloadStart, children.payloadSize);
        while (items.next()) {
            if (isLeftOutItem(items.type)) {
                continue;
            }
            meta.atoms.push_back({ buffer, items.type, items.payloadStart,
                readAacDataAtom(buffer, items.payloadStart, items.payloadSize) });
        }
    }
    return meta;
}

void walkAacAtoms(
    AacTagParser &parser, const QByteArray &buffer, qint64 start, qint64 length, int depth)
{
    const ByteView view(buffer);
    const qint64 end = start + length;
    qint64 p = start;
    while (end - p >= 8) {
        uint64_t size = 0;
        qint64 headerLength = 0;
        if (!readBoxHeader(view, p, size, headerLength)) {
            return;
        }
        const QString type = view.latin1(p + 4, 4);
        const qint64 payloadStart = p + headerLength;
        if (size > uint64_t(end - p)) {
            // A child larger than its parent: nothing after it can be placed.
            if (type == QLatin1String("mvhd") || type == QLatin1String("udta")
                || type == QLatin1String("meta")) {
                throw TagReadError("range error: " + type.toStdString() + " box of "
                    + std::to_string(size) + " bytes in " + std::to_string(end - p));
            }
            return;
        }
        const qint64 payloadSize = qint64(size) - headerLength;
        if (type == QLatin1String("mvhd")) {
            if (!parser.mvhd) {
                parser.mvhd = parseAacMvhdAtom(buffer, payloadStart, payloadSize);
            }
        } else if (type == QLatin1String("udta")) {
            if (depth < maxUdtaDepth) {
                walkAacAtoms(parser, buffer, payloadStart, payloadSize, depth + 1);
            }
        } else if (type == QLatin1String("meta")) {
            if (!parser.meta) {
                parser.meta = parseAacMetaAtom(buffer, payloadStart, payloadSize);
            }
        }
        p = payloadStart + payloadSize;
    }
}

std::unique_ptr<AacMetadata> readAacMetadata(AacTagParser parser, BufferedReader &reader)
{
    // Fewer than 8 bytes cannot hold a box header: the end of the walk.
    while (reader.remaining() >= 8) {
        const QByteArray headBytes = reader.read(8);
        const ByteView head(headBytes);
        uint64_t size = head.u32be(0);
        const QByteArray type = head.sub(4, 4).toByteArray();
        qint64 headerLength = 8;
        if (size == 1) {
            if (reader.remaining() < 8) {
                break;
            }
            size = ByteView(reader.read(8)).u64be(0);
            headerLength = 16;
        }
        if (size < uint64_t(headerLength)) {
            break; // size 0 ("to the end") or a box smaller than its header
        }
        // A box cut short by the end of the file holds what is left of it.
        const qint64 payloadSize = qint64(
            std::min<uint64_t>(size - uint64_t(headerLength), uint64_t(reader.remaining())));
        if (type == "mvhd" || type == "moov" || type == "free" || type == "meta") {
            const QByteArray payload = reader.read(payloadSize);
            if (type == "mvhd") {
                if (!parser.mvhd) {
                    parser.mvhd = parseAacMvhdAtom(payload, 0, payload.size());
                }
            } else if (type == "meta") {
                parser.meta = parseAacMetaAtom(payload, 0, payload.size());
            } else {
                walkAacAtoms(parser, payload, 0, payload.size());
            }
        } else {
            reader.skip(payloadSize);
        }
    }
    return std::make_unique<AacMetadata>(std::move(parser.meta), std::move(parser.mvhd));
}
