#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include "savers/Saver.h"

// The widget that shows one saver: it owns the saver's timers and random source, sets the
// saver up with the area's size, starts it after the first frame, repaints what it asks
// for, at most once a displayed frame, and stops every timer when it goes.
class SaverWidget : public QWidget
{
    Q_OBJECT
public:
    using SaverFactory = std::function<std::unique_ptr<Saver>(SaverTimers &, SaverRandom &)>;

    SaverWidget(const SaverFactory &makeSaver, QSizeF area, QWidget *parent = nullptr);
    ~SaverWidget() override;

    Saver *saver() const { return m_saver.get(); }
    SaverTimers &timers() { return *m_timers; }
    // Runs `step` at every displayed frame, just before the saver's repaint, so that a layer
    // over the saver that moves every frame is painted in the same pass as the saver: one
    // paint of the window a frame, not one for each. Where the saver repaints once in several
    // frames, `step` runs as many times before each repaint.
    void setFrameFollower(std::function<void()> step);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void repaintPart(const QRectF &part);
    void flushRepaints();
    int framesPerRepaint() const;
    int repaintIntervalMs() const;
    void markTiles(const QRect &part);
    QRegion tiledRegion() const;
    int tileColumns() const;
    // Many small parts (dozens of moving bubbles, each where it was and where it is) overlap
    // into hundreds of rectangles of a region, and every layer over the saver, and the
    // window system, pays for each rectangle several times over what its pixels cost: past
    // a few rectangles, what is repainted is the tiles the parts touch, a run of them a row.
    static constexpr int fewRects = 48;
    static constexpr int tile = 32;

    std::unique_ptr<QtSaverTimers> m_timers;
    SaverRandom m_random;
    std::unique_ptr<Saver> m_saver;
    bool m_firstFrameSeen = false;
    // What the saver asked to have repainted since the last repaint, held until its next
    // repaint: savers with many timers (the rain's columns) ask many times a frame.
    // A few parts as they are; past that the tiles they touch (see markTiles).
    QRegion m_pending;
    std::vector<char> m_pendingTiles;
    bool m_tiled = false;
    bool m_wholePending = false;
    QTimer *m_frameTimer = nullptr;
    QElapsedTimer m_sinceFlush;
    std::function<void()> m_follower;
};
