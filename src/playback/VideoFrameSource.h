#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

struct mpv_handle;
struct mpv_render_context;

// What the player knows of the pictures of the video that plays: their shape on the screen
// (the display size, after the pixel aspect and a rotation), their size as decoded, and
// whether they carry an alpha channel. Unknown (an empty size) while a file opens or
// nothing plays.
struct VideoShape
{
    QSize displaySize;
    QSize pixelSize; // as decoded, before the pixel aspect
    bool alpha = false;

    bool known() const { return !displaySize.isEmpty(); }
    bool operator==(const VideoShape &) const = default;
};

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
    // Told by the player on the event loop. A picture rendered for another shape is not
    // delivered: it is drawn again for the new one.
    void setVideoShape(VideoShape shape);

    // The newest picture (null before the first), valid until the next frameReady.
    const QImage &frame() const { return m_front.image; }
    // Where the video lies in frame(): the whole picture, or the part between its black bars
    // when they hold nothing else (they stay black from one picture to the next).
    QRect pictureRect() const { return m_front.video; }
    quint64 frameCount() const { return m_frameCount; }

Q_SIGNALS:
    void frameReady();

private:
    struct ContextDeleter
    {
        void operator()(mpv_render_context *context) const;
    };

    // A rendered picture, the rectangle of the video in it, and the shape it was made for.
    struct Picture
    {
        QImage image;
        QRect video;
        quint64 shapeRevision = 0;
    };

    void renderLoop();
    void takeFrame();
    void reshape();
    void updateVideoRect();

    mpv_handle *m_handle;
    std::unique_ptr<mpv_render_context, ContextDeleter> m_context;
    QString m_error;
    Fit m_fit = Fit::contain; // libmpv's own default
    VideoShape m_shape;

    // Shared with the render thread, under m_mutex.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_updatePending = false;
    bool m_stopping = false;
    QSize m_targetSize;
    // Where libmpv draws the video in a picture of the target size; empty where that is not
    // known for sure (the shape is unknown, or the video carries alpha).
    QRect m_videoRect;
    quint64 m_shapeRevision = 0;
    Picture m_latest;
    bool m_latestFresh = false;

    Picture m_front; // the event loop's picture
    quint64 m_frameCount = 0;
    std::thread m_thread; // last: started when everything above exists
};
