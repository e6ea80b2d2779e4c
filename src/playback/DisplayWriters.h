#pragma once

#include <optional>

#include <QString>

#include "playback/PlayerControl.h"

// The writers through which the playback engine and the screen put text on displays 1 to 4
// (the display-line model below them holds the texts the screen paints): the now-playing
// lines, the Up Next line, the queue view, the run-time line, the credit count, timed
// messages on display 1 and the now-playing text file.

// Total duration (ms) of the queue items after the current one, as last computed.
extern double queueTotalMs;
// Duration (ms) of the track that started last; the song-information overlay reads it.
extern double trackDurationMs;
// What the now-playing text file last received.
extern std::optional<QString> lastDisplayFileText;

// Display 1 lines 1 to 3: title, artist and album of nowPlaying; then the Up Next line.
void showNowPlaying();
// The message line of display 1: "Up Next: <n> song(s). Total: <time>", or empty; left
// alone while a timed message holds the line.
void showUpNextLine();
// Sets currentMessageName to "MSG_DISPLAY" and shows the text on the message line of
// display 1 for the given time (0 or less: 1000 ms), then the regular text again; the
// regular writers leave the line to it meanwhile. An empty text (a message going off)
// puts the regular text back at once, unless another message's text holds the line. A
// later message restarts the time.
void showDisplayMessage(QString text, int milliseconds);
// Display 2: the titles after the current item, the Up Next total, the MSG_QUEUE state.
void updateQueueDisplay();
// Display 4: creditCount + freePlayCreditBonus, at least two digits.
void updateCreditDisplay();
// Display 1 line 4 when a queue item starts: "Run Time: 00:00/" and the duration.
void resetRunTimeLine(int queuePosition);
// The play-position tick: run-time line, now-playing lines and the now-playing text file.
void updatePlayPositionDisplay();
// Rewrites the now-playing text file (title, artist, run-time text, album) when its content
// changed, on a worker so that a slow or failing disk never holds up the screen; false
// when nothing is to be written. A failed write is logged (once until one succeeds) and
// tried again at the next update.
bool writeDisplayFile(const QString &runTimeText);
// Whether a write of the file is under way (tests wait for it).
bool displayFileWriteRunning();

// "00:00" for none or 0, else the whole milliseconds as getAudioDuration gives them;
// nothing for a value that is not a finite number.
std::optional<QString> formatMillisecondsAsTime(std::optional<double> milliseconds);
// mm:ss, with hours in front (hh:mm:ss) from one hour on.
QString getAudioDuration(PlayerTimeSpan span);

void resetDisplayWritersForTesting();
