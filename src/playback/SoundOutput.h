#pragma once

#include <QString>

// Whether the jukebox's sound reaches a working output of the system. A player that
// finds none plays on into a silent output, so titles still run their length and the
// queue goes on, and tells it here. The first report of a run is logged at level 1 and
// shown once as a notification as soon as the home page is up and lets notifications
// through; later reports add nothing, so a jukebox without sound says so once instead of
// once a title.
void reportNoSoundOutput(const QString &player, const QString &reason);
bool noSoundOutputReported();

// An output that played in this run went away (the sound server stopped), or came back: a
// player that lost it holds its title until it is back, and says so in its log. The owner
// sees a notice at each change; the players' own reports of one change come as one.
void reportSoundOutputLost(bool lost);

// The system's own sound (the default output, as the players find it) played in this run:
// an output that fails later has been lost, rather than never been there, whichever player
// it played from. Safe from any thread.
void noteSystemOutputWorked();
bool systemOutputWorked();

void resetSoundOutputForTesting();
