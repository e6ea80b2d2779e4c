#pragma once

#include <memory>

#include <QString>

#include <qcoro/qcorotask.h>

#include "tagreader/file/RandomAccessSource.h"
#include "tagreader/file/TagMetadata.h"

// The extension that picks the reader: the text after the last "." of the whole path,
// lower-cased; empty without a "." or when the path ends with one.
QString tagFileExtension(const QString &path);

// Reads the tags of an open source with the reader its path's extension names: ID3Metadata
// for "mp3", AacMetadata for "aac", "m4p", "m4a", "m4b", "mp4" and "3gp", FlacMetadata for
// "flac". Null for any other extension and for a file without the format's marker. Throws
// TagReadError for a file whose structure runs outside its bytes.
std::unique_ptr<TagMetadata> readTagMetadataByExtension(RandomAccessSource &source);

struct TagReadResult
{
    std::shared_ptr<const TagMetadata> metadata; // null: no tags from this reader
    QString error; // why the read failed, empty when it did not
};

// Opens the file read-only and reads it off the event loop. Never throws: a file that
// cannot be opened or read gives no metadata, the error and one log line.
QCoro::Task<TagReadResult> readTagMetadata(QString path);
