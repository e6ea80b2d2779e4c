/*
 * Parses in-memory bytes into tag metadata for tests, picking the reader by the file name alone,
 * and hands the result back as the model type the test expects.
 */
#pragma once

#include <memory>

#include "ByteBuilder.h"
#include "tagreader/file/TagFileReader.h"

// Reads bytes as a file of the given name through the extension dispatch.
inline std::unique_ptr<TagMetadata> readTagBytes(const QByteArray &bytes, const QString &name)
{
    MemorySource source(bytes, name);
    return readTagMetadataByExtension(source);
}

template <typename Model>
std::unique_ptr<Model> readModel(const QByteArray &bytes, const QString &name)
{
    std::unique_ptr<TagMetadata> model = readTagBytes(bytes, name);
    auto *typed = dynamic_cast<Model *>(model.get());
    if (!typed) {
        return nullptr;
    }
    // Gives up ownership only after the cast has succeeded; on a mismatch model still deletes the
    // object.
    model.release();
    return std::unique_ptr<Model>(typed);
}

inline QString text(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("<none>");
}
