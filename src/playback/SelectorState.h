#pragma once

#include <QString>

#include "models/DisplayLines.h"

// The selection code being typed. The screen's selector key handler writes these;
// clearSelector empties them, and the selector messages read them.
extern QString selectorSymbol1; // first symbol, "" when none
extern QString selectorSymbol2; // second symbol, "" when none
extern QString selectorCode; // both symbols; emptySelectorText between codes
extern QString selectorDisplayText; // what display 3 shows
// emptySelectorText ("-" once per symbol of a code) lives with the display lines.
extern bool selectorActive; // set after a completed code
extern bool selectorSelecting; // a code is being typed
extern bool selectionValid; // false after an invalid code

// Sets emptySelectorText from the loaded skin's code length when no skin layout has set
// it yet (each skin layout sets it for its own codes).
void fixEmptySelectorText();

// BTN_BACKSPACE, and the cancel of a code: empties the code and resets the selector messages.
void clearSelector();

void resetSelectorStateForTesting();
