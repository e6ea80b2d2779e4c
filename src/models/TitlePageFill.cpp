/*
 * Turns a list of titles and a look into slot texts, slot colours and artist lines. fillPage takes
 * the strips side by side through updateCardContent, which records the title's index and then has
 * updateCardColour read it back to colour the slot. pageShownAt works out a page for a given first
 * title and pointer but returns it, leaving the shared records and observables untouched. Both
 * paths use shownAt and shownColour, so they follow the same text and colour rules.
 */
#include "models/TitlePageFill.h"

#include <algorithm>

#include "core/Log.h"
#include "models/TitlePages.h"
#include "settings/SettingsValues.h"

namespace {

const QString cardTag = QStringLiteral("SONGCARD:\t");

void setText(
    const std::vector<std::shared_ptr<Observable<QString>>> &texts, int index, const QString &text)
{
    if (index >= 0 && index < int(texts.size())) {
        texts[size_t(index)]->set(text);
    }
}

// What a slot showing title t (in the list) holds: its title with the quotes, and the
// artists of its strip as this side leaves them: side B's only when it differs.
struct SlotShown
{
    QString title;
    QString artistA;
    QString artistB;
    QString artistLine;
};

// Takes the strip's other artist from the neighbouring title: side 1 looks at t + 1, side 2 at t -
// 1, so sides holding t and t + 1 give the same line. Artists X and Y give artistB Y and the line
// "X / Y"; X and X give an empty artistB and the line "X".
SlotShown shownAt(int t, int side, const PageTitleSource &titles, const StripLook &look)
{
    SlotShown shown;
    const PageTitle title = titles.at(t);
    QString artistB;
    if (side == 1) {
        shown.artistA = title.artist;
        // The last title has no next one: with 40 titles and t 39, artistB stays empty and the
        // line is the one artist.
        if (songsPerCard == 2 && t + 1 < titles.count) {
            artistB = titles.at(t + 1).artist;
        }
    } else {
        artistB = title.artist;
        shown.artistA = t > 0 ? titles.at(t - 1).artist : artistB;
    }
    shown.title = title.title.isEmpty() ? QString() : look.quote + title.title + look.quote;
    if (artistB == shown.artistA || artistB.isEmpty()) {
        shown.artistLine = shown.artistA;
    } else {
        shown.artistB = artistB;
        shown.artistLine = shown.artistA + QStringLiteral(" / ") + artistB;
    }
    return shown;
}

// The colour a title takes on its slot, always opaque.
QColor shownColour(bool focused, const PageTitle &title, const StripLook &look,
    NamedTitleColour *chosen = nullptr, TitleColourSource *source = nullptr)
{
    const NamedTitleColour named = chooseTitleColour(focused, title.mediaTypeId == 2, look, source);
    if (chosen) {
        *chosen = named;
    }
    QColor colour = named.colour;
    colour.setAlpha(255);
    return colour;
}

} // namespace

// Takes the first colour that is set: focus if focused, then video for a video, then title, then
// current title, then black. Apart from focus, source tells the kind of title and not the field
// used, so a video drawn in titleColour still reports video.
NamedTitleColour chooseTitleColour(
    bool focused, bool video, const StripLook &look, TitleColourSource *source)
{
    const auto from = [source](TitleColourSource kind, const NamedTitleColour &colour) {
        if (source) {
            *source = kind;
        }
        return colour;
    };
    if (focused && look.focusColour) {
        return from(TitleColourSource::focus, *look.focusColour);
    }
    if (video) {
        if (look.videoColour) {
            return from(TitleColourSource::video, *look.videoColour);
        }
        if (look.titleColour) {
            return from(TitleColourSource::video, *look.titleColour);
        }
        if (look.currentTitleColour) {
            return from(TitleColourSource::video, *look.currentTitleColour);
        }
    } else if (look.titleColour) {
        return from(TitleColourSource::title, *look.titleColour);
    } else if (look.currentTitleColour) {
        return from(TitleColourSource::title, *look.currentTitleColour);
    }
    return from(video ? TitleColourSource::video : TitleColourSource::title,
        NamedTitleColour { QStringLiteral("Black"), QColor(Qt::black) });
}

