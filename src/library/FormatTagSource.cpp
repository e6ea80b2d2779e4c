// Source 4: the program's own per-format file reader, run synchronously on a worker.

#include "library/MetadataSources.h"
#include "tagreader/file/TagFileReader.h"
#include "tagreader/TagText.h"

std::optional<CombinedMetadata> readFormatTagMetadata(const QString &path)
{
    try {
        const std::unique_ptr<FileSource> source = FileSource::open(path);
        if (!source) {
            return std::nullopt;
        }
        const std::unique_ptr<TagMetadata> model = readTagMetadataByExtension(*source);
        if (!model) {
            return std::nullopt;
        }
        CombinedMetadata r;
        readDigitPair(model->trackNo(), r.trackNumber, r.albumLength);
        if (const auto ms = model->duration(); ms && *ms > 0) {
            r.duration = double(*ms);
        }
        if (const auto date = model->date()) {
            r.year = tagInteger(date->left(4));
        }
        if (const auto genres = model->genres()) {
            r.genres = splitGenres(*genres);
        }
        r.title = model->trackName();
        r.artist = model->firstArtists();
        r.albumArtist = model->secondArtists();
        r.album = model->album();
        r.copyright = model->copyright();
        r.language = model->language();
        r.composer = model->composer();
        r.publisher = model->publisher();
        return r;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
