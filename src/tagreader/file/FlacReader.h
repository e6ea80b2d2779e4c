#pragma once

#include <memory>
#include <optional>

#include <QByteArray>

#include "tagreader/file/BufferedReader.h"
#include "tagreader/file/FlacMetadata.h"

// Reads the metadata blocks at the front of a FLAC file; null when the file does not start
// with "fLaC". A block that runs past the end of the file, a body shorter than its fields or
// a STREAMINFO sample rate of 0 is a TagReadError. The audio frames are never read.
std::unique_ptr<FlacMetadata> readFlacMetadata(BufferedReader &reader);

// The record of one block body; absent for the reserved types 7 to 127.
std::optional<FlacMetadataBlock> parseFlacBlock(
    const FlacMetadataBlockHeader &header, const QByteArray &body);
