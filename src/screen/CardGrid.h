#pragma once

#include <memory>
#include <vector>

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "core/Subscription.h"
#include "screen/CardPagePreparer.h"
#include "screen/TitleCard.h"

class FocusAnimation;
class FocusBorder;

// The title cards of the page in the skin's grid: it builds one card a strip after every
// layout, flows them from the top-left corner (down the columns for "V", along the rows
// for "H") and frames the focused title with the focus border. A focus move touches the
// two cards and the border involved, nothing else.
class CardGrid : public QWidget
{
    Q_OBJECT
public:
    explicit CardGrid(QWidget *parent = nullptr);
    ~CardGrid() override;

    FocusAnimation *focusAnimation() const { return m_animation; }
    FocusBorder *focusBorder() const { return m_border; }
    const std::vector<TitleCard *> &cards() const { return m_cards; }
    // The size of one card on screen and the gaps between them, from the last layout.
    QSizeF cardSize() const { return m_cardSize; }
    QPointF spacing() const { return m_spacing; }

    // The look the cards of the loaded skin draw with.
    static CardLook lookFromSkin();

    // The pictures of the pages either side of the shown one are drawn.
    bool neighboursReady() const { return m_preparer.ready(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void layoutCards();
    void followPointer();
    void updateTicking();
    // Draws the pages either side of the shown one ahead, while the grid shows.
    void prepareNeighbours();

    FocusAnimation *m_animation = nullptr;
    FocusBorder *m_border = nullptr;
    std::unique_ptr<CardResources> m_resources;
    std::vector<TitleCard *> m_cards;
    QSizeF m_cardSize;
    QPointF m_spacing;
    QSize m_laidOutSize;
    int m_columns = 0;
    int m_rows = 0;
    int m_focusedStrip = -1;
    CardPagePreparer m_preparer;
    Subscriptions m_listeners;
};
