#pragma once

#include <memory>
#include <optional>

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "screen/FocusBorderPainters.h"
#include "skins/SkinModels.h"

class FocusAnimation;

// The animated frame around the focused title area of a card grid. It lies over the
// cards (taking no input) and paints only the ring it frames: on every tick of the grid's
// focus animation it takes a new painter for the value and repaints that ring only when
// the painter draws differently, so the static styles never repaint and the rest of the
// page never does; the animation ticks no more often than the picture changes.
class FocusBorder : public QWidget
{
    Q_OBJECT
public:
    FocusBorder(BorderStyleType style, FocusAnimation *animation, double thickness,
        const QColor &colour, QWidget *parent = nullptr);

    // The frame ticks at most this often: 25 pictures a second look continuous, and an idle
    // page that shows the frame all day stays cheap.
    static constexpr int leastTickMs = 40;

    BorderStyleType style() const { return m_style; }
    double thickness() const { return m_thickness; }
    // The framed area in the parent's coordinates; none hides the border.
    void frame(std::optional<QRectF> area);
    std::optional<QRectF> framedArea() const { return m_area; }
    bool shown() const { return m_area.has_value() && m_thickness > 0; }
    const BorderPainter *painter() const { return m_painter.get(); }

    // What the border repaints around an area: the stroke's reach on both sides of its
    // edges, the dash run-over and the round corners included.
    QRegion ringAround(const QRectF &area) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void onAnimationValue(double value);
    void configureFocusAnimation();
    // Ticks the animation as often as the border's picture changes on the framed area.
    void paceAnimation();

    BorderStyleType m_style;
    QPointer<FocusAnimation> m_animation;
    double m_thickness;
    QColor m_colour;
    std::optional<QRectF> m_area;
    QRegion m_ring; // ringAround the area, none without one
    std::unique_ptr<BorderPainter> m_painter;
    bool m_configured = false;
    bool m_configurePending = false;
};
