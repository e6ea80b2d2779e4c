#pragma once

// Shared body of the file tag reader fuzz targets: read the bytes as a file of the given
// extension from memory, then call every getter and the text form.
#include <cstddef>
#include <cstdint>

#include "tagreader/ByteView.h"
#include "tagreader/file/TagFileReader.h"

inline int fuzzTagFile(const uint8_t *data, size_t size, const char *fileName)
{
    MemorySource source(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
        QString::fromLatin1(fileName));
    std::unique_ptr<TagMetadata> model;
    try {
        model = readTagMetadataByExtension(source);
    } catch (const TagReadError &) {
        return 0;
    }
    if (!model) {
        return 0;
    }
    qsizetype sink = 0;
    for (const auto &value :
        { model->album(), model->firstArtists(), model->secondArtists(), model->composer(),
            model->language(), model->trackName(), model->trackNo(), model->date(), model->lyrics(),
            model->copyright(), model->publisher(), model->genres() }) {
        sink += value ? value->size() : 0;
    }
    if (const auto cover = model->cover()) {
        for (qint64 i = 0; i < cover->size(); i += 4096) {
            sink += cover->u8(i);
        }
    }
    sink += model->duration().value_or(0) & 1;
    sink += model->toString().size();
    return sink < 0; // keeps the calls from being optimised away
}
