#pragma once

#include <QPointer>
#include <QWidget>

class VideoFrameSource;

// The pictures of a player's video output, painted into the widget. The frame source
// renders them at the widget's pixel size (with black bars when it keeps proportions), so
// a frame costs one picture copy, of the video's rectangle only while the bars around it
// stay black; until the first picture, or while no video is to be shown, the widget is
// black.
class VideoSurface : public QWidget
{
    Q_OBJECT
public:
    explicit VideoSurface(VideoFrameSource *frames, QWidget *parent = nullptr);
    ~VideoSurface() override;

    // The opacity the pictures are painted with.
    void setPaintOpacity(double opacity);
    double paintOpacity() const { return m_opacity; }
    // Whether the source's pictures are shown (a video plays) or black.
    void setShowsPictures(bool shows);
    bool showsPictures() const { return m_showsPictures; }
    quint64 paintedFrames() const { return m_paintedFrames; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTargetSize();
    void updatePicture();
    QSize pictureSize() const;
    QRect placed(const QImage &frame, const QRect &part) const;

    QPointer<VideoFrameSource> m_frames;
    double m_opacity = 1.0;
    bool m_showsPictures = true;
    quint64 m_paintedFrames = 0;
    QRect m_announcedVideo; // where the video of the newest picture lies in the widget
};
