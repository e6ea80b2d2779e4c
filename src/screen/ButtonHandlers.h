#pragma once

#include <qcoro/qcorotask.h>

// The button handlers that belong to no other part of the jukebox. Each plays the sound of
// the action being handled (currentMessageName) first.

// BTN_COMINGUPSCROLL, BTN_GUI_NEXT, BTN_GUI_PREV, BTN_PLAYSTIMULATOR: the sound only.
void soundOnlyAction();
// BTN_TRANS_UP and BTN_TRANS_DOWN: the media display's transparency setting 10 points
// up or down, kept within 0 to 100, and the display's opacity with it.
void transparencyUpAction();
void transparencyDownAction();
// BTN_TOPTUNE: marks the selection invalid; nothing else changes.
void topTuneAction();

// BTN_EXIT: the exit banner, then the orderly shutdown (through the shutdown request).
QCoro::Task<> exitAction();
// BTN_SHUTDOWN: the shutdown with its sound first.
QCoro::Task<> shutdownButtonAction();
// BTN_EXIT_CONFIRM: the question "Are you sure you want to exit?" in the jukebox's look on
// the primary monitor, once (a second request while it is open only raises it).
QCoro::Task<> exitQuestionAction();
// BTN_SCREENSHOT: a picture of the home page.
QCoro::Task<> screenshotAction();
