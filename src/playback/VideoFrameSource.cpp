#include "playback/VideoFrameSource.h"

#include <optional>

#include <mpv/client.h>
#include <mpv/render.h>

#include "core/Log.h"

namespace {
// libmpv's software renderer wants a target even when nobody paints; a tiny one keeps
// the player's video timing going at almost no cost.
const QSize idleTargetSize(2, 2);

constexpr quint32 opaque = 0xFF000000u;
constexpr quint32 colour = 0x00FFFFFFu;

// libmpv leaves the fourth byte of "bgr0" undefined, while Qt's RGB32 wants it 0xFF. It runs
// over every pixel of a picture: the lines one after the other, with the padding between
// them (harmless to set), in blocks of eight that the compiler turns into vector ORs.
void makeOpaque(quint32 *pixel, qsizetype count)
{
    constexpr qsizetype block = 8;
    qsizetype i = 0;
    for (; i + block <= count; i += block) {
        for (qsizetype k = 0; k < block; ++k) {
            pixel[i + k] |= opaque;
        }
    }
    for (; i < count; ++i) {
        pixel[i] |= opaque;
    }
}

void makeOpaque(QImage &image)
{
    makeOpaque(reinterpret_cast<quint32 *>(image.bits()), image.sizeInBytes() / 4);
}

// The colours of a run of pixels ORed together (zero when all are black), made opaque on
// the way; in blocks of eight, as above.
quint32 blackenRun(quint32 *pixel, qsizetype count)
{
    constexpr qsizetype block = 8;
    quint32 found[block] = {};
    qsizetype i = 0;
    for (; i + block <= count; i += block) {
        for (qsizetype k = 0; k < block; ++k) {
            found[k] |= pixel[i + k];
            pixel[i + k] |= opaque;
        }
    }
    for (; i < count; ++i) {
        found[0] |= pixel[i];
        pixel[i] |= opaque;
    }
    quint32 all = 0;
    for (const quint32 part : found) {
        all |= part;
    }
    return all & colour;
}

// With "bgra" libmpv writes the video opaque and clears the bars around it to transparent
// black. This makes the bars opaque and tells whether they hold only black (nothing of a
// subtitle or a message was drawn into them).
bool blackenBars(QImage &image, const QRect &video)
{
    quint32 found = 0;
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        if (y < video.top() || y > video.bottom()) {
            found |= blackenRun(line, width);
        } else {
            found |= blackenRun(line, video.left());
            found |= blackenRun(line + video.right() + 1, width - video.right() - 1);
        }
    }
    return found == 0;
}

quint32 alphaAt(const QImage &image, int x, int y)
{
    return reinterpret_cast<const quint32 *>(image.constScanLine(y))[x] & opaque;
}

// Whether libmpv drew the video where it was expected: its corners opaque, and the bar
// pixels beside them still transparent. A shape that is not yet the video's (a file that
// just started) fails here, and the picture is then made opaque as a whole.
bool videoWhereExpected(const QImage &image, const QRect &video)
{
    if (video.isEmpty() || !image.rect().contains(video)) {
        return false;
    }
    const QPoint corners[]
        = { video.topLeft(), video.topRight(), video.bottomLeft(), video.bottomRight() };
    for (const QPoint &corner : corners) {
        if (alphaAt(image, corner.x(), corner.y()) != opaque) {
            return false;
        }
    }
    const int left = video.left() - 1;
    const int right = video.right() + 1;
    const int top = video.top() - 1;
    const int bottom = video.bottom() + 1;
    for (const int y : { video.top(), video.bottom() }) {
        if ((left >= 0 && alphaAt(image, left, y) != 0)
            || (right < image.width() && alphaAt(image, right, y) != 0)) {
            return false;
        }
    }
    for (const int x : { video.left(), video.right() }) {
        if ((top >= 0 && alphaAt(image, x, top) != 0)
            || (bottom < image.height() && alphaAt(image, x, bottom) != 0)) {
            return false;
        }
    }
    return true;
}

// Where libmpv puts the video in a target when it keeps proportions: the same sums as its
// own (single precision, cut to whole pixels), centred.
QRect containedVideoRect(QSize target, const VideoShape &shape)
{
    const QSize display = shape.displaySize;
    int width = target.width();
    int height = int(float(target.width()) / float(display.width()) * float(display.height()));
    if (height > target.height() || height < shape.pixelSize.height()) {
        const int across
            = int(float(target.height()) / float(display.height()) * float(display.width()));
        if (across <= target.width()) {
            height = target.height();
            width = across;
        }
    }
    return QRect((target.width() - width) / 2, (target.height() - height) / 2, width, height);
}
} // namespace

void VideoFrameSource::ContextDeleter::operator()(mpv_render_context *context) const
{
    mpv_render_context_free(context);
}

VideoFrameSource::VideoFrameSource(mpv_handle *handle, QObject *parent)
    : QObject(parent)
    , m_handle(handle)
{
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        { MPV_RENDER_PARAM_API_TYPE, apiType },
        { MPV_RENDER_PARAM_INVALID, nullptr },
    };
    mpv_render_context *context = nullptr;
    const int status
        = handle ? mpv_render_context_create(&context, handle, params) : MPV_ERROR_UNINITIALIZED;
    if (status < 0 || !context) {
        m_error = QString::fromUtf8(mpv_error_string(status));
        logAtLevel(QStringLiteral("[PLAYER]: ❌ The video output could not start: ") + m_error, 1);
        return;
    }
    m_context.reset(context);
    m_thread = std::thread([this] { renderLoop(); });
    // Called on a libmpv thread: only wake the render thread.
    mpv_render_context_set_update_callback(
        context,
        [](void *self) {
            auto *source = static_cast<VideoFrameSource *>(self);
            {
                std::lock_guard lock(source->m_mutex);
                source->m_updatePending = true;
            }
            source->m_wake.notify_one();
        },
        this);
}

