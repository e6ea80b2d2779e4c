#pragma once

#include <vector>

#include <QObject>
#include <QTimer>

#include "models/TitlePageFill.h"
#include "screen/TitleCard.h"

// Draws the cards' pictures of the pages either side of the shown one while the event loop
// has nothing else to do, so that a page turn either way shows them without fitting or
// drawing a text. The work goes a card at a time, each step a fresh turn of the event loop,
// so input waits for one card at most. A picture is only shown when the card comes to show
// exactly the content it was drawn for; whatever the turn brings otherwise is drawn as
// before.
class CardPagePreparer : public QObject
{
    Q_OBJECT
public:
    explicit CardPagePreparer(QObject *parent = nullptr);

    // The cards of a new layout (none while they are rebuilt).
    void setCards(std::vector<TitleCard *> cards);
    // The shown page, the focus or the list may have changed: work the neighbours out anew.
    void restart();
    // Stops until the next restart.
    void stop();
    // Every picture of the neighbouring pages is drawn (or there is nothing to draw).
    bool ready() const { return !m_timer.isActive(); }

private:
    // A page either side: what it shows and, card by card, what each card draws of it.
    struct Neighbour
    {
        PageShown shown;
        std::vector<CardTexts> texts; // a card
        std::vector<int> titleFits; // a slot, for the shared size
        std::vector<int> artistFits; // a card
        std::vector<CardContent> contents; // a card
    };
    void step();
    void plan();
    void fitCard(Neighbour &page, size_t card);
    void share(Neighbour &page);

    QTimer m_timer;
    std::vector<TitleCard *> m_cards;
    std::vector<Neighbour> m_pages;
    size_t m_step = 0;
    bool m_planned = false;
};
