/*
 * Holds the metadata blocks of a FLAC file as plain records and answers the common tag queries
 * from them. FlacMetadataBlock is a variant over the block records, so one vector can keep mixed
 * blocks in their order. The reader fills the records and moves the vector into FlacMetadata,
 * where it is const; the getters then pick out records by type.
 */
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "tagreader/file/TagMetadata.h"

// Decoded from the 4 bytes before each block body. length counts the body alone, without these 4
// bytes.
struct FlacMetadataBlockHeader
{
    bool isLastMetadataBlock = false;
    int blockType = 0;
    qint64 length = 0;
};

struct FlacMetadataBlockStreamInfo
{
    uint64_t minimumBlockSize = 0;
    uint64_t maximumBlockSize = 0;
    uint64_t minimumFrameSize = 0;
    uint64_t maximumFrameSize = 0;
    uint64_t sampleRate = 0;
    // The file stores this and bitsPerSample less one; the parser adds the one back, so 2 here
    // means two channels.
    uint64_t numberOfChannels = 0;
    uint64_t bitsPerSample = 0;
    uint64_t totalSamplesInStream = 0;
    // The 16 raw bytes, not hex text.
    QByteArray md5Signature;
    QString toString() const;
};

// Keeps no size or bytes of the padding; the record only marks that the block was there.
struct FlacMetadataBlockPadding
{
    QString toString() const { return QStringLiteral("FlacMetadataBlockPadding"); }
};

struct FlacMetadataBlockApplication
{
    // The first four body bytes as a big-endian number; data holds what follows them.
    uint64_t id = 0;
    QByteArray data;
    QString toString() const;
};

struct FlacMetadataSeekpoint
{
    // FLAC marks a placeholder point by setting all bits here. The parser keeps such points, so
    // code that seeks must pass over them.
    uint64_t sampleNumber = 0;
    // FLAC counts this from the first audio frame, not from the start of the file.
    uint64_t streamOffset = 0;
    uint64_t numberOfSamples = 0;
    QString toString() const;
};

struct FlacMetadataBlockSeektable
{
    std::vector<FlacMetadataSeekpoint> seekpoints;
    QString toString() const;
};

struct FlacMetadataBlockVorbisComment
{
    // The comments that decoded as UTF-8, in file order, with repeated keys and texts without '=',
    // neither of which commentMap can show in full.
    QStringList comments;
    // Lower-cased key to value; a later comment of the same key replaces an earlier one.
    QHash<QString, QString> commentMap;
    QString toString() const { return QStringLiteral("FlacMetadataBlockVorbisComment"); }
};

struct FlacMetadataCuesheetTrackIndex
{
    // Relative to the start of the track, as FLAC defines it.
    uint64_t offsetInSamples = 0;
    int indexPointNumber = 0;
    QString toString() const;
};

struct FlacMetadataCuesheetTrack
{
    uint64_t trackOffsetInSamples = 0;
    int trackNumber = 0;
    QByteArray trackISRC;
    bool trackType = false; // set for a non-audio track
    bool preEmphasis = false;
    // Equals indices.size() in a parsed track, since the parser reads exactly this many or throws.
    int numberOfTrackIndexPoints = 0;
    std::vector<FlacMetadataCuesheetTrackIndex> indices;
    QString toString() const;
};

struct FlacMetadataBlockCuesheet
{
    QByteArray mediaCatalogNumber;
    uint64_t numberOfSamples = 0;
    bool isCD = false;
    int numberOfTracks = 0;
    std::vector<FlacMetadataCuesheetTrack> tracks;
    QString toString() const;
};

struct FlacMetadataBlockPicture
{
    uint64_t pictureType = 0;
    QString mimeType;
    QString description;
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t bitsPerPixel = 0;
    uint64_t indexedColors = 0;
    QByteArray body; // the whole block body; the picture is a window on it
    // Counted from the start of body. The parser checks that offset and length stay inside body,
    // which data() relies on.
    qint64 dataOffset = 0;
    qint64 dataLength = 0;
    ByteView data() const { return ByteView(body).sub(dataOffset, dataLength); }
    QString toString() const;
};

using FlacMetadataBlock = std::variant<FlacMetadataBlockStreamInfo, FlacMetadataBlockPadding,
    FlacMetadataBlockApplication, FlacMetadataBlockSeektable, FlacMetadataBlockVorbisComment,
    FlacMetadataBlockCuesheet, FlacMetadataBlockPicture>;

QString toString(const FlacMetadataBlock &block);

class FlacMetadata : public TagMetadata
{
public:
    // Takes the vector by value and moves it on, so a caller that moves its own vector in copies
    // no blocks.
    explicit FlacMetadata(std::vector<FlacMetadataBlock> blocks)
        : blocks(std::move(blocks))
    {
    }

    std::optional<QString> album() const override;
    std::optional<QString> firstArtists() const override;
    std::optional<QString> secondArtists() const override;
    std::optional<QString> composer() const override;
    // Absent even when the file has such a comment; findFlacCommentValue can still fetch it by
    // key.
    std::optional<QString> language() const override { return std::nullopt; }
    std::optional<QString> trackName() const override;
    std::optional<QString> trackNo() const override;
    std::optional<QString> date() const override;
    std::optional<QString> lyrics() const override { return std::nullopt; }
    std::optional<QString> copyright() const override;
    std::optional<QString> publisher() const override;
    std::optional<QString> genres() const override;
    std::optional<ByteView> cover() const override;
    std::optional<qint64> duration() const override;
    QString toString() const override;

    // The value under key in the first Vorbis comment block that has it.
    std::optional<QString> findFlacCommentValue(const QString &key) const;

    const std::vector<FlacMetadataBlock> blocks;
};
