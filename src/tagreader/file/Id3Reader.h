#pragma once

#include <memory>

#include <QByteArray>

#include "tagreader/file/BufferedReader.h"
#include "tagreader/file/ID3Metadata.h"

// Reads the ID3v2 tag at the reader's position and the playing time of the MPEG frames
// behind it. Null without an "ID3" header, for a version or revision byte of 0xFF, or for a
// major version other than 2, 3 and 4. A tag that runs past the end of the file or a frame
// that overruns the tag is a TagReadError. Version 2.2 frames are walked but not kept.
std::unique_ptr<ID3Metadata> readId3Metadata(BufferedReader &reader);

std::vector<std::unique_ptr<ID3Tag>> readId3v24Frames(int flags, const QByteArray &tag);
std::vector<std::unique_ptr<ID3Tag>> readId3v23Frames(int flags, const QByteArray &tag);
void skipId3v22Frames(const QByteArray &tag);
