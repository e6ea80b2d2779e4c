// Source 4: the program's own per-format file reader, run synchronously on a worker.

#include "library/MetadataSources.h"
#include "library/TagReadBudget.h"
#include "tagreader/TagText.h"
#include "tagreader/file/TagFileReader.h"

namespace {

// The file under the tag read's budget: a read past it is a read error.
class BoundedSource : public RandomAccessSource
{
public:
    // Takes over the opened file, which then lives as long as this source.
    explicit BoundedSource(std::unique_ptr<FileSource> file)
        : m_file(std::move(file))
    {
    }
    QString path() const override { return m_file->path(); }
    qint64 length() const override { return m_file->length(); }
    qint64 readAt(qint64 offset, char *dest, qint64 count) override
    {
        // The budget is asked before the file is touched; a refusal gives -1 and no bytes are
        // read.
        return tagReadAllowed(count) ? m_file->readAt(offset, dest, count) : -1;
    }

private:
    std::unique_ptr<FileSource> m_file;
};

} // namespace

// Picks a reader by the file's extension, runs it over the bounded source and copies its model
// into a CombinedMetadata. A file that cannot be opened, or for which no model comes back, gives
// nullopt.
std::optional<CombinedMetadata> readFormatTagMetadata(const QString &path)
{
    try {
        std::unique_ptr<FileSource> file = FileSource::open(path);
        if (!file) {
            return std::nullopt;
        }
        BoundedSource source(std::move(file));
        const std::unique_ptr<TagMetadata> model = readTagMetadataByExtension(source);
        if (!model) {
            return std::nullopt;
        }
        CombinedMetadata r;
        readDigitPair(model->trackNo(), r.trackNumber, r.albumLength);
        // A duration of zero or less leaves the field unset instead of storing a false length.
        if (const auto ms = model->duration(); ms && *ms > 0) {
            r.duration = double(*ms);
        }
        if (const auto date = model->date()) {
            // The year is the first four characters, so "1999-05-01" hands "1999" to tagInteger.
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
        // An exception thrown while reading costs this source its whole result, including fields
        // already copied.
        return std::nullopt;
    }
}
