/*
 * Defines the two shared kind flags, both false at first.
 */
#include "library/MediaKindFlags.h"

Observable<bool> isAudioMedia(false);
Observable<bool> isVideoMedia(false);

void resetMediaKindFlagsForTesting()
{
    isAudioMedia.set(false);
    isVideoMedia.set(false);
}
