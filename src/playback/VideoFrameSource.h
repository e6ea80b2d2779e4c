#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

struct mpv_handle;
struct mpv_render_context;

// The pictures of a media player's video, rendered by libmpv's software renderer into
// images on a render thread of its own, so the event loop only ever paints a finished
// picture. A player with a video output owns one and hands it its handle when it is
// created: the render context must exist before the first file opens, and it is freed
// before the player's core.
class VideoFrameSource : public QObject
{
    Q_OBJECT
public:
    // How the video fills the target picture: stretched in both directions, or kept in
    // proportion with black bars.
    enum class Fit { stretch, contain };

    explicit VideoFrameSource(mpv_handle *handle, QObject *parent = nullptr);
    ~VideoFrameSource() override;
    VideoFrameSource(const VideoFrameSource &) = delete;
    VideoFrameSource &operator=(const VideoFrameSource &) = delete;

    // False when libmpv refused the render context; the player then plays without video.
    bool isValid() const { return m_context != nullptr; }
    const QString &error() const { return m_error; }

    // The size in pixels the pictures are rendered at; usually the painted area's size.
    // Until one is set nothing is delivered.
    void setTargetSize(QSize pixels);
    QSize targetSize() const;
    void setFit(Fit fit);

    // The newest picture (null before the first), valid until the next frameReady.
    const QImage &frame() const { return m_front; }
    quint64 frameCount() const { return m_frameCount; }

Q_SIGNALS:
    void frameReady();

private:
    struct ContextDeleter
    {
        void operator()(mpv_render_context *context) const;
    };

    void renderLoop();
    void takeFrame();

    mpv_handle *m_handle;
    std::unique_ptr<mpv_render_context, ContextDeleter> m_context;
    QString m_error;

    // Shared with the render thread, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_updatePending = false;
    bool m_stopping = false;
    QSize m_targetSize;
    QImage m_latest;
    bool m_latestFresh = false;

    QImage m_front; // the event loop's picture
    quint64 m_frameCount = 0;
    std::thread m_thread; // last: started when everything above exists
};
