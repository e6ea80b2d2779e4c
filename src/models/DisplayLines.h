#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/Observable.h"

// The texts of the four line displays of the skin: display 1 "Now Playing", 2 "Song
// Queue", 3 "Song Selector" and 4 "Credits". Each holds a list of lines from the top; an
// entry that is a null QString is absent (the LCD displays show their placeholder for it).
// Other subsystems write the displays only through updateDisplayLine and the writers
// built on it; a writer publishes a changed copy, never edits the held list.
Observable<QStringList> &displayLines(int display); // display 1 to 4

// How many lines the current skin gives a display: one record per display of the skin,
// in display order (record 0 is display 1). The display set-up appends them; a skin
// change empties them first, so that no display takes a write until it is laid out again.
struct DisplayLineCount
{
    int lines = 1; // 1 to maxDisplayLines
};
// No display shows more lines than this: each line is a row drawn on the screen.
inline constexpr int maxDisplayLines = 100;
const QList<DisplayLineCount> &displayLineCounts();
void appendDisplayLineCount(int lines);
void clearDisplayLineCounts();
// The line count of a display's record; 0 when the skin gave it none.
int displayLineCountOf(int display);

// The line counts of displays 1 and 2, copied from the records after each skin load.
extern int nowPlayingLineCount;
extern int queueDisplayLineCount;
// Copies the records of displays 1 and 2 into the two counts above.
void copyDisplayLineCounts();

// Display 3's text while no selection code is being typed: "-" once per symbol of the
// current skin's codes. The skin layout sets it for every skin; empty before the first.
extern QString emptySelectorText;

// Absent for no text and for a text that reads "null" or "\"null\"" in any case.
std::optional<QString> normaliseDisplayText(std::optional<QString> text);

// The one entry point for display texts. A write to a display without a line-count
// record (display 5 included) is dropped; a line outside 1 to the display's count is
// dropped with a warning in the log above level 4. Displays 1 and 2 set the entry of the
// line (an absent text as an empty line); displays 3 and 4 always set their first entry,
// an absent text showing emptySelectorText and "00".
void updateDisplayLine(int display, int line, std::optional<QString> text);
// Writes texts to the lines from firstLine on as that many updateDisplayLine calls do (the
// same checks, log lines and end texts), telling the display once instead of once a line.
void updateDisplayLines(int display, int firstLine, const QList<std::optional<QString>> &texts);

// Lays displays 1 to 5 out with these line counts at once, for callers that have no
// skin: records (nowPlayingLines, queueLines, 1, 1, 1), the counts copied, and the lists of
// displays 1 and 2 sized to them, those of 3 and 4 to one line.
void setDisplayLineCounts(int nowPlayingLines, int queueLines);

void resetDisplayLinesForTesting();
