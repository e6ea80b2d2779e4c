#pragma once

#include <optional>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "playback/AudioController.h"

// Paints the audio controller's newest visualization frame over its whole area with the
// painter of the controller's mode. Frames arrive up to every 4 ms; the canvas keeps only
// the newest and repaints at most once a display frame (about 60 a second).
class VisualizerCanvas : public QWidget
{
    Q_OBJECT
public:
    static constexpr int repaintIntervalMs = 16;

    explicit VisualizerCanvas(AudioController &controller, QWidget *parent = nullptr);
    ~VisualizerCanvas() override;

    bool hasFrame() const { return m_frame.has_value(); }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onFrame(const VisualizationFrame &frame);
    void requestRepaint();

    AudioController &m_controller;
    BroadcastStream<VisualizationFrame>::SubscriptionId m_subscription = 0;
    std::optional<VisualizationFrame> m_frame;
    QElapsedTimer m_sinceRepaint;
    QTimer m_repaintTimer;
    bool m_repaintPending = false;
    int m_paintCount = 0;
};
