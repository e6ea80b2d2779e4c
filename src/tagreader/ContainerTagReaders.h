#pragma once

#include "tagreader/MediaTagReader.h"

// The container readers that readTagsFromBytes chooses from. Each checks its own signature
// again; all but the MP3 and MP4 readers return no map when they stored nothing.
TagMap readMp3Tags(MediaTagReader &reader, const QByteArray &bytes);
std::optional<TagMap> readOggTags(MediaTagReader &reader, const QByteArray &bytes);
std::optional<TagMap> readFlacTags(MediaTagReader &reader, const QByteArray &bytes);
std::optional<TagMap> readAiffTags(MediaTagReader &reader, const QByteArray &bytes);
std::optional<TagMap> readRiffInfoTags(MediaTagReader &reader, const QByteArray &bytes);
TagMap readMp4Tags(MediaTagReader &reader, const QByteArray &bytes);

// The readers that store nothing give no map.
inline std::optional<TagMap> nonEmpty(const TagMap &tags)
{
    return tags.isEmpty() ? std::nullopt : std::optional<TagMap>(tags);
}

// RIFF INFO texts: strict UTF-8, else UTF-16LE, else Latin-1; trimmed, then NULs removed.
QString decodeRiffText(ByteView bytes);
// The MP3 reader's estimate from the first MPEG Layer III frame header behind a leading
// ID3v2 tag: the frame count of its Xing, Info or VBRI header, or else the audio bytes
// (neither tag counted) over the frame length.
std::optional<double> estimateMp3Duration(ByteView bytes);
// Reads a Vorbis comment list (vendor length at offset) from body into tags under the
// lower-cased names. Fields that do not lie wholly inside body end the reading.
void readVorbisComments(ByteView body, qint64 offset, TagMap &tags);
