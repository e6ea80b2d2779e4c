#pragma once

#include <memory>
#include <optional>

#include "tagreader/file/AacMetadata.h"
#include "tagreader/file/BufferedReader.h"

// The state of one MP4 read: what has been found so far.
struct AacTagParser
{
    std::optional<AacMetaAtom> meta;
    std::optional<AacMvhdAtom> mvhd;
};

// Walks the top-level boxes of an MP4 file. Boxes that hold no tags, media data among them,
// are passed by seeking, so tags behind the media data are found without reading it. Never
// null; TagReadError for a box whose contents lie outside the bytes that hold it, or a movie
// header with a time scale of 0.
std::unique_ptr<AacMetadata> readAacMetadata(AacTagParser parser, BufferedReader &reader);

// The boxes of [start, start + length) of buffer, filling the parser; depth counts the
// nesting of user-data boxes.
void walkAacAtoms(
    AacTagParser &parser, const QByteArray &buffer, qint64 start, qint64 length, int depth = 0);
AacMvhdAtom parseAacMvhdAtom(const QByteArray &buffer, qint64 payloadStart, qint64 payloadSize);
AacMetaAtom parseAacMetaAtom(const QByteArray &buffer, qint64 start, qint64 length);
// The data box at the start of an item payload [start, start + length); absent when the
// first child is not a "data" box that fits inside the item.
std::optional<AacDataAtom> readAacDataAtom(const QByteArray &buffer, qint64 start, qint64 length);

// Steps through the child boxes of a byte range. A child whose size is smaller than its own
// header ends the range; one that overruns the range is a TagReadError.
class AacAtomIterator
{
public:
    AacAtomIterator(const QByteArray &buffer, qint64 start, qint64 length)
        : m_view(buffer)
        , m_end(start + length)
        , m_position(start)
    {
    }

    bool next();

    QString type;
    qint64 payloadStart = 0;
    qint64 payloadSize = 0;

private:
    ByteView m_view;
    qint64 m_end;
    qint64 m_position;
};
