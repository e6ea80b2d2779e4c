#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QColor>
#include <QString>

// Filling the shown page from the title list: each slot's title and colour, each strip's
// artist line. The list and the skin's look come in as values, so this runs (and is
// tested) without the library and the skin.

// What a slot shows of one title of the list.
struct PageTitle
{
    QString title;
    QString artist;
    qint64 trackId = -1;
    qint64 mediaTypeId = 0; // 2 is video
};

// The title list as the page sees it.
struct PageTitleSource
{
    int count = 0; // trackCount
    std::function<PageTitle(int index)> at; // called with 0 <= index < count only
};

// A colour of the skin with its name (for the log).
struct NamedTitleColour
{
    QString name;
    QColor colour;
};

// The skin's look of the titles.
struct StripLook
{
    QString quote; // put before and after every title; empty for none
    std::optional<NamedTitleColour> focusColour; // the focused slot
    std::optional<NamedTitleColour> videoColour; // videos elsewhere
    std::optional<NamedTitleColour> titleColour; // the [Fonts] title colour
    std::optional<NamedTitleColour> currentTitleColour;
};

// Which colour a title takes, first match wins: the focused slot the focus colour, a
// video the video colour, else the title colour. A colour the skin left unresolved falls
// through to the next one, and to black at the end.
enum class TitleColourSource { focus, video, title };
NamedTitleColour chooseTitleColour(
    bool focused, bool video, const StripLook &look, TitleColourSource *source = nullptr);

// Shows title firstTitleIndex + slot on (strip, side); a slot past the last title is
// blanked.
void updateCardContent(int strip, int side, const PageTitleSource &titles, const StripLook &look);
// Chooses the colour of (strip, side) from the title it shows; a side without a title
// keeps its colour.
void updateCardColour(int strip, int side, const PageTitleSource &titles, const StripLook &look);
// updateCardContent for every strip and side of the page; an empty list changes nothing.
void fillPage(const PageTitleSource &titles, const StripLook &look);

// What a page starting at a given title shows once it is filled, worked out without filling
// it: what fillPage would leave in each slot's text and colour and in each strip's artist
// line, the focus on the given slot. A colour is none where the fill leaves the slot's
// colour as it was (a slot past the last title, a title without an id).
struct PageShown
{
    std::vector<QString> titles; // a slot
    std::vector<std::optional<QColor>> colours; // a slot
    std::vector<QString> artistLines; // a strip
};
PageShown pageShownAt(int first, int pointer, const PageTitleSource &titles, const StripLook &look);
