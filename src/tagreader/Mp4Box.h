#pragma once

#include "tagreader/MediaTagReader.h"

#include <type_traits>

// The MP4 box-header rule and the primitive readers shared by every MP4 box reader. All of
// them work at the reader's one read position and advance it; the integer readers throw
// TagReadError when their bytes run past the end of the buffer.

uint16_t readUint16Be(MediaTagReader &reader);
uint32_t readUint32Be(MediaTagReader &reader);
// A value of 2^63 or more reads as negative.
qint64 readUint64Be(MediaTagReader &reader);
// Four bytes as four Latin-1 characters; "" with the position unchanged when fewer remain.
QString readFourCharCode(MediaTagReader &reader);
bool hasBytes(const MediaTagReader &reader, qint64 count);

struct Mp4Box
{
    qint64 start = 0;
    qint64 size = 0;
    qint64 payload = 0; // first byte after the header
    QString type;
    bool valid = false;
    qint64 end() const { return start + size; }
};

// Reads the header at start (size, and the 64-bit size for a 32-bit size of 1). A box is valid
// when its size is at least 8 and it lies wholly inside the buffer. An invalid box leaves the
// read position after the header bytes that were read. With sizeZeroRunsTo > start, a 32-bit
// size of 0 means the box runs to that offset (track children).
Mp4Box readBoxHeader(MediaTagReader &reader, qint64 start, qint64 sizeZeroRunsTo = -1);
// Where a walk goes on after a child: the read position its reader left when that lies beyond
// the child's start, else the child's end, so every walk advances.
qint64 nextBoxStart(const MediaTagReader &reader, const Mp4Box &box);
// The type with every byte outside printable ASCII written as \xHH, for log lines.
QString printableBoxType(const QString &type);

// Visits the children of box in order and ends at the first invalid one; each next child
// starts at the end of the one before, so the walk always advances. A visitor that returns
// bool ends the walk by returning false.
template <typename Visit>
void walkChildren(
    MediaTagReader &reader, const Mp4Box &box, Visit visit, qint64 sizeZeroRunsTo = -1)
{
    for (qint64 at = box.payload; at < box.end();) {
        const Mp4Box child = readBoxHeader(reader, at, sizeZeroRunsTo);
        if (!child.valid) {
            return;
        }
        if constexpr (std::is_same_v<decltype(visit(child)), bool>) {
            if (!visit(child)) {
                return;
            }
        } else {
            visit(child);
        }
        at = child.end();
    }
}

// Box readers; each takes the box whose header readBoxHeader read.
TagMap readMoovAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readMvhdAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readFtypAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readTrakAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readUdtaAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readMetaAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readIlstItems(MediaTagReader &reader, const Mp4Box &box);
TagMap readMvexAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readMoofAtom(MediaTagReader &reader, const Mp4Box &box);
QVariantList readTrefAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readChapterAtom(MediaTagReader &reader, const Mp4Box &box);
std::optional<TagMap> readUuidAtom(MediaTagReader &reader, const Mp4Box &box);
TagMap readAtomFeedPayload(const QByteArray &payload);
TagMap readPlayReadyPayload(const QByteArray &payload);
