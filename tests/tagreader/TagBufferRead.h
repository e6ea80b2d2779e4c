#pragma once

#include "tagreader/MediaTagReader.h"

// Reads one buffer through a fresh reader, as the media library does.
inline std::optional<TagMap> readBytes(
    const QByteArray &bytes, std::function<bool(const QString &)> coverCache = {})
{
    MediaTagReader reader;
    reader.coverCacheExists = std::move(coverCache);
    initMediaTagReader(reader, bytes);
    return readTagsFromBytes(reader, bytes);
}

inline TagMap mapAt(const QVariant &value) { return toTagMap(value); }
