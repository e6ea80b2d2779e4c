#pragma once

#include <functional>

#include <QString>

#include <qcoro/qcorotask.h>

// Switching skins: load skin currentSkinNumber, lay the screen out for it, restart the
// message states and tell the user. Changes never overlap: a request that arrives while
// one runs is kept (the latest wins) and runs when the running one has finished.

// Loads skin currentSkinNumber; n is the number named in the messages (the callers pass
// the current number). Returns n as used (1 when it was beyond the list).
QCoro::Task<int> changeSkin(int n);
// The skin-change buttons: play the action's sound, step the number (wrapping), load.
QCoro::Task<> previousSkin();
QCoro::Task<> nextSkin();
QCoro::Task<> selectSkin(int n); // n from 1 to 20; beyond the list gives the last skin

// Has the screen lay itself out for the loaded skin. Grows with the screen: the
// displays, the icon deck and the card deck hook in here.
QCoro::Task<> setupSkinLayout();

// How the skin buttons play the sound of the action being handled (currentMessageName).
// The application connects it to the sound effects; unset, no sound plays.
using SkinSoundPlayer = std::function<QCoro::Task<>(QString)>;
extern SkinSoundPlayer skinSoundPlayer;

bool skinChangeRunning();
void resetSkinChangeForTesting();
