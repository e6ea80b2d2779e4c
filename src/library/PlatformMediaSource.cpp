// Source 5: FFmpeg's libavformat: the metadata dictionaries of the container and of its
// streams, its duration and bit rate, the sample rate and channels of its audio stream, and
// an attached picture stream.

#include <memory>
#include <vector>

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "library/MetadataSources.h"
#include "library/MimeType.h"
#include "library/TagReadBudget.h"

namespace {

struct InputCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};

// FFmpeg reads the file through this, under the tag read's budget: a read past it is the
// end of the file, so no demuxer can scan gigabytes looking for a frame.
class BoundedInput
{
public:
    explicit BoundedInput(const QString &path)
        : m_file(path)
    {
    }
    ~BoundedInput()
    {
        if (m_io) {
            av_freep(&m_io->buffer);
            avio_context_free(&m_io);
        }
    }
    BoundedInput(const BoundedInput &) = delete;
    BoundedInput &operator=(const BoundedInput &) = delete;

    AVIOContext *open()
    {
        constexpr int bufferSize = 64 * 1024;
        if (!m_file.open(QIODevice::ReadOnly)) {
            return nullptr;
        }
        auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
        if (!buffer) {
            return nullptr;
        }
        m_io = avio_alloc_context(
            buffer, bufferSize, 0, this, &BoundedInput::read, nullptr, &BoundedInput::seek);
        if (!m_io) {
            av_free(buffer);
        }
        return m_io;
    }

private:
    static int read(void *opaque, uint8_t *buffer, int size)
    {
        auto *self = static_cast<BoundedInput *>(opaque);
        if (!tagReadAllowed(size)) {
            return AVERROR_EOF;
        }
        const qint64 got = self->m_file.read(reinterpret_cast<char *>(buffer), size);
        return got > 0 ? int(got) : AVERROR_EOF;
    }
    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *self = static_cast<BoundedInput *>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->m_file.size();
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += self->m_file.pos();
            break;
        case SEEK_END:
            offset += self->m_file.size();
            break;
        default:
            return -1;
        }
        return self->m_file.seek(offset) ? offset : -1;
    }

    QFile m_file;
    AVIOContext *m_io = nullptr;
};

// The tag dictionaries in the order they are asked: the container's, then those of the
// first sound stream and of the first moving-picture stream (Ogg keeps every tag on the
// stream, WebM may keep the album there). The first that has a key gives its value.
using Dictionaries = std::vector<AVDictionary *>;

std::optional<QString> entry(const Dictionaries &dictionaries, const char *key)
{
    for (AVDictionary *metadata : dictionaries) {
        const AVDictionaryEntry *found = av_dict_get(metadata, key, nullptr, 0);
        if (!found || !found->value) {
            continue;
        }
        const QString text = QString::fromUtf8(found->value).trimmed();
        if (!text.isEmpty()) {
            return text;
        }
    }
    return std::nullopt;
}

Dictionaries tagDictionaries(const AVFormatContext &context)
{
    Dictionaries dictionaries { context.metadata };
    for (const AVMediaType type : { AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_VIDEO }) {
        for (unsigned int i = 0; i < context.nb_streams; ++i) {
            const AVStream &stream = *context.streams[i];
            if (stream.codecpar->codec_type == type
                && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                dictionaries.push_back(stream.metadata);
                break;
            }
        }
    }
    return dictionaries;
}

// Whether a player would play the stream: sound with a rate and channels, or moving pictures
// with a size. FFmpeg opens files of any name and finds streams without parameters in a
// text file named like FLAC; a cover picture is no stream, and neither is the one picture
// of an image file, which FFmpeg opens through its image demuxers ("image2", "image2pipe",
// "<codec>_pipe") whatever the file is named.
bool playsAsMedia(const AVFormatContext &context, const AVStream &stream)
{
    const AVCodecParameters &codec = *stream.codecpar;
    if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) {
        return false;
    }
    if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        return codec.sample_rate > 0 && codec.ch_layout.nb_channels > 0;
    }
    if (codec.codec_type != AVMEDIA_TYPE_VIDEO || codec.width <= 0 || codec.height <= 0) {
        return false;
    }
    const QByteArray demuxer(context.iformat ? context.iformat->name : "");
    return !demuxer.startsWith("image2") && !demuxer.endsWith("_pipe");
}

