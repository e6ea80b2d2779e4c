#pragma once

#include "core/Log.h"
#include "tagreader/ByteView.h"
#include "tagreader/TagMap.h"

#include <QByteArray>
#include <QVariantList>

#include <functional>
#include <optional>

// The byte-buffer tag reader: one record per file content. Create it, initMediaTagReader it
// with the buffer once, then readTagsFromBytes with the same buffer. The reader recognises the
// container by its first bytes (or an ID3v1 block in its last 128) and returns one flat tag
// map. Every fault of a malformed file that a container reader does not contain itself is a
// TagReadError thrown to the caller, who treats the file as having no tags.
struct MediaTagReader
{
    QByteArray bytes; // the file content; never modified
    ByteView view; // over bytes, set once by initMediaTagReader
    qint64 position = 0; // the MP4 walk's one read position
    qint64 mdatByteTotal = 0; // sum of the sizes of the top-level mdat boxes
    QVariantList tracks;
    QVariantList uuidAtoms;
    QVariantList fragments;
    QVariantList chapters;
    bool initialised = false;
    // Nesting depth of the chapter readers, which can contain each other.
    int chapterDepth = 0;
    // Entries still allowed for lists that a count field alone can make long (composition
    // offsets, trun samples without per-sample fields), so a few bytes cannot allocate
    // without bound.
    qint64 expansionBudget = 1 << 20;

    // Whether the cover-art cache already has a picture for a name formed as the album
    // artist, "-" and the album (absent values spelled "null"); the media library sets it
    // and applies its own file-name rules. Unset means no cache file exists.
    std::function<bool(const QString &coverName)> coverCacheExists;

    // What the reader would log. It may run on a worker thread, so its lines travel with
    // its result and the caller writes them (writeLogLines) where it logs the file's other
    // lines.
    LogLines logLines;
};

// Stores bytes in the reader and resets its walk state. A second call on the same reader is a
// programming error: it changes nothing and returns false.
bool initMediaTagReader(MediaTagReader &reader, const QByteArray &bytes);
// The tag map of the container the buffer holds, or no map when none is recognised or the
// container reader stored nothing. Throws TagReadError for an MP4 field outside the buffer.
std::optional<TagMap> readTagsFromBytes(MediaTagReader &reader, const QByteArray &bytes);
// The tag map in a form for display or export: date-times as ISO 8601 texts, entries without
// a value removed, and a picture held directly as bytes under "coverArtBase64".
std::optional<TagMap> mediaTagsToJson(MediaTagReader &reader);
