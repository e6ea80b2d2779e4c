#pragma once

#include <QFont>
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

#include "models/Snackbar.h"

// The measures of one notification in bounds of a given width: the box width and the
// box's left edge at the start, at rest and at the exit, from the bounds' left edge.
struct SnackbarLayout
{
    double boxWidth = 0.0;
    double start = 0.0;
    double rest = 0.0;
    double exit = 0.0;
};
// The widest present, non-blank line (measured in the notification font, the program's
// own Roboto when none is set) plus the paddings and the icon box.
double snackbarNaturalWidth(const SnackbarRequest &request);
SnackbarLayout snackbarLayout(const SnackbarRequest &request, double boundsWidth);
// The font of a notification line: [Settings] OverlayFontFace1, or the default font.
QFont snackbarLineFont(double pixelSize);

// Where the box is and how opaque at time t (0 to 1) of the whole run.
double snackbarPositionAt(const SnackbarRequest &request, const SnackbarLayout &layout, double t);
double snackbarOpacityAt(const SnackbarRequest &request, double t);

// One notification box. Placed in a widget that covers its bounds (which clips it), it
// slides in, rests and slides out in one animation, then reports dismissed; a tap or a
// horizontal drag on it dismisses it at once. The box is drawn once into a picture and
// only moved and faded afterwards. It never takes the keyboard focus.
class SnackbarView : public QWidget
{
    Q_OBJECT
public:
    static constexpr double restingHeightAboveBottom = 180.0;
    static constexpr double cornerRadius = 20.0;
    static constexpr double padding = 16.0;
    static constexpr double iconGap = 12.0;
    static constexpr double lineGap = 4.0;

    SnackbarView(SnackbarRequest request, QWidget *area);
    ~SnackbarView() override;

    // Sets the view up (once) and starts its animation from the beginning.
    void start();
    // Jumps the animation to the given time of its run (tests, benchmarks).
    void setTime(int ms);
    int durationMs() const { return m_animation.duration(); }
    bool running() const { return m_animation.state() == QAbstractAnimation::Running; }

    const SnackbarRequest &request() const { return m_request; }
    const SnackbarLayout &layout() const { return m_layout; }
    // The box within the area (without its shadow).
    QRectF boxRect() const;
    double opacity() const { return m_opacity; }
    // The label made of the present lines, for assistive technology.
    QString accessibilityLabel() const;

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setUp();
    void apply(double t);
    void renderBox();

    SnackbarRequest m_request;
    SnackbarLayout m_layout;
    QVariantAnimation m_animation;
    QPixmap m_box;
    QSizeF m_boxSize;
    double m_x = 0.0;
    double m_opacity = 0.0;
    bool m_setUp = false;
    bool m_disposed = false;
};