std::pair<std::optional<qint64>, std::optional<qint64>> pair(const std::optional<QString> &text)
{
    if (!text) {
        return {};
    }
    const QStringList parts = text->split(u'/');
    return { tagInteger(parts[0]), parts.size() > 1 ? tagInteger(parts[1]) : std::nullopt };
}

} // namespace

std::optional<CombinedMetadata> readPlatformMediaMetadata(const QString &path, LogLines &lines)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(quiet);
    try {
        BoundedInput input(path);
        AVIOContext *io = input.open();
        AVFormatContext *opened = io ? avformat_alloc_context() : nullptr;
        if (!opened) {
            return std::nullopt;
        }
        opened->pb = io;
        opened->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Polled by FFmpeg while it reads: the tag read's time bound and the shutdown.
        opened->interrupt_callback.callback = [](void *budget) {
            return budget && static_cast<TagReadBudget *>(budget)->fileAbandoned() ? 1 : 0;
        };
        opened->interrupt_callback.opaque = TagReadBudget::current();
        if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr)
            < 0) {
            return std::nullopt; // FFmpeg has freed the context
        }
        const std::unique_ptr<AVFormatContext, InputCloser> context(opened);
        if (avformat_find_stream_info(context.get(), nullptr) < 0) {
            return std::nullopt;
        }
        const Dictionaries metadata = tagDictionaries(*context);
        // A stream's title in Matroska or MP4 names the track ("Stereo", "English"), not the
        // song: a stream gives the title only where the container has no tags at all.
        const Dictionaries titleFrom
            = av_dict_count(context->metadata) ? Dictionaries { context->metadata } : metadata;
        CombinedMetadata r;
        r.title = entry(titleFrom, "title");
        r.album = entry(metadata, "album");
        r.albumArtist = entry(metadata, "album_artist");
        r.trackArtistNames = splitNameList(entry(metadata, "artist").value_or(QString()));
        std::tie(r.trackNumber, r.albumLength) = pair(entry(metadata, "track"));
        r.discNumber = pair(entry(metadata, "disc")).first;
        r.year = tagInteger(entry(metadata, "date").value_or(QString()).left(4));
        r.genres = splitGenres(entry(metadata, "genre").value_or(QString()));
        r.authorName = entry(metadata, "author");
        r.writerName = entry(metadata, "lyricist");
        if (context->iformat && context->iformat->mime_type) {
            r.mimeType = QString::fromUtf8(context->iformat->mime_type).section(u',', 0, 0);
        }
        if (context->duration > 0) {
            r.duration = double(context->duration) / 1000.0;
        }
        if (context->bit_rate > 0) {
            r.bitrate = context->bit_rate;
        }
        for (unsigned int i = 0; i < context->nb_streams && !r.streamFound; ++i) {
            r.streamFound = playsAsMedia(*context, *context->streams[i]);
        }
        for (unsigned int i = 0; i < context->nb_streams; ++i) {
            const AVCodecParameters *codec = context->streams[i]->codecpar;
            if (codec->codec_type == AVMEDIA_TYPE_AUDIO
                && !(context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                if (codec->sample_rate > 0) {
                    r.sampleRate = codec->sample_rate;
                }
                if (codec->ch_layout.nb_channels > 0) {
                    r.channels = codec->ch_layout.nb_channels;
                }
                break;
            }
        }
        for (unsigned int i = 0; i < context->nb_streams; ++i) {
            const AVStream *stream = context->streams[i];
            if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
                && stream->attached_pic.size > 0) {
                r.albumArt = QByteArray(reinterpret_cast<const char *>(stream->attached_pic.data),
                    stream->attached_pic.size);
                if (const auto type = detectMimeType(*r.albumArt)) {
                    lines.append(
                        { 1, QStringLiteral("Embedded image found. Format: \"") + *type + u'"' });
                }
                break;
            }
        }
        return r;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
