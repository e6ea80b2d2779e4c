#pragma once

#include <functional>

#include <QString>

#include <qcoro/qcorotask.h>

#include "core/BroadcastStream.h"
#include "core/Observable.h"
#include "models/MediaDisplayState.h"
#include "playback/PlayQueue.h"
#include "playback/PlayerControl.h"

class AudioController;
class MediaPlayer;
struct AudioPlayerEvent;

// Playing one queue item and following it to its end: the file goes to the track player
// (videos, and audio while the visualizer is off) or to the audio controller, and the two
// players' events become the play state, the now-playing position and duration, and the
// advance at the end of a track.

// The current track: a copy of its queue item, with the position the events report.
extern Observable<QueueItem> nowPlaying;
// The file playQueuedItem started last; every start is told, also of the same path again,
// with the play request it belongs to.
extern QString currentAudioFile;
struct AudioFileStart
{
    QString file;
    quint64 request = 0;
};
BroadcastStream<AudioFileStart> &currentAudioFileStarts();

// Every stop of the players begins a new play request, and a title belongs to the request
// it was started in: a title still loading when the next stop comes is never heard and
// never counted (the last request wins).
quint64 currentPlayRequest();
void beginPlayRequest();
// Whether the media display (display 5) is shown, and at what opacity: see
// models/MediaDisplayState.h.

// Plays the item at queuePosition.
QCoro::Task<> playQueuedItem();
// Shows the media display for what the track player plays, unless the player is idle.
void ShowPlayer();
// The notification of what plays now: cover art, title, artist and album (also shown when
// the media display is zoomed).
void showNowPlayingNotice();

// Wires the track player's events to handleTrackPlayerEvent, once.
QCoro::Task<> subscribeTrackPlayerEvents(MediaPlayer *player);
QCoro::Task<> handleTrackPlayerEvent(PlayerEvent event);
QCoro::Task<> handleAudioEvent(PlayerEventType type, AudioPlayerEvent event);
// Gives the audio controller what it reads of the engine (visualizer on, audio file, rate,
// the current audio file) and delivers its events to handleAudioEvent, once. Call before
// the controller's init.
void connectAudioController(AudioController &controller);

// How a started file's play is counted; the benchmark measures the advance without it.
extern std::function<void(const QString &file)> playCountWriter;

void resetTrackPlayerForTesting();