// Works from the index updateCardContent stored for this side. An index that is unset, negative,
// past the end or on a title whose trackId is -1 becomes -1, and the former colours stay: with 40
// titles, index 39 can be coloured and 40 cannot.
void updateCardColour(int strip, int side, const PageTitleSource &titles, const StripLook &look)
{
    if (strip < 0 || strip >= stripRecords.size()) {
        return;
    }
    StripRecord &record = stripRecords[strip];
    std::optional<int> &index = side == 1 ? record.trackIndexA : record.trackIndexB;
    // The title is looked up only once it is known to be in the list.
    if (!index || *index < 0 || *index >= titles.count) {
        index = -1;
        return;
    }
    const PageTitle title = titles.at(*index);
    if (title.trackId == -1) {
        index = -1;
        return;
    }
    const int slot = slotFor(strip, side);
    TitleColourSource source = TitleColourSource::title;
    NamedTitleColour chosen;
    const QColor colour
        = shownColour(slot == selectionPointer.value(), title, look, &chosen, &source);
    logAtLevel(5, [&] {
        const QString kind = source == TitleColourSource::focus
            ? QStringLiteral("TITLECOLOR:\tSELECTED track:")
            : source == TitleColourSource::video ? QStringLiteral("TITLECOLOR:\tVideo track: ")
                                                 : QStringLiteral("TITLECOLOR\tAudio track: ");
        return cardTag + kind + quoted(chosen.name);
    });
    (side == 1 ? record.titleColourA : record.titleColourB) = colour;
    if (slot >= 0 && slot < int(titleSlotColours.size())) {
        titleSlotColours[size_t(slot)]->set(colour);
    }
}

void updateCardContent(int strip, int side, const PageTitleSource &titles, const StripLook &look)
{
    if (strip < 0 || strip >= stripRecords.size() || side < 1 || side > songsPerCard) {
        return;
    }
    const int slot = slotFor(strip, side);
    // The slot is an offset from the page's first title: firstTitleIndex 20 and slot 3 give title
    // 23.
    int t = firstTitleIndex + slot;
    StripRecord &record = stripRecords[strip];

    if (t >= titles.count || titles.count <= 0) {
        // Past the last title: the slot is blank; side B leaves the artist line to side A.
        if (side == 1) {
            record.trackIndexA.reset();
            record.titles[0].clear();
            setText(stripArtistTexts, strip, QString());
        } else {
            record.trackIndexB.reset();
            record.titles[1].clear();
        }
        setText(titleSlotTexts, slot, QString());
        return;
    }
    logAtLevel(5, [&] {
        return cardTag + QStringLiteral("Updating card# ") + QString::number(strip)
            + QStringLiteral(" (Track ") + QString::number(side)
            + QStringLiteral(") to display song# ") + QString::number(t);
    });
    // An index below the list shows title 0: firstTitleIndex -3 and slot 1 give -2, raised to 0
    // here.
    t = std::max(t, 0);

    const SlotShown slotShown = shownAt(t, side, titles, look);
    const QString &shown = slotShown.title;
    record.artists[0] = slotShown.artistA;
    record.artists[1] = slotShown.artistB;
    setText(stripArtistTexts, strip, slotShown.artistLine);

    if (side == 1) {
        record.trackIndexA = t;
        record.titles[0] = shown;
    } else {
        record.trackIndexB = t;
        record.titles[1] = shown;
    }
    // Has to follow the index stored above, which it reads. Coming before the text, it has the
    // colour set by the time the new title appears.
    updateCardColour(strip, side, titles, look);
    setText(titleSlotTexts, slot, shown);
}

void fillPage(const PageTitleSource &titles, const StripLook &look)
{
    // An empty list leaves the page as it stands, whereas updateCardContent called directly would
    // blank its slot.
    if (titles.count <= 0) {
        return;
    }
    for (int strip = 0; strip < stripRecords.size(); ++strip) {
        for (int side = 1; side <= songsPerCard; ++side) {
            updateCardContent(strip, side, titles, look);
        }
    }
}

PageShown pageShownAt(int first, int pointer, const PageTitleSource &titles, const StripLook &look)
{
    PageShown page;
    const int strips = int(stripRecords.size());
    const int perStrip = std::max(songsPerCard, 1);
    // Five strips of two sides give ten titles and colours and five artist lines. Slots must stay
    // below that product, as the writes below are not range-checked.
    page.titles.resize(size_t(strips * perStrip));
    page.colours.resize(page.titles.size());
    page.artistLines.resize(size_t(strips));
    if (titles.count <= 0) {
        return page;
    }
    for (int strip = 0; strip < strips; ++strip) {
        for (int side = 1; side <= perStrip; ++side) {
            const int slot = slotFor(strip, side);
            const int t = first + slot;
            // Same end rule as updateCardContent: with first 38 and 40 titles, slot 1 shows title
            // 39 and slot 2 stays blank.
            if (t >= titles.count) {
                if (side == 1) {
                    page.artistLines[size_t(strip)].clear();
                }
                continue;
            }
            const int shownIndex = std::max(t, 0);
            const SlotShown shown = shownAt(shownIndex, side, titles, look);
            page.titles[size_t(slot)] = shown.title;
            page.artistLines[size_t(strip)] = shown.artistLine;
            const PageTitle title = titles.at(shownIndex);
            // A title with trackId -1 still shows its text, but its colour entry keeps the
            // default.
            if (title.trackId != -1) {
                page.colours[size_t(slot)] = shownColour(slot == pointer, title, look);
            }
        }
    }
    return page;
}
