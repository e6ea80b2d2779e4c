#pragma once

#include <functional>

#include <qcoro/qcorotask.h>

#include "playback/PlayState.h"

// Running the queue: what plays next (queue order, loop re-queue, shuffle, radio picks),
// the advance to it, and the play state tests.
//
// Advances are serialised: one runs at a time, each reads queuePosition only once it runs,
// so two requests can never play one item twice. Requests to start playback (a selection,
// free play, the end of a track) re-check on their turn that nothing has started meanwhile;
// a skip always advances.

bool isPlayerIdle(); // nothingPlaying, stopped, endTrack or ready
bool isPlayerActive(); // every other state

extern bool startPending; // StartPlayIfIdle is running
// A pause pressed while the next title is on its way (the song delay, its loading): that
// title starts paused, and the pause lamp and text stay on. Any resume ends it.
extern bool pauseHeld;

// Starts the next track unless something is active.
QCoro::Task<> StartPlayIfIdle();
// The advance: waits the song delay, re-queues for loop mode, shuffles, picks a radio title
// when the queue is used up, and plays the next item (or stops at the end of the queue).
QCoro::Task<> NextTrack();
// The skip key's advance. The last request wins: a title still on its way when the key
// comes is stopped at once, never heard nor counted, and an advance that has not yet
// started its title leaves it to this one, however long the song delay and the button's
// sound take. `whileWaiting` runs once the title on its way is stopped, before the advance.
QCoro::Task<> skipToNextTrack(std::function<QCoro::Task<>()> whileWaiting);
// Whether a skip key waits for its advance: the title an earlier advance would start is
// passed over.
bool skipWaiting();
QCoro::Task<> playNextIfQueued(bool hasNext, int next);
QCoro::Task<> requeueForLoop();
QCoro::Task<> shuffleNext(int next);
// Up to ten random picks; when they were refused as repeats of recent titles, the title
// played longest ago, so radio never falls silent for want of a fresh title.
QCoro::Task<bool> queueRadioTrack(int next);
QCoro::Task<> previousTrack();
// Plays the item at the position again on its turn, when it is still the current item and
// still waits (play state reconnecting): a title that waited for its media folder.
QCoro::Task<> replayWaitingItem(int position);
QCoro::Task<> stopPlayback();
QCoro::Task<> pausePlayers();
QCoro::Task<> resumePlayers();
// Whether a title is on its way: an advance runs, or the audio engine decodes a file.
bool titleOnItsWay();
// Ends a pause held for the title on its way, which then plays as it comes.
void releaseHeldPause();

// The start of playback after an accepted selection: while an advance runs it is left to
// that advance (and checked again when it ends); otherwise the next item plays unless
// something started meanwhile.
QCoro::Task<> startPlaybackForSelection();
// The start of radio play when free play goes on: plays the next item if still idle.
QCoro::Task<> startPlaybackIfIdle();
// Whether an advance is running or waiting for its turn.
bool advanceInProgress();

// A track that could not be played: the queue moves on after a short delay, unless too many
// tracks in a row failed. A track that plays, and every user selection, start the count anew.
void notePlayFailure();
void notePlaySuccess();
void noteUserSelection();
int consecutivePlayFailures();

void resetQueueRunnerForTesting();
