/*
 * Chooses a container reader by the signatures in a buffer and passes its tag map on. A reader
 * record is filled once with the file's bytes, and the export form is then made by reading those
 * stored bytes and converting the finished map, so it needs the record set up first.
 */
#include "tagreader/MediaTagReader.h"

#include "tagreader/ContainerTagReaders.h"

#include <QDateTime>

bool initMediaTagReader(MediaTagReader &reader, const QByteArray &bytes)
{
    if (reader.initialised) {
        return false;
    }
    reader.bytes = bytes;
    // The view is taken over the reader's own array, not the parameter, so it does not depend on
    // the caller's array living on.
    reader.view = ByteView(reader.bytes);
    reader.position = 0;
    reader.mdatByteTotal = 0;
    reader.tracks.clear();
    reader.uuidAtoms.clear();
    reader.fragments.clear();
    reader.chapters.clear();
    reader.initialised = true;
    return true;
}

std::optional<TagMap> readTagsFromBytes(MediaTagReader &reader, const QByteArray &bytes)
{
    const ByteView view(bytes);
    // Twelve bytes reach to the end of the form type at offset 8, the furthest of the leading
    // signatures.
    if (view.size() < 12) {
        return std::nullopt;
    }
    if (view.matches(4, "ftyp") || view.matches(4, "moov")) {
        return readMp4Tags(reader, bytes);
    }
    if (view.matches(0, "RIFF") && view.matches(8, "WAVE")) {
        return readRiffInfoTags(reader, bytes);
    }
    if (view.matches(0, "FORM") && view.matches(8, "AIFF")) {
        return readAiffTags(reader, bytes);
    }
    if (view.matches(0, "fLaC")) {
        return readFlacTags(reader, bytes);
    }
    if (view.matches(0, "OggS")) {
        return readOggTags(reader, bytes);
    }
    // An MP3 with neither tag is not recognised, so it gets no estimated duration either.
    if (view.matches(0, "ID3") || (view.size() >= 128 && view.matches(view.size() - 128, "TAG"))) {
        return readMp3Tags(reader, bytes);
    }
    return std::nullopt;
}

static QString isoText(const QDateTime &time)
{
    // QDateTime keeps milliseconds only, so there are never microseconds to add.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

std::optional<TagMap> mediaTagsToJson(MediaTagReader &reader)
{
    const std::optional<TagMap> tags = readTagsFromBytes(reader, reader.bytes);
    if (!tags) {
        return std::nullopt;
    }
    TagMap json;
    for (const TagMap::Entry &entry : tags->entries()) {
        QVariant value = entry.second;
        if (value.metaType() == QMetaType::fromType<QDateTime>()) {
            value = isoText(value.toDateTime());
        } else if (entry.first == u"cover"
            && value.metaType() == QMetaType::fromType<QByteArray>()) {
            // Raw picture bytes leave the map here and return below as Base64 text; a cover stored
            // as a map, as the MP3 reader does, is kept.
            value = QVariant();
        }
        // Drops entries such as the duration of an MP3 for which no estimate was possible.
        if (value.isValid()) {
            json.insert(entry.first, value);
        }
    }
    const QVariant cover = tags->value(QStringLiteral("cover"));
    if (cover.metaType() == QMetaType::fromType<QByteArray>()) {
        json.insert(
            QStringLiteral("coverArtBase64"), QString::fromLatin1(cover.toByteArray().toBase64()));
    }
    return json;
}
