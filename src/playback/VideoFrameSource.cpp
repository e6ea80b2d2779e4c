#include "playback/VideoFrameSource.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include "core/Log.h"

namespace {
// libmpv's software renderer wants a target even when nobody paints; a tiny one keeps
// the player's video timing going at almost no cost.
const QSize idleTargetSize(2, 2);

// libmpv leaves the fourth byte of "bgr0" undefined, while Qt's RGB32 wants it 0xFF. It runs
// over every pixel of every frame: an RGB32 image has no padding between its lines, so it is
// one loop over all pixels, in blocks of eight that the compiler turns into vector ORs.
void makeOpaque(QImage &image)
{
    constexpr quint32 opaque = 0xFF000000u;
    constexpr qsizetype block = 8;
    quint32 *pixel = reinterpret_cast<quint32 *>(image.bits());
    const qsizetype count = image.sizeInBytes() / qsizetype(sizeof(quint32));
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
        m_updatePending = true; // draw the current picture again at the new size
    }
    m_wake.notify_one();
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
}

// The render thread: waits for libmpv to announce a picture, renders it into the back
// image and swaps that in as the newest. It calls nothing but the render functions and
// never waits for the event loop.
void VideoFrameSource::renderLoop()
{
    QImage back;
    bool pictureSeen = false; // a resize before the first picture has nothing to redraw
    QSize deliveredSize;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_updatePending; });
        if (m_stopping) {
            return;
        }
        m_updatePending = false;
        const QSize wanted = m_targetSize;
        lock.unlock();

        const bool newPicture
            = mpv_render_context_update(m_context.get()) & MPV_RENDER_UPDATE_FRAME;
        pictureSeen = pictureSeen || newPicture;
        const bool resized = pictureSeen && !wanted.isEmpty() && deliveredSize != wanted;
        if (newPicture || resized) {
            const QSize size = wanted.isEmpty() ? idleTargetSize : wanted;
            if (back.size() != size) {
                back = QImage(size, QImage::Format_RGB32);
            }
            int dimensions[2] = { size.width(), size.height() };
            char format[] = "bgr0";
            size_t stride = size_t(back.bytesPerLine());
            mpv_render_param params[] = {
                { MPV_RENDER_PARAM_SW_SIZE, dimensions },
                { MPV_RENDER_PARAM_SW_FORMAT, format },
                { MPV_RENDER_PARAM_SW_STRIDE, &stride },
                { MPV_RENDER_PARAM_SW_POINTER, back.bits() },
                { MPV_RENDER_PARAM_INVALID, nullptr },
            };
            const bool rendered = mpv_render_context_render(m_context.get(), params) >= 0;
            if (rendered && !wanted.isEmpty()) {
                makeOpaque(back);
                deliveredSize = wanted;
                lock.lock();
                std::swap(back, m_latest);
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
        if (!m_latestFresh) {
            return;
        }
        std::swap(m_front, m_latest);
        m_latestFresh = false;
    }
    ++m_frameCount;
    Q_EMIT frameReady();
}
