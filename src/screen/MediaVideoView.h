#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "core/Subscription.h"

class VideoFrameSource;
class VideoSurface;

// The content of the media display: the track player's video (kept in proportion with
// black bars) while a video plays or the visualizer is off, else the audio visualizer.
// It follows isVideoMedia.
class MediaVideoView : public QWidget
{
    Q_OBJECT
public:
    enum class Shows { video, visualizer };

    explicit MediaVideoView(VideoFrameSource *frames, QWidget *parent = nullptr);
    ~MediaVideoView() override;

    // How the visualizer is made, given its parent; set by the start-up where the audio
    // controller lives. Unset, the visualizer's place stays black.
    static std::function<QWidget *(QWidget *parent)> &visualizerFactory();

    // The opacity of what the view shows. The audio visualizer paints at it itself; another
    // visualizer is shown at it as one picture.
    void setContentOpacity(double opacity);
    Shows shows() const { return m_shows; }
    // Whether the view covers its whole rectangle with opaque pixels (a video, or black
    // between its pictures, at full opacity).
    bool paintsOpaque() const { return m_shows == Shows::video && m_opacity >= 1.0; }
    VideoSurface *surface() const { return m_surface; }
    QWidget *visualizer() const { return m_visualizer; }

    void rebuild();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    VideoSurface *m_surface = nullptr;
    QPointer<QWidget> m_visualizer;
    Shows m_shows = Shows::video;
    double m_opacity = 1.0;
    Subscription m_videoListener;
};
