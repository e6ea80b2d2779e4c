#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "core/Observable.h"
#include "models/IconDeckPlacement.h"
#include "screen/TapRipple.h"
#include "skins/SkinModels.h"

class IconDeck;

// One skin icon on the deck: its picture (the image its holder in iconImages names)
// stretched over its box at the design position times the deck's scale, with rounded
// corners. A clickable icon shows the click cursor, a cyan border while the pointer is
// over it, and runs its action when tapped (TapGesture's rule); every icon shows its
// tooltip once the pointer has rested on it. An icon of no size draws nothing.
class IconView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int boxAnimationMs = 150;
    static constexpr int tooltipDelayMs = 200;
    static constexpr int tooltipShowMs = 3000;
    static constexpr double cornerRadius = 8.0;
    static constexpr double borderWidth = 1.5;
    static const QColor hoverBorderColour; // cyan accent A200, alpha 140

    IconView(const SkinIcon &icon, IconDeck *deck, QWidget *parent);
    ~IconView() override;

    const SkinIcon &icon() const { return m_icon; }
    int number() const { return m_icon.iconNum; }
    bool hovered() const { return m_hovered; }
    QColor paintedBorderColour() const { return m_border; }
    // The box it is heading for (where it stands once a change has run).
    QRect targetRect() const { return m_toRect; }
    // The image path its holder names.
    QString imagePath() const;

    // Places the icon at its design rectangle times the geometry's scale; a box already
    // shown moves there over 150 ms.
    void place(const IconDeckGeometry &geometry);
    // Stops following its image holder and leaves the screen, for good.
    void detach();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void setHovered(bool hovered);
    void animateBox(const QRect &rect, const QColor &border);
    void restTooltip(const QPointF &globalPosition);

    SkinIcon m_icon;
    IconDeck *m_deck;
    Observable<QString> *m_image = nullptr;
    Subscription m_imageListener;
    bool m_hovered = false;
    bool m_placed = false;

    QRect m_fromRect;
    QRect m_toRect;
    QColor m_border { Qt::transparent };
    QColor m_fromBorder { Qt::transparent };
    QColor m_toBorder { Qt::transparent };
    QVariantAnimation m_box;

    QTimer m_tooltipRest;
    QPointF m_pointerGlobal;
    TapRipple m_ripple { this };
};
