#pragma once

#include <qcoro/qcorotask.h>

// The handlers of the playback buttons: skips, pause, the modes and the random title.
// Each begins with the sound of currentMessageName, which ButtonAction has set to the
// button's name.

QCoro::Task<> skipTrack(); // BTN_SKIP
QCoro::Task<> skipLast(); // BTN_SKIPLAST
QCoro::Task<> skipBack(); // BTN_SKIPBACK
QCoro::Task<> skipAlbum(); // BTN_SKIP_ALBUM
QCoro::Task<> toggleShuffle(); // BTN_SHUFFLE
QCoro::Task<> toggleLoop(); // BTN_LOOP
QCoro::Task<> togglePopularMode(); // BTN_POPULAR
QCoro::Task<> queueRandomTrack(); // BTN_RANDOM
QCoro::Task<> radioModeOn(); // BTN_RADIO_ON
QCoro::Task<> radioModeOff(); // BTN_RADIO_OFF
QCoro::Task<> toggleRadioMode(); // BTN_RADIO
QCoro::Task<> pausePlayback(); // BTN_PAUSE_ON
QCoro::Task<> resumePlayback(); // BTN_PAUSE_OFF
QCoro::Task<> togglePause(); // BTN_PAUSE

// Resume when paused. With nothing loaded any more there is nothing to resume: the state
// leaves paused and, when mayAdvance, the next item starts.
QCoro::Task<> resumePausedPlayback(bool mayAdvance);
// A file is loaded on the track player or in the audio controller.
bool mediaLoaded();
