#include "screen/TitlePageRefresh.h"

#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/TitlePages.h"
#include "skins/StripGridLayout.h"

namespace {

int refreshListener = 0;

}  // namespace

PageTitleSource mediaListTitles()
{
    PageTitleSource source;
    source.count = int(std::min<qsizetype>(trackCount, mediaList.size()));
    source.at = [](int index) {
        const TrackRecord &track = mediaList.at(index);
        return PageTitle { track.trackTitle.value_or(QString()), track.artistName.value_or(QString()), track.trackId,
                           track.mediaTypeId.value_or(0) };
    };
    return source;
}

void connectTitlePageRefresh()
{
    if (refreshListener) {
        return;
    }
    refreshListener = titleCardsRevision.subscribe([](int) { fillPage(mediaListTitles(), stripLookFromSkin()); });
}

void disconnectTitlePageRefreshForTesting()
{
    if (refreshListener) {
        titleCardsRevision.unsubscribe(refreshListener);
        refreshListener = 0;
    }
}
