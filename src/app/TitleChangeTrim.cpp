#include "app/TitleChangeTrim.h"

#include <memory>

#include "core/FreedMemory.h"
#include "core/Subscription.h"
#include "playback/TrackPlayer.h"

namespace {

Subscription &titleListener()
{
    static Subscription listener;
    return listener;
}

} // namespace

void trimMemoryAtTitleChanges()
{
    // The record changes four times a second with the play position: only a new file is
    // a new title.
    auto lastFile = std::make_shared<QString>(nowPlaying.value().filename);
    titleListener() = nowPlaying.subscribe([lastFile](const QueueItem &item) {
        if (item.filename != *lastFile) {
            *lastFile = item.filename;
            handBackFreedMemory();
        }
    });
}

void stopTrimmingMemory() { titleListener().reset(); }
