#pragma once

#include <array>

#include <QString>
#include <QStringList>

#include "core/Observable.h"

// The texts of the four line displays of the skin. Displays 1 and 2 hold line lists whose
// lengths the skin layout sets; displays 3 and 4 hold a single line. Other subsystems write
// the displays only through updateDisplayLine and the writers built on it.
extern int nowPlayingLineCount;     // lines of display 1 (0 until a skin is laid out)
extern int queueDisplayLineCount;   // lines of display 2

Observable<QStringList> &displayLines(int display);  // display 1 to 4

// Sets line `line` (from 1) of the display; an out-of-range call only logs a level-5
// warning. "null" and "\"null\"" show as an empty line.
void updateDisplayLine(int display, int line, const QString &text);
// Called by the skin layout: gives displays 1 and 2 their line counts.
void setDisplayLineCounts(int nowPlayingLines, int queueLines);
// Called when a skin change starts: no display takes a write until the layout gives the
// line counts again. The texts stay.
void clearDisplayLineCounts();

void resetDisplayLinesForTesting();
