#pragma once

#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include "playback/AudioController.h"

// Paints the audio controller's newest visualization frame over its whole area with the
// painter of the controller's mode. Frames arrive up to every 4 ms; the canvas keeps only
// the newest and repaints at most once a display frame (about 60 a second), and then only
// where the old and the new picture differ: the columns they cover, or for columns that
// grow from a fixed line only the bands between the old and the new ends.
class VisualizerCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr int repaintIntervalMs = 16;

    explicit VisualizerCanvas(AudioController &controller, QWidget *parent = nullptr);
    ~VisualizerCanvas() override;

    // Whether a frame has been taken to be shown (at most a display frame after it came).
    bool hasFrame() const { return m_shown.has_value(); }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onFrame(const VisualizationFrame &frame);
    void requestRepaint();
    void repaintNewest();

    AudioController &m_controller;
    BroadcastStream<VisualizationFrame>::SubscriptionId m_subscription = 0;
    std::optional<VisualizationFrame> m_newest;  // arrived, not yet asked to be shown
    std::optional<VisualizationFrame> m_shown;   // the frame every paint shows
    // What the picture on screen covers, and the size and mode it was painted at.
    std::vector<QRectF> m_paintedRects;
    QSizeF m_paintedSize;
    VisualizerMode m_paintedMode = VisualizerMode::none;
    QElapsedTimer m_sinceRepaint;
    QTimer m_repaintTimer;
    bool m_repaintPending = false;
    int m_paintCount = 0;
};
