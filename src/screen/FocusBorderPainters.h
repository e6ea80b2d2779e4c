#pragma once

#include <array>
#include <memory>

#include <QColor>
#include <QPen>
#include <QSizeF>

#include "skins/SkinModels.h"

class QPainter;

// The painters of the focus border around the focused title area, one a kind. Each
// strokes (never fills) the rectangle from (0, 0) to the size it is given, with a pen of
// its thickness. A new painter replaces the old one on every animation tick; it repaints
// only when a value it draws with differs from the old painter's.
class BorderPainter
{
public:
    virtual ~BorderPainter() = default;
    virtual void paint(QPainter &painter, const QSizeF &size) const = 0;
    virtual bool shouldRepaint(const BorderPainter &old) const = 0;
};

// Strokes with a sweep of rainbowSweepColors around the centre, turned by the phase (one
// full turn from phase 0 to 100).
class RainbowBorderPainter : public BorderPainter
{
public:
    RainbowBorderPainter(double phase, double thickness)
        : m_phase(phase)
        , m_thickness(thickness)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const BorderPainter &old) const override;

private:
    double m_phase;
    double m_thickness;
};

// Strokes in one rainbow colour that steps through the whole rainbow once from phase 0 to
// 100; the last entry (red) at phase 0.
class RainbowThrobBorderPainter : public BorderPainter
{
public:
    RainbowThrobBorderPainter(double phase, double thickness)
        : m_phase(phase)
        , m_thickness(thickness)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const BorderPainter &old) const override;

private:
    double m_phase;
    double m_thickness;
};

// Dashes that run clockwise around the rectangle in one colour.
class MarchingAntsBorderPainter : public BorderPainter
{
public:
    MarchingAntsBorderPainter(double thickness, double phase, QColor colour,
        double dashLength = 4.0, double gapLength = 4.0)
        : m_thickness(thickness)
        , m_phase(phase)
        , m_colour(colour)
        , m_dashLength(dashLength)
        , m_gapLength(gapLength)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const BorderPainter &old) const override;

private:
    double m_thickness;
    double m_phase;
    QColor m_colour;
    double m_dashLength;
    double m_gapLength;
};

// The marching dashes in a rainbow colour that passes through the rainbow ten times from
// phase 0 to 100.
class RainbowAntsBorderPainter : public BorderPainter
{
public:
    RainbowAntsBorderPainter(
        double thickness, double phase, double dashLength = 4.0, double gapLength = 4.0)
        : m_thickness(thickness)
        , m_phase(phase)
        , m_dashLength(dashLength)
        , m_gapLength(gapLength)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const BorderPainter &old) const override;

private:
    double m_thickness;
    double m_phase;
    double m_dashLength;
    double m_gapLength;
};

// A rounded rectangle (radius 16, or 2 when square) fading from the colour at value 0 to
// transparent at value 1.
class ThrobBorderPainter : public BorderPainter
{
public:
    ThrobBorderPainter(double value, QColor colour, QColor secondColour, double thickness,
        bool square, double cornerRadius = 16.0)
        : m_value(value)
        , m_colour(colour)
        , m_secondColour(secondColour)
        , m_thickness(thickness)
        , m_square(square)
        , m_cornerRadius(cornerRadius)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const BorderPainter &old) const override;
    // The stroke colour at the value: every channel, alpha included, from the colour to
    // transparent.
    QColor strokeColour() const;

private:
    double m_value;
    QColor m_colour;
    QColor m_secondColour;
    double m_thickness;
    bool m_square;
    double m_cornerRadius;
};

// A rounded rectangle (radius 1) in one colour; transparent for the style none.
class SolidBorderPainter : public BorderPainter
{
public:
    SolidBorderPainter(QColor colour, double thickness)
        : m_colour(colour)
        , m_thickness(thickness)
    {
    }
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const BorderPainter &old) const override;

private:
    QColor m_colour;
    double m_thickness;
};

// The 21 colours of the rainbow sweep, from pink 900 to purple 500.
extern const std::array<QColor, 21> rainbowSweepColors;

// The painter of a style at an animation value (0 to 1; the phase is value x 100).
std::unique_ptr<BorderPainter> borderPainterForStyle(
    BorderStyleType style, double value, const QColor &colour, double thickness);

// How many different pictures the border of the style shows on an area of that size over
// one period of its animation (a step of about a pixel, a colour of the rainbow list, an
// alpha level): the animation need not tick more often than that. 0 for the styles that
// stand still.
int borderPicturesPerPeriod(BorderStyleType style, const QSizeF &size);

// The dashed outline of the two ant styles: dashes of the given length and a 4-pixel gap,
// the pattern shifted by its period times the fraction of the phase; the top edge left
// to right, the right edge down, the bottom right to left, the left edge up.
void paintMarchingAntsBorder(
    QPainter &painter, const QPen &pen, const QSizeF &size, double phase, double dashLength);
