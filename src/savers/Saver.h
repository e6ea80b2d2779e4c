#pragma once

#include <functional>

#include <QObject>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include "savers/SaverRandom.h"
#include "savers/SaverTimers.h"

class QImage;
class QPainter;
class QWidget;

// Lays a picture of the saver's own on painter at the point, a rectangle of the painter's
// clip at a time: over a clip of several rectangles (the song information's moving boxes)
// the raster engine would blend through spans and wake its thread pool for each blend.
void paintSaverPicture(QPainter &painter, QPointF at, const QImage &picture);

// What a paint reaches: the painter's clip, in the painter's coordinates. A saver leaves
// out what lies wholly outside it (most of its shapes, when the song information's moving
// boxes are all that is repainted).
class PaintReach
{
public:
    explicit PaintReach(const QPainter &painter);
    bool reaches(const QRectF &part) const;

private:
    QRegion m_clip;
    bool m_everywhere = true;
};

// One screen saver's state and steps, without a widget: the host (a SaverWidget in the
// jukebox, a test elsewhere) owns the timers and the random source, calls the steps and
// paints the saver into whatever it draws on. A saver draws in its area's own coordinates
// ((0, 0) is the area's top-left corner) over a black background it need not clear.
class Saver : public QObject
{
    Q_OBJECT
public:
    // Savers that move on every displayed frame step on a repeating timer of this period.
    static constexpr int frameIntervalMs = 16;

    Saver(SaverTimers &timers, SaverRandom &random)
        : m_timers(timers)
        , m_random(random)
    {
    }
    // The timers serve this one saver: none of them may call into it once it has gone.
    ~Saver() override { m_timers.stopAll(); }

    // Once, when the host prepares the run, with the area's size.
    virtual void setUp(QSizeF size) { m_size = size; }
    // Once, after the host's first frame: savers start their timers here.
    virtual void afterFirstFrame() { }
    // When the host's size changes during a run.
    virtual void resize(QSizeF size) { m_size = size; }
    // At every repaint; size is the area's current size.
    virtual void paint(QPainter &painter, QSizeF size) = 0;
    // Once, after setUp, when the saver is shown in a widget: a saver with controls of its
    // own (a settings button) puts them on the host widget here.
    virtual void addControls(QWidget *host) { Q_UNUSED(host); }
    // True for a saver whose paint covers every pixel it reaches, its black included: its
    // host paints nothing beneath it.
    virtual bool paintsOpaquely() const { return false; }
    // How often the host shows what the saver asked to have repainted: a whole number of
    // displayed frames. A saver whose parts each move on a slower clock of their own (the
    // rain's columns) is shown at that clock: each part still shows every step, and the
    // parts that stepped come together in fewer, larger repaints.
    virtual int framesPerRepaint() const { return 1; }

    // The host asks to be told when the saver wants a repaint: of the part given (in the
    // area's coordinates), or of the whole area when the part is empty.
    using RepaintRequest = std::function<void(const QRectF &part)>;
    void setRepaintRequest(RepaintRequest request) { m_repaint = std::move(request); }
    // False once the host has removed the saver: asynchronous work checks it after every
    // wait and stops quietly.
    bool isShown() const { return m_shown; }
    void setShown(bool shown) { m_shown = shown; }

protected:
    // The whole area.
    void requestRepaint() { requestRepaint(QRectF()); }
    // Only what changed: a saver that knows it repaints no more.
    void requestRepaint(const QRectF &part)
    {
        if (m_shown && m_repaint) {
            m_repaint(part);
        }
    }
    SaverTimers &timers() { return m_timers; }
    SaverRandom &random() { return m_random; }
    QSizeF size() const { return m_size; }

private:
    SaverTimers &m_timers;
    SaverRandom &m_random;
    RepaintRequest m_repaint;
    QSizeF m_size;
    bool m_shown = true;
};
