/*
 * Turns an audio file into interleaved 16-bit stereo samples at a requested rate, held in memory,
 * using FFmpeg. Packets read from the container go to the decoder, its frames go through the
 * resampler, and the result lands directly in the sample buffer of one shared result. The two
 * functions at the end differ only in whether a head length is given, which stops decoding early.
 * Failures come back as text in the result, and a byte limit is checked first against the
 * estimated length and again before every write.
 */
#include "playback/AudioDecoder.h"

#include <algorithm>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace {

// The FFmpeg call wants the address of a pointer so that it can null it. Here it nulls only the
// parameter, which is enough because the unique_ptr is giving up its own copy. The three deleters
// for codec, packet and frame and the one for the resampler work the same way.
struct FormatCloser
{
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct CodecFreer
{
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct PacketFreer
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameFreer
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer
{
    void operator()(SwrContext *context) const { swr_free(&context); }
};

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

using Result = EngineResult<std::shared_ptr<const DecodedAudio>>;

// Good for one run: the result is created in the constructor and handed out by run, so a second
// run would append to samples a caller already holds.
class Decoder
{
public:
    // The head length becomes whole frames, rounded down: 0.5 s at 44100 Hz gives 22050. Without a
    // head length the whole file is decoded.
    Decoder(int sampleRate, std::int64_t maxBytes, std::optional<double> headSeconds = {})
        : m_rate(sampleRate)
        , m_maxBytes(maxBytes)
        , m_headFrames(
              headSeconds ? std::optional(std::int64_t(*headSeconds * sampleRate)) : std::nullopt)
    {
        m_audio = std::make_shared<DecodedAudio>();
        m_audio->sampleRate = sampleRate;
    }

    Result run(const QString &path)
    {
        AVFormatContext *rawFormat = nullptr;
        const QByteArray encodedPath = path.toUtf8();
        int code = avformat_open_input(&rawFormat, encodedPath.constData(), nullptr, nullptr);
        if (code < 0) {
            return Result::failure(QStringLiteral("cannot open file: ") + ffmpegError(code));
        }
        // Ownership starts only after a successful open, since avformat_open_input frees the
        // context itself when it fails.
        m_format.reset(rawFormat);
        if ((code = avformat_find_stream_info(m_format.get(), nullptr)) < 0) {
            return Result::failure(QStringLiteral("cannot read stream info: ") + ffmpegError(code));
        }
        const AVCodec *codec = nullptr;
        // The call also looks up a decoder, so a stream that has none ends in the same error as a
        // file without audio.
        m_stream = av_find_best_stream(m_format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (m_stream < 0 || !codec) {
            return Result::failure(QStringLiteral("no audio stream"));
        }
        const AVStream *stream = m_format->streams[m_stream];
        double seconds = 0.0;
        // The stream counts its duration in its own time base, the container in AV_TIME_BASE
        // units: 441000 at 1/44100 is 10 s. If neither is known the value stays 0, nothing is
        // reserved, and only append enforces the limit.
        if (stream->duration > 0 && stream->time_base.den > 0) {
            seconds = stream->duration * av_q2d(stream->time_base);
        } else if (m_format->duration > 0) {
            seconds = double(m_format->duration) / AV_TIME_BASE;
        }
        m_audio->expectedSeconds = seconds;
        if (seconds > 0.0) {
            // Refuses early, before any decoding, and measures the whole track even when only its
            // head is wanted. At 44100 Hz, 600 s is 26,460,000 frames or 105,840,000 bytes.
            if (bytesFor(seconds * m_rate) > m_maxBytes) {
                return tooLarge();
            }
            // Room for the whole track (or its head) up front; a second more covers an
            // estimate that falls a little short. Pages are taken only as they are written.
            double room = seconds * m_rate + m_rate;
            if (m_headFrames) {
                room = std::min(room, double(*m_headFrames + m_rate));
            }
            if (!m_audio->samples.reserve(size_t(room) * 2)) {
                return outOfMemory();
            }
            m_audio->samples.mapAheadOfWriter();
        }
        m_codec.reset(avcodec_alloc_context3(codec));
        if (!m_codec || avcodec_parameters_to_context(m_codec.get(), stream->codecpar) < 0) {
            return Result::failure(QStringLiteral("cannot set up the decoder"));
        }
        if ((code = avcodec_open2(m_codec.get(), codec, nullptr)) < 0) {
            return Result::failure(QStringLiteral("cannot open the decoder: ") + ffmpegError(code));
        }
        // Must follow avcodec_open2, because the resampler takes its input format, rate and layout
        // from the opened decoder.
        if (auto error = setUpResampler()) {
            return Result::failure(*error);
        }
        if (auto error = decodeAll()) {
            return Result::failure(*error);
        }
        // Reached when decoding reported no error yet produced nothing.
        if (m_audio->samples.empty()) {
            return Result::failure(QStringLiteral("no audio samples"));
        }
        m_audio->samples.releaseSlack();
        return { std::shared_ptr<const DecodedAudio>(m_audio), {} };
    }

private:
    // A frame is two 16-bit samples, 4 bytes, so one second at 44100 Hz takes 176,400 bytes.
    static std::int64_t bytesFor(double frames)
    {
        return static_cast<std::int64_t>(frames) * 2 * std::int64_t(sizeof(std::int16_t));
    }
    static Result outOfMemory() { return Result::failure(QStringLiteral("out of memory")); }
    Result tooLarge() const
    {
        return Result::failure(
            QStringLiteral("file too large to hold in memory (more than %1 MiB of samples)")
                .arg(m_maxBytes >> 20));
    }

    EngineError setUpResampler()
    {
        AVChannelLayout inLayout {};
        if (m_codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC
            || m_codec->ch_layout.nb_channels <= 0) {
            // Without a usable layout, the default one for the channel count stands in, with at
            // least one channel.
            av_channel_layout_default(&inLayout, std::max(1, m_codec->ch_layout.nb_channels));
        } else if (av_channel_layout_copy(&inLayout, &m_codec->ch_layout) < 0) {
            return QStringLiteral("bad channel layout");
        }
        AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
        // Read before the layout is released below, which clears the channel count.
        const bool mono = inLayout.nb_channels == 1;
        SwrContext *raw = nullptr;
        int code = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, m_rate, &inLayout,
            m_codec->sample_fmt, m_codec->sample_rate, 0, nullptr);
        // The resampler keeps its own copy of the layout, so this one is released before the error
        // check, on success and failure alike.
        av_channel_layout_uninit(&inLayout);
        m_resampler.reset(raw);
        if (code >= 0 && mono) {
            // A mono file plays at its full level on both sides, as the track player and the
            // sound server play it; the resampler's own upmix would put it 3 dB lower, as a
            // centre channel mixed into stereo.
            const double bothSides[] = { 1.0, 1.0 };
            // Has to come before swr_init, which would otherwise build the default mix. The matrix
            // has one row per output channel, and the stride of 1 is the single input.
            code = swr_set_matrix(m_resampler.get(), bothSides, 1);
        }
        if (code < 0 || swr_init(m_resampler.get()) < 0) {
            return QStringLiteral("cannot set up the resampler");
        }
        return std::nullopt;
    }

    // Feeds one packet at a time and then takes every frame the decoder has ready. Decoding errors
    // are only remembered, while errors from append end the run at once.
    EngineError decodeAll()
    {
        std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
        if (!packet || !frame) {
            return QStringLiteral("out of memory");
        }
        bool decodedAny = false;
        QString lastError;
        while (true) {
            const int readCode = av_read_frame(m_format.get(), packet.get());
            // Any negative code, end of file or read error, ends the input. The null packet makes
            // the decoder give up the frames it still holds, and the loop leaves after collecting
            // them.
            if (readCode < 0) {
                avcodec_send_packet(m_codec.get(), nullptr); // drain
            } else if (packet->stream_index != m_stream) {
                av_packet_unref(packet.get());
                continue;
            } else {
                const int sendCode = avcodec_send_packet(m_codec.get(), packet.get());
                av_packet_unref(packet.get());
                // A damaged packet is skipped; the rest of the file may still decode.
                if (sendCode < 0 && sendCode != AVERROR(EAGAIN)) {
                    lastError = ffmpegError(sendCode);
                    continue;
                }
            }
            int receiveCode = 0;
            // Emptying the decoder each time leaves it ready to accept the next packet.
            while ((receiveCode = avcodec_receive_frame(m_codec.get(), frame.get())) >= 0) {
                decodedAny = true;
                // extended_data rather than data, because planar audio with more than eight
                // channels does not fit in data.
                if (auto error = append(frame->extended_data, frame->nb_samples)) {
                    return error;
                }
                // Tested after a whole decoded frame, so the head may run over. With 22050 wanted
                // and 1152 produced each time, it stops at 23040.
                if (m_headFrames && m_audio->frameCount() >= *m_headFrames) {
                    // The head ends here, unflushed: its samples are exactly the first
                    // ones of the whole file's.
                    m_audio->complete = false;
                    return std::nullopt;
                }
            }
            // EAGAIN asks for more input and EOF follows the drain; both are normal ends of the
            // inner loop.
            if (receiveCode != AVERROR(EAGAIN) && receiveCode != AVERROR_EOF) {
                lastError = ffmpegError(receiveCode);
            }
            if (readCode < 0) {
                break;
            }
        }
        // An error counts only if no frame was decoded at all; otherwise the track keeps what
        // could be decoded.
        if (!decodedAny && !lastError.isEmpty()) {
            return QStringLiteral("cannot decode: ") + lastError;
        }
        return append(nullptr, 0); // flush the resampler
    }

    // Resamples one decoded frame onto the end of the samples. Null input with zero frames brings
    // out what the resampler still holds back.
    EngineError append(uint8_t **input, int inputFrames)
    {
        // An upper bound that includes samples buffered from earlier calls, so the output always
        // fits. The limit below is tested against this bound, not against the frames really
        // produced.
        const int capacity = swr_get_out_samples(m_resampler.get(), inputFrames);
        if (capacity <= 0) {
            return std::nullopt;
        }
        SampleBuffer &samples = m_audio->samples;
        if (bytesFor(double(samples.size() / 2 + capacity)) > m_maxBytes) {
            return tooLarge().error;
        }
        // The resampler writes straight behind the samples so far.
        std::int16_t *room = samples.appendSpace(size_t(capacity) * 2);
        if (!room) {
            return outOfMemory().error;
        }
        // One pointer is enough, as the output format is packed: left and right alternate in a
        // single plane.
        uint8_t *output = reinterpret_cast<uint8_t *>(room);
        const int produced = swr_convert(
            m_resampler.get(), &output, capacity, const_cast<const uint8_t **>(input), inputFrames);
        if (produced < 0) {
            return QStringLiteral("resampling failed: ") + ffmpegError(produced);
        }
        // Counts only what was written, which may be less than the space asked for; frames become
        // samples by doubling.
        samples.commit(size_t(produced) * 2);
        return std::nullopt;
    }

    int m_rate;
    std::int64_t m_maxBytes;
    std::optional<std::int64_t> m_headFrames;
    std::shared_ptr<DecodedAudio> m_audio;
    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecFreer> m_codec;
    std::unique_ptr<SwrContext, ResamplerFreer> m_resampler;
    int m_stream = -1;
};

} // namespace

Result decodeAudioFile(const QString &path, int sampleRate, std::int64_t maxBytes)
{
    // The log level applies to FFmpeg in the whole process, not just to this decode.
    av_log_set_level(AV_LOG_ERROR);
    return Decoder(sampleRate, maxBytes).run(path);
}

Result decodeAudioHead(const QString &path, int sampleRate, double seconds, std::int64_t maxBytes)
{
    av_log_set_level(AV_LOG_ERROR);
    // A zero or negative length still asks for a tenth of a second.
    return Decoder(sampleRate, maxBytes, std::max(seconds, 0.1)).run(path);
}