VideoFrameSource::~VideoFrameSource()
{
    if (m_context) {
        mpv_render_context_set_update_callback(m_context.get(), nullptr, nullptr);
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_context.reset();
}

void VideoFrameSource::setTargetSize(QSize pixels)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_targetSize == pixels) {
            return;
        }
        m_targetSize = pixels;
        updateVideoRect();
        m_updatePending = true; // draw the current picture again at the new size
    }
    m_wake.notify_one();
}

void VideoFrameSource::setVideoShape(VideoShape shape)
{
    if (shape == m_shape) {
        return;
    }
    m_shape = shape;
    reshape();
}

// The pictures' shape changed (the video's, or how it fills them): the pictures made before
// are not shown, and the current one is drawn again for the new shape.
void VideoFrameSource::reshape()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_shapeRevision;
        updateVideoRect();
        m_updatePending = true;
    }
    m_wake.notify_one();
}

// Under m_mutex.
void VideoFrameSource::updateVideoRect()
{
    // A video with an alpha channel keeps the "bgr0" path: libmpv shows it on black there.
    if (m_targetSize.isEmpty() || !m_shape.known() || m_shape.alpha) {
        m_videoRect = QRect();
    } else if (m_fit == Fit::stretch) {
        m_videoRect = QRect(QPoint(0, 0), m_targetSize);
    } else {
        m_videoRect = containedVideoRect(m_targetSize, m_shape);
    }
}

QSize VideoFrameSource::targetSize() const
{
    std::lock_guard lock(m_mutex);
    return m_targetSize;
}

void VideoFrameSource::setFit(Fit fit)
{
    if (m_handle) {
        mpv_set_property_string(m_handle, "keepaspect", fit == Fit::contain ? "yes" : "no");
    }
    if (fit == m_fit) {
        return;
    }
    m_fit = fit;
    reshape();
}

// The render thread: waits for libmpv to announce a picture, renders it into the back
// image and swaps that in as the newest. It calls nothing but the render functions and
// never waits for the event loop.
//
// Where the video's rectangle is known, libmpv renders "bgra": the video comes out opaque
// and only the bars around it are made opaque here. Otherwise ("bgr0") every pixel is.
void VideoFrameSource::renderLoop()
{
    QImage back;
    bool pictureSeen = false; // a resize before the first picture has nothing to redraw
    QSize deliveredSize;
    quint64 deliveredRevision = 0;
    // Something was drawn over the bars in a picture of this shape (a subtitle, which
    // libmpv draws on black only in "bgr0"): the pictures of this shape take that path.
    std::optional<quint64> barsDrawnOver;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_updatePending; });
        if (m_stopping) {
            return;
        }
        m_updatePending = false;
        const QSize wanted = m_targetSize;
        const quint64 revision = m_shapeRevision;
        const QRect video = barsDrawnOver == revision ? QRect() : m_videoRect;
        lock.unlock();

        const bool newPicture
            = mpv_render_context_update(m_context.get()) & MPV_RENDER_UPDATE_FRAME;
        pictureSeen = pictureSeen || newPicture;
        const bool redraw = pictureSeen && !wanted.isEmpty()
            && (deliveredSize != wanted || deliveredRevision != revision);
        if (newPicture || redraw) {
            const QSize size = wanted.isEmpty() ? idleTargetSize : wanted;
            if (back.size() != size) {
                back = QImage(size, QImage::Format_RGB32);
            }
            int dimensions[2] = { size.width(), size.height() };
            char straight[] = "bgra";
            char undefinedAlpha[] = "bgr0";
            size_t stride = size_t(back.bytesPerLine());
            mpv_render_param params[] = {
                { MPV_RENDER_PARAM_SW_SIZE, dimensions },
                { MPV_RENDER_PARAM_SW_FORMAT, video.isEmpty() ? undefinedAlpha : straight },
                { MPV_RENDER_PARAM_SW_STRIDE, &stride },
                { MPV_RENDER_PARAM_SW_POINTER, back.bits() },
                { MPV_RENDER_PARAM_INVALID, nullptr },
            };
            const bool rendered = mpv_render_context_render(m_context.get(), params) >= 0;
            if (rendered && !wanted.isEmpty()) {
                // The video elsewhere than its shape says (no picture yet, or one of the file
                // before): made opaque as a whole, and shown as a whole.
                QRect shown = back.rect();
                if (video.isEmpty() || !videoWhereExpected(back, video)) {
                    makeOpaque(back);
                } else if (!blackenBars(back, video)) {
                    barsDrawnOver = revision;
                } else {
                    shown = video;
                }
                deliveredSize = wanted;
                deliveredRevision = revision;
                lock.lock();
                std::swap(back, m_latest.image);
                m_latest.video = shown;
                m_latest.shapeRevision = revision;
                m_latestFresh = true;
                lock.unlock();
                QMetaObject::invokeMethod(this, &VideoFrameSource::takeFrame, Qt::QueuedConnection);
            }
        }
        lock.lock();
    }
}

void VideoFrameSource::takeFrame()
{
    {
        std::lock_guard lock(m_mutex);
        // A picture made for the shape before is not shown: the one for this shape comes.
        if (!m_latestFresh || m_latest.shapeRevision != m_shapeRevision) {
            return;
        }
        std::swap(m_front, m_latest);
        m_latestFresh = false;
    }
    ++m_frameCount;
    Q_EMIT frameReady();
}
