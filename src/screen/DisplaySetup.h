#pragma once

#include <qcoro/qcorotask.h>

// Applies the loaded skin's [Display1] to [Display5] to the displays: positions, sizes,
// opacities, colours and line counts of the text displays, and the rectangle of the media
// display (the whole second monitor when two are in use, else the skin's rectangle at the
// skin scale). Appends one line-count record a display, so that the display writers take
// writes again. Part of the skin layout. The media display's rectangle needs the window
// (and on two monitors the main screen): while they are not up it is set once they are.
QCoro::Task<> setupDisplays();

// The text display pre-sets: a 32 x 32 box in the middle of the primary display, see-
// through, before the skin's values are applied; displays 1 and 2 show "Initialising"
// on their first line, the credit lines are emptied (and filled again right after).
void presetNowPlayingDisplay();
void presetQueueDisplay();
void presetSelectorDisplay();
void presetCreditDisplay();
