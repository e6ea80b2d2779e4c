/*
 * Holds the parsed frames of one ID3v2 tag together with the playing time and offers both through
 * the TagMetadata interface. Text, lyrics and cover are searched for in the frame list at each
 * call rather than cached.
 */
#pragma once

#include <memory>
#include <vector>

#include "tagreader/file/Id3Frames.h"
#include "tagreader/file/TagMetadata.h"

// Owns its frames, so a pointer from findId3Frame is valid only as long as this object lives. The
// const vector of unique_ptr means that an object cannot be copied or moved.
class ID3Metadata : public TagMetadata
{
public:
    ID3Metadata(std::vector<std::unique_ptr<ID3Tag>> tags, std::optional<qint64> duration)
        : tags(std::move(tags))
        , m_duration(duration)
    {
    }

    std::optional<QString> album() const override;
    std::optional<QString> firstArtists() const override;
    std::optional<QString> secondArtists() const override;
    std::optional<QString> composer() const override;
    std::optional<QString> language() const override;
    std::optional<QString> trackName() const override;
    std::optional<QString> trackNo() const override;
    std::optional<QString> date() const override;
    std::optional<QString> lyrics() const override;
    std::optional<QString> copyright() const override;
    std::optional<QString> publisher() const override;
    std::optional<QString> genres() const override;
    std::optional<ByteView> cover() const override;
    std::optional<qint64> duration() const override { return m_duration; }
    QString toString() const override;

    // The first frame of class Frame with the id.
    template <typename Frame = ID3Tag> const Frame *findId3Frame(const QString &id) const
    {
        for (const auto &tag : tags) {
            // A frame with the right id but another class is passed over and the search goes on.
            if (tag->tagId == id) {
                if (const auto *frame = dynamic_cast<const Frame *>(tag.get())) {
                    return frame;
                }
            }
        }
        return nullptr;
    }
    // The first text frame of the ids, tried in order.
    const ID3Text *findId3TextFrame(std::initializer_list<const char *> ids) const;

    const std::vector<std::unique_ptr<ID3Tag>> tags;

private:
    std::optional<QString> text(std::initializer_list<const char *> ids) const;

    // In milliseconds, as readMpegDuration computes it.
    std::optional<qint64> m_duration;
};
