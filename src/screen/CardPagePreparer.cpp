/*
 * Prepares the pages before and after the shown one in short turns of a zero-interval timer, each
 * turn starting the timer again while work is left. The first turn plans the pages from the
 * current title list and selection, later ones fit the texts card by card, one settles the shared
 * text sizes, and the rest have the cards draw their pictures. m_step holds the progress as one
 * running number over pages and cards, so a change to either list has to reset it, as restart
 * does.
 */
#include "screen/CardPagePreparer.h"

#include <algorithm>

#include "models/TitlePages.h"
#include "screen/TitlePageRefresh.h"
#include "skins/StripGridLayout.h"

CardPagePreparer::CardPagePreparer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CardPagePreparer::step);
}

void CardPagePreparer::setCards(std::vector<TitleCard *> cards)
{
    m_cards = std::move(cards);
    restart();
}

// Computes nothing itself: the plan reads the list and the selection when the timer fires, so
// several restarts within one turn of the event loop lead to a single plan.
void CardPagePreparer::restart()
{
    m_pages.clear();
    m_step = 0;
    m_planned = false;
    if (m_cards.empty()) {
        m_timer.stop();
        return;
    }
    m_timer.start();
}

// Keeps the cards, so a later restart can begin again with the same ones.
void CardPagePreparer::stop()
{
    m_timer.stop();
    m_pages.clear();
    m_planned = false;
}

void CardPagePreparer::plan()
{
    m_planned = true;
    const PageTitleSource titles = mediaListTitles();
    if (titles.count <= 0 || titlesPerPage <= 0) {
        return;
    }
    const StripLook look = stripLookFromSkin();
    const int pointer = selectionPointer.value();
    const int last = titles.count - 1;
    // The pages a page move shows next: one page on, when there is one (the focus then
    // kept, but never past the last title), and one page back.
    const int next = firstTitleIndex + titlesPerPage;
    // With 45 titles, 20 a page, the first at 20 and the pointer at 7, next is 40 and last 44: the
    // pointer becomes min(7, 4) = 4, and the page back starts at 0.
    if (last >= titlesPerPage && next <= last) {
        m_pages.emplace_back().shown
            = pageShownAt(next, std::min(pointer, last - next), titles, look);
    }
    if (firstTitleIndex > 0) {
        const int previous = std::max(firstTitleIndex - titlesPerPage, 0);
        m_pages.emplace_back().shown = pageShownAt(previous, pointer, titles, look);
    }
    for (Neighbour &page : m_pages) {
        page.texts.resize(m_cards.size());
        page.titleFits.assign(page.shown.titles.size(), 0);
        page.artistFits.assign(m_cards.size(), 0);
    }
}

void CardPagePreparer::fitCard(Neighbour &page, size_t card)
{
    TitleCard *titleCard = m_cards[card];
    const int strip = titleCard->strip();
    CardTexts &texts = page.texts[card];
    if (size_t(strip) < page.shown.artistLines.size()) {
        texts.artist = page.shown.artistLines[size_t(strip)];
    }
    for (int side = 1; side <= titleCard->sides(); ++side) {
        // Slots run strip by strip: with two sides a card, strip 3 covers slots 6 and 7.
        const size_t slot = size_t(strip * titleCard->sides() + side - 1);
        if (slot >= page.shown.titles.size()) {
            continue;
        }
        texts.titles[side - 1] = page.shown.titles[slot];
        // Where the fill leaves a colour as it is, the slot keeps the one it has.
        const std::optional<QColor> &colour = page.shown.colours[slot];
        if (colour) {
            texts.colours[side - 1] = *colour;
        } else if (slot < titleSlotColours.size()) {
            texts.colours[side - 1] = titleSlotColours[slot]->value();
        }
        page.titleFits[slot] = titleCard->titleFitSize(side, texts.titles[side - 1]);
    }
    page.artistFits[card] = titleCard->artistFitSize(texts.artist);
}

// Needs the fits of the whole page, since one long text can decide the size for every card.
void CardPagePreparer::share(Neighbour &page)
{
    SharedTextSizes shared;
    if (!m_cards.empty() && m_cards.front()->sharesTextSizes()) {
        shared = { TextSizeGroup::commonSize(page.titleFits),
            TextSizeGroup::commonSize(page.artistFits) };
    }
    page.contents.clear();
    page.contents.reserve(m_cards.size());
    for (size_t card = 0; card < m_cards.size(); ++card) {
        page.contents.push_back(m_cards[card]->contentFor(page.texts[card], shared));
    }
}

void CardPagePreparer::step()
{
    if (!m_planned) {
        plan();
        m_timer.start();
        return;
    }
    const size_t cards = m_cards.size();
    const size_t pages = m_pages.size();
    // First every card's fits, page by page, a card a step; then the shared sizes and the
    // contents in one step; then the pictures, a drawn one a step.
    if (m_step < pages * cards) {
        // With 2 pages of 10 cards, step 13 fits card 3 of the second page, step 20 shares, and
        // steps 21 to 40 draw.
        fitCard(m_pages[m_step / cards], m_step % cards);
        ++m_step;
        m_timer.start();
        return;
    }
    if (m_step == pages * cards) {
        for (Neighbour &page : m_pages) {
            share(page);
        }
        ++m_step;
        m_timer.start();
        return;
    }
    const size_t first = pages * cards + 1;
    std::vector<CardContent> keep;
    while (m_step < first + pages * cards) {
        const size_t index = m_step - first;
        // Drawing goes card by card instead, both pages of a card in succession: with 2 pages,
        // index 3 is card 1 on the second page. Without pages the loop's range is empty, so
        // nothing divides by zero.
        const size_t card = index / pages;
        ++m_step;
        const CardContent &content = m_pages[index % pages].contents[card];
        // A picture the card already holds costs no turn; the loop goes straight on to the next.
        if (m_cards[card]->holdsPicture(content)) {
            continue;
        }
        keep.clear();
        for (const Neighbour &page : m_pages) {
            keep.push_back(page.contents[card]);
        }
        m_cards[card]->preparePicture(content, keep);
        m_timer.start();
        return;
    }
    // The timer stays off from here, which is what turns ready() true.
    m_pages.clear();
}
