#include "screen/MediaVideoView.h"

#include <QPainter>

#include "library/MediaKindFlags.h"
#include "screen/AudioVisualizer.h"
#include "screen/GroupOpacity.h"
#include "screen/VideoSurface.h"
#include "settings/Settings.h"

MediaVideoView::MediaVideoView(VideoFrameSource *frames, QWidget *parent)
    : QWidget(parent)
{
    m_surface = new VideoSurface(frames, this);
    m_videoListener = isVideoMedia.subscribe([this](const bool &) { rebuild(); });
    rebuild();
}

MediaVideoView::~MediaVideoView() = default;

std::function<QWidget *(QWidget *)> &MediaVideoView::visualizerFactory()
{
    static std::function<QWidget *(QWidget *)> factory;
    return factory;
}

void MediaVideoView::setContentOpacity(double opacity)
{
    m_opacity = opacity;
    m_surface->setPaintOpacity(opacity);
    if (auto *audio = qobject_cast<AudioVisualizer *>(m_visualizer.data())) {
        audio->setContentOpacity(opacity);
    } else {
        setGroupOpacity(m_visualizer, opacity);
    }
    update();
}

void MediaVideoView::rebuild()
{
    const bool video = isVideoMedia.value() || !visualizerEnabled;
    m_shows = video ? Shows::video : Shows::visualizer;
    m_surface->setShowsPictures(isVideoMedia.value());
    m_surface->setVisible(video);
    // Made as soon as the visualizer is on, also while a video plays: the playback engine
    // waits for it to be ready before it plays audio through it.
    if (visualizerEnabled && !m_visualizer && visualizerFactory()) {
        m_visualizer = visualizerFactory()(this);
        if (m_visualizer) {
            m_visualizer->setGeometry(rect());
        }
    }
    if (m_visualizer) {
        m_visualizer->setVisible(!video);
    }
    setContentOpacity(m_opacity);
}

void MediaVideoView::resizeEvent(QResizeEvent *)
{
    m_surface->setGeometry(rect());
    if (m_visualizer) {
        m_visualizer->setGeometry(rect());
    }
}

void MediaVideoView::paintEvent(QPaintEvent *)
{
    // The visualizer's place without a visualizer: black, like a video between pictures.
    if (m_shows == Shows::visualizer && !m_visualizer && m_opacity > 0.0) {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.fillRect(rect(), Qt::black);
    }
}
