#pragma once

#include <QRect>
#include <QRectF>
#include <QWidget>

#include "core/Subscription.h"

class CardGrid;

// The card deck: the title strips' place on the skin. It covers the area its host gives
// it (the skin's design canvas on screen, from its origin) and keeps the card grid at the
// deck's design rectangle times the skin scale; only that rectangle paints or takes
// input. Nothing shows while the deck is disabled or has no size, while the home page is
// going away, or while a screen saver shows. It cleans up when it is destroyed.
class CardDeck : public QWidget
{
    Q_OBJECT
public:
    explicit CardDeck(QWidget *parent = nullptr);
    ~CardDeck() override;

    CardGrid *grid() const { return m_grid; }
    // The deck in design pixels and on screen (relative to the deck's origin).
    QRectF designRect() const;
    QRect scaledRect() const { return m_scaledRect; }
    bool showing() const { return m_showing; }

private:
    void rebuild();
    void cleanUp();

    CardGrid *m_grid = nullptr;
    QRect m_scaledRect;
    bool m_showing = false;
    Subscriptions m_subscriptions;
};
