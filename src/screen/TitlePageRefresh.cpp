/*
 * Ties two observables to the page: a change of titleCardsRevision refills it whole, a change of
 * selectionPointer recolours just the slot left and the slot entered. Both take titles through
 * mediaListTitles and read the skin's look afresh. The file-wide subscriptions keep listening
 * until reset.
 */
#include "screen/TitlePageRefresh.h"

#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/TitlePages.h"
#include "skins/StripGridLayout.h"

namespace {

Subscription refreshListener;
Subscription pointerListener;
int lastPointer = -1;

// The slot that loses the focus and the one that gains it take their colours again, so
// the focus colour is where the pointer is, whoever moved it.
void recolourFocus(int pointer)
{
    const PageTitleSource titles = mediaListTitles();
    const StripLook look = stripLookFromSkin();
    for (const int slot : { lastPointer, pointer }) {
        const int strip = stripOfSlot(slot);
        // Skips -1 (no slot yet) and strips without a record.
        if (slot < 0 || slot >= titlesPerPage || strip >= stripRecords.size()) {
            continue;
        }
        const std::optional<int> &index = sideOfSlot(slot) == 1
            ? stripRecords.at(strip).trackIndexA
            : stripRecords.at(strip).trackIndexB;
        if (index && *index >= 0) {
            updateCardColour(strip, sideOfSlot(slot), titles, look);
        }
    }
    // Stored last, since the loop still needs the old slot.
    lastPointer = pointer;
}

} // namespace

PageTitleSource mediaListTitles()
{
    PageTitleSource source;
    // The smaller count keeps indexes inside the list: trackCount 500 with 120 records gives 120.
    source.count = int(std::min<qsizetype>(trackCount, mediaList.size()));
    source.at = [](int index) {
        const TrackRecord &track = mediaList.at(index);
        return PageTitle { track.trackTitle.value_or(QString()),
            track.artistName.value_or(QString()), track.trackId, track.mediaTypeId.value_or(0) };
    };
    return source;
}

void connectTitlePageRefresh()
{
    if (refreshListener) {
        return;
    }
    refreshListener = titleCardsRevision.subscribe(
        [](int) { fillPage(mediaListTitles(), stripLookFromSkin()); });
    // Taken now so the first move also recolours the slot focused at connection; -1 would be
    // skipped.
    lastPointer = selectionPointer.value();
    pointerListener = selectionPointer.subscribe(recolourFocus);
}

void disconnectTitlePageRefreshForTesting()
{
    refreshListener.reset();
    pointerListener.reset();
}
