#pragma once

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/Subscription.h"

class MediaPlayer;
class MediaVideoView;
class MediaFrame;

// Display 5, the media display, in the secondary area: the track player's video or the
// visualizer. On two monitors it fills the second one; on one it is a mini display at
// the skin's [Display5] rectangle times the skin scale, which the zoom expands to the
// whole area and back. It moves to a new rectangle over 1 s (0.5 s while hidden), fades
// to mediaOpacity over 1.2 s and fills the back colour under the content, which shows at
// mediaOpacity once more. It is hidden while mediaDisplayVisible is false, and on one
// monitor while a screen saver shows. The mouse pointer is hidden over it.
//
// The widget covers the layer it is put in, which it must have to itself: outside the
// display's rectangle both let the pointer through to what lies beneath.
class MediaDisplay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int moveMs = 1000;
    static constexpr int hiddenMoveMs = 500;
    static constexpr int fadeMs = 1200;

    // The video comes from the player's video output (the track player's by default).
    explicit MediaDisplay(QWidget *parent = nullptr, MediaPlayer *player = nullptr);
    ~MediaDisplay() override;

    // Where the display stands now (during a move, where the move has got to) and where
    // it goes, relative to the area.
    QRect displayRect() const;
    QRect targetRect() const { return m_target; }
    bool onStage() const;
    // Whether the display's rectangle is covered with opaque pixels: its back colour at full
    // opacity, or a video at full opacity. The toolkit then paints nothing beneath it.
    bool paintsOpaque() const;
    double paintedOpacity() const { return m_opacity; }
    QColor paintedBackColor() const { return m_backColor; }
    MediaVideoView *content() const { return m_content; }
    bool ready() const { return m_ready; }

private:
    friend class MediaFrame;
    void rebuild();
    void paintFrame(QPainter &painter);
    void setContentOpacity();
    void updateInputRegion();
    void updateOpaqueArea();
    void logGeometry();
    QCoro::Task<> finishInitialisation();

    MediaFrame *m_frame = nullptr;
    MediaVideoView *m_content = nullptr;
    Subscriptions m_listeners;
    Subscriptions m_geometryListeners;
    bool m_built = false;
    bool m_ready = false;

    QRect m_target;
    QRect m_moveFrom;
    QVariantAnimation m_move;

    double m_opacity = 0.0;
    double m_opacityFrom = 0.0;
    double m_opacityTo = 0.0;
    QVariantAnimation m_fade;

    QColor m_backColor;
    QColor m_backFrom;
    QColor m_backTo;
    QVariantAnimation m_colorFade;
};

// The mini display's rectangle: the skin's [Display5] times the skin scale (an empty
// rectangle when the skin has no fifth display).
QRectF miniMediaDisplayRect();

// BTN_ZOOM and the double tap: on one monitor expands the mini display to the whole area
// (blocking the screen saver and showing what plays) or puts it back.
QCoro::Task<> toggleMediaZoom();
// Whether the mini display is expanded over the whole screen (one monitor).
bool mediaZoomed();
// Puts an expanded mini display back, with the zoom's sound: what a tap on the expanded
// display and the keys that back out (Escape, Backspace) do. False when it was not expanded.
bool leaveMediaZoom();
