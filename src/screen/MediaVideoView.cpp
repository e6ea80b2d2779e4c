#include "screen/MediaVideoView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include "library/MediaKindFlags.h"
#include "screen/VideoSurface.h"
#include "settings/Settings.h"

MediaVideoView::MediaVideoView(VideoFrameSource *frames, QWidget *parent) : QWidget(parent)
{
    m_surface = new VideoSurface(frames, this);
    m_videoListener = isVideoMedia.subscribe([this](const bool &) { rebuild(); });
    rebuild();
}

MediaVideoView::~MediaVideoView()
{
    isVideoMedia.unsubscribe(m_videoListener);
}

std::function<QWidget *(QWidget *)> &MediaVideoView::visualizerFactory()
{
    static std::function<QWidget *(QWidget *)> factory;
    return factory;
}

void MediaVideoView::setContentOpacity(double opacity)
{
    m_opacity = opacity;
    m_surface->setPaintOpacity(opacity);
    if (m_visualizer) {
        // The visualizer draws itself: its opacity costs a layer, so only when it shows through.
        if (opacity >= 1.0) {
            m_visualizer->setGraphicsEffect(nullptr);
            m_visualizerFade = nullptr;
        } else {
            if (!m_visualizerFade) {
                m_visualizerFade = new QGraphicsOpacityEffect(m_visualizer);
                m_visualizer->setGraphicsEffect(m_visualizerFade);
            }
            m_visualizerFade->setOpacity(opacity);
        }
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
            m_visualizerFade = nullptr;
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
