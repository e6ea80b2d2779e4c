#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "tagreader/file/TagMetadata.h"

// The "data" box that starts an item's payload. Offsets are into buffer, the body of the
// top-level box that held it.
struct AacDataAtom
{
    QByteArray buffer;
    qint64 offset = 0; // payload start
    uint32_t typeData = 0;
    uint32_t locale = 0;
    qint64 valueOffset = 0;
    qint64 valueLength = 0;
    QString toString() const;
};

// One item of an item list.
struct AacKeyValueAtom
{
    QByteArray buffer;
    QString atomType;
    qint64 offset = 0; // item payload start
    std::optional<AacDataAtom> data;
    QString toString() const;
};

struct AacMetaAtom
{
    std::vector<AacKeyValueAtom> atoms;
    QString toString() const;
};

struct AacMvhdAtom
{
    uint64_t version = 0;
    uint64_t flags = 0;
    uint64_t creationTime = 0;
    uint64_t modificationTime = 0;
    uint64_t timeScale = 0;
    uint64_t duration = 0;
    uint64_t preferredRate = 0;
    uint64_t preferredVolume = 0;
    uint64_t previewTime = 0;
    uint64_t previewDuration = 0;
    uint64_t posterTime = 0;
    uint64_t selectionTime = 0;
    uint64_t selectionDuration = 0;
    uint64_t currentTime = 0;
    uint64_t nextTrackID = 0;
    QString toString() const;
};

// Lookups of the getters, usable on their own.
const AacKeyValueAtom *findAacItem(const AacMetaAtom &meta, const QString &key);
ByteView aacDataValueBytes(const AacDataAtom &data);
// Strict UTF-8 of the first key whose first item has a data box; no value when no key
// does or when that value is not UTF-8.
std::optional<QString> findAacTextValue(
    const AacMetaAtom &meta, std::initializer_list<const char *> keys);
// The value as one unsigned big-endian number; TagReadError for more than 8 bytes.
uint64_t readAacDataNumber(const AacDataAtom &data);
std::pair<uint64_t, uint64_t> readAacTrackPair(const AacDataAtom &data);

class AacMetadata : public TagMetadata
{
public:
    AacMetadata(std::optional<AacMetaAtom> meta, std::optional<AacMvhdAtom> mvhd)
        : meta(std::move(meta))
        , mvhd(std::move(mvhd))
    {
    }

    std::optional<QString> album() const override;
    std::optional<QString> firstArtists() const override;
    std::optional<QString> secondArtists() const override;
    std::optional<QString> composer() const override;
    std::optional<QString> language() const override { return std::nullopt; }
    std::optional<QString> trackName() const override;
    std::optional<QString> trackNo() const override;
    std::optional<QString> date() const override;
    std::optional<QString> lyrics() const override;
    std::optional<QString> copyright() const override;
    std::optional<QString> publisher() const override;
    std::optional<QString> genres() const override;
    std::optional<ByteView> cover() const override;
    std::optional<qint64> duration() const override;
    QString toString() const override;

    const std::optional<AacMetaAtom> meta;
    const std::optional<AacMvhdAtom> mvhd;

private:
    std::optional<QString> text(std::initializer_list<const char *> keys) const;
};
