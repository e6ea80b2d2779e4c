/*
 * Answers tag queries from a list of parsed FLAC blocks and renders the block records as text. The
 * text getters defined here go through findFlacCommentValue, which searches the comment blocks in
 * list order, while cover and duration take the first picture and the first stream info block.
 * Nothing is cached, so each call scans the blocks again. The toString methods share small helpers
 * for byte arrays, record lists and flags.
 */
#include "tagreader/file/FlacMetadata.h"

namespace {

// Bytes are printed as unsigned decimals: 0x00 0xFF gives [0, 255], and an empty array gives [].
QString bytesText(const QByteArray &bytes)
{
    QStringList items;
    items.reserve(bytes.size());
    for (const char byte : bytes) {
        items.append(QString::number(uint8_t(byte)));
    }
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

// Works for a record type with a toString() const member; an empty list gives [].
template <typename T> QString listText(const std::vector<T> &items)
{
    QStringList texts;
    for (const T &item : items) {
        texts.append(item.toString());
    }
    return u'[' + texts.join(QStringLiteral(", ")) + u']';
}

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

QString FlacMetadataBlockStreamInfo::toString() const
{
    // Each arg() call fills the lowest-numbered marker still in the text, so the calls must stay
    // in the order of %1 to %9.
    return QStringLiteral("FlacMetadataBlockStreamInfo(minimumBlockSize: %1, maximumBlockSize: %2, "
                          "minimumFrameSize: %3, maximumFrameSize: %4, sampleRate: %5, "
                          "numberOfChannels: %6, bitsPerSample: %7, totalSamplesInStream: %8, "
                          "md5Signature: %9)")
        .arg(minimumBlockSize)
        .arg(maximumBlockSize)
        .arg(minimumFrameSize)
        .arg(maximumFrameSize)
        .arg(sampleRate)
        .arg(numberOfChannels)
        .arg(bitsPerSample)
        .arg(totalSamplesInStream)
        .arg(bytesText(md5Signature));
}

QString FlacMetadataBlockApplication::toString() const
{
    // The data is shown by its size only, so a large application block does not flood the text.
    return QStringLiteral("FlacMetadataBlockApplication(id: %1, data[%2])")
        .arg(id)
        .arg(data.size());
}

QString FlacMetadataSeekpoint::toString() const
{
    return QStringLiteral("FlacMetadataSeekpoint(sampleNumber: %1, streamOffset: %2, "
                          "numberOfSamples: %3)")
        .arg(sampleNumber)
        .arg(streamOffset)
        .arg(numberOfSamples);
}

QString FlacMetadataBlockSeektable::toString() const
{
    return QStringLiteral("FlacMetadataBlockSeektable(seekpoints: ") + listText(seekpoints) + u')';
}

QString FlacMetadataCuesheetTrackIndex::toString() const
{
    return QStringLiteral(
        "FlacMetadataCuesheetTrackIndex(offsetInSamples: %1, indexPointNumber: %2)")
        .arg(offsetInSamples)
        .arg(indexPointNumber);
}

QString FlacMetadataCuesheetTrack::toString() const
{
    return QStringLiteral("FlacMetadataCuesheetTrack(trackOffsetInSamples: %1, trackNumber: %2, "
                          "trackISRC: %3, trackType: %4, preEmphasis: %5, "
                          "numberOfTrackIndexPoints: %6, indices: %7)")
        .arg(trackOffsetInSamples)
        .arg(trackNumber)
        .arg(bytesText(trackISRC), flag(trackType), flag(preEmphasis))
        .arg(numberOfTrackIndexPoints)
        .arg(listText(indices));
}

QString FlacMetadataBlockCuesheet::toString() const
{
    return QStringLiteral("FlacMetadataBlockCuesheet(mediaCatalogNumber: %1, numberOfSamples: %2, "
                          "isCD: %3, numberOfTracks: %4, tracks: %5)")
        .arg(bytesText(mediaCatalogNumber))
        .arg(numberOfSamples)
        .arg(flag(isCD))
        .arg(numberOfTracks)
        .arg(listText(tracks));
}

QString FlacMetadataBlockPicture::toString() const
{
    return QStringLiteral(
        "FlacMetadataBlockPicture(pictureType: %1, mimeType: %2, description: %3, "
        "width: %4, height: %5, bitsPerPixel: %6, indexedColors: %7, data: [%8])")
        .arg(pictureType)
        .arg(mimeType, description)
        .arg(width)
        .arg(height)
        .arg(bitsPerPixel)
        .arg(indexedColors)
        .arg(dataLength);
}

QString toString(const FlacMetadataBlock &block)
{
    // The call is resolved for each type the variant can hold, so a new block type without a
    // toString() const member does not compile.
    return std::visit([](const auto &record) { return record.toString(); }, block);
}

// The parser stores keys in lower case, so lowering the argument makes the lookup ignore case:
// "ALBUM" finds a comment written as "Album=x". A key with nothing after its '=' gives an empty
// string, not an absent value.
std::optional<QString> FlacMetadata::findFlacCommentValue(const QString &key) const
{
    const QString lowerKey = key.toLower();
    for (const FlacMetadataBlock &block : blocks) {
        if (const auto *comments = std::get_if<FlacMetadataBlockVorbisComment>(&block)) {
            const auto it = comments->commentMap.constFind(lowerKey);
            if (it != comments->commentMap.constEnd()) {
                return *it;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> FlacMetadata::album() const
{
    return findFlacCommentValue(QStringLiteral("ALBUM"));
}

// PERFORMER is tried only when no comment block has ARTIST. The test is on presence, so an ARTIST
// with an empty value is still the answer.
std::optional<QString> FlacMetadata::firstArtists() const
{
    if (auto artist = findFlacCommentValue(QStringLiteral("ARTIST"))) {
        return artist;
    }
    return findFlacCommentValue(QStringLiteral("PERFORMER"));
}

// ACTOR stands in for a missing ALBUMARTIST; there is no further fallback to the track's own
// artist.
std::optional<QString> FlacMetadata::secondArtists() const
{
    if (auto albumArtist = findFlacCommentValue(QStringLiteral("ALBUMARTIST"))) {
        return albumArtist;
    }
    return findFlacCommentValue(QStringLiteral("ACTOR"));
}

std::optional<QString> FlacMetadata::composer() const
{
    return findFlacCommentValue(QStringLiteral("COMPOSER"));
}

std::optional<QString> FlacMetadata::trackName() const
{
    return findFlacCommentValue(QStringLiteral("TITLE"));
}

// The text is returned as written in the file, so a caller that wants a number has to cope with
// forms such as "3/12".
std::optional<QString> FlacMetadata::trackNo() const
{
    return findFlacCommentValue(QStringLiteral("TRACKNUMBER"));
}

std::optional<QString> FlacMetadata::date() const
{
    return findFlacCommentValue(QStringLiteral("DATE"));
}

std::optional<QString> FlacMetadata::copyright() const
{
    return findFlacCommentValue(QStringLiteral("COPYRIGHT"));
}

// Vorbis comments name the record label under ORGANIZATION, hence the different key.
std::optional<QString> FlacMetadata::publisher() const
{
    return findFlacCommentValue(QStringLiteral("ORGANIZATION"));
}

// The map holds one value per key, so of several GENRE comments in one block the last is returned;
// the block's comments list still has them all.
std::optional<QString> FlacMetadata::genres() const
{
    return findFlacCommentValue(QStringLiteral("GENRE"));
}

// The first picture block wins whatever its pictureType, so a file that lists an icon before the
// front cover yields the icon.
std::optional<ByteView> FlacMetadata::cover() const
{
    for (const FlacMetadataBlock &block : blocks) {
        if (const auto *picture = std::get_if<FlacMetadataBlockPicture>(&block)) {
            return picture->data();
        }
    }
    return std::nullopt;
}

// The result is in milliseconds: 441000 samples at 44100 Hz give 441000000 / 44100 = 10000.
// Multiplying before dividing keeps the part below a second, and the division rounds down. A total
// of 0 samples gives 0, while a missing stream info block gives an absent value.
std::optional<qint64> FlacMetadata::duration() const
{
    for (const FlacMetadataBlock &block : blocks) {
        if (const auto *info = std::get_if<FlacMetadataBlockStreamInfo>(&block)) {
            // The reader refuses a rate of 0; the test keeps a hand-made model safe too.
            if (info->sampleRate == 0) {
                return std::nullopt;
            }
            // 36-bit sample counts times 1000 stay far below 2^63.
            return qint64(info->totalSamplesInStream * 1000 / info->sampleRate);
        }
    }
    return std::nullopt;
}

QString FlacMetadata::toString() const
{
    // Only the number of blocks is added; the free toString function gives the text of a single
    // block.
    return unifiedText(QStringLiteral("FlacMetadata")) + QStringLiteral(", blocks: ")
        + QString::number(blocks.size()) + u')';
}
