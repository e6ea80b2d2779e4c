#pragma once

#include <optional>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include "core/Subscription.h"
#include "playback/AudioController.h"

class VisualizerPainter;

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

    // The opacity the picture is shown at. Below 1 the canvas paints what changed into a
    // picture of its own and blends that at the opacity, so that strokes which overlap (the
    // wave's joints, the glows of neighbouring columns) show as one picture would.
    void setPaintOpacity(double opacity);
    double paintOpacity() const { return m_opacity; }

    // Whether a frame has been taken to be shown (at most a display frame after it came).
    bool hasFrame() const { return m_shown.has_value(); }
    int paintCount() const { return m_paintCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onFrame(const VisualizationFrame &frame);
    void requestRepaint();
    void repaintNewest();
    void paintThroughLayer(const VisualizerPainter &painter, const QRegion &region);

    AudioController &m_controller;
    Subscription m_subscription;
    std::optional<VisualizationFrame> m_newest; // arrived, not yet asked to be shown
    std::optional<VisualizationFrame> m_shown; // the frame every paint shows
    // What the picture on screen covers, and the size and mode it was painted at.
    std::vector<QRectF> m_paintedRects;
    QSizeF m_paintedSize;
    VisualizerMode m_paintedMode = VisualizerMode::none;
    QElapsedTimer m_sinceRepaint;
    QTimer m_repaintTimer;
    bool m_repaintPending = false;
    int m_paintCount = 0;
    double m_opacity = 1.0;
    QImage m_layer; // the picture at full opacity, while the opacity is below 1
};
