#pragma once

#include <QString>

// The selection code being typed. The screen's selector key handler writes these;
// clearSelector empties them, and the selector messages read them.
extern QString selectorSymbol1;      // first symbol, "" when none
extern QString selectorSymbol2;      // second symbol, "" when none
extern QString selectorCode;         // both symbols; emptySelectorText between codes
extern QString selectorDisplayText;  // what display 3 shows
extern QString emptySelectorText;    // "-" once per symbol of a code: see fixEmptySelectorText
extern bool selectorActive;          // set after a completed code
extern bool selectorSelecting;       // a code is being typed
extern bool selectionValid;          // false after an invalid code

// Fixes emptySelectorText at its first use, from the loaded skin's code length, for the
// rest of the run.
void fixEmptySelectorText();

// BTN_BACKSPACE, and the cancel of a code: empties the code and resets the selector messages.
void clearSelector();

void resetSelectorStateForTesting();
