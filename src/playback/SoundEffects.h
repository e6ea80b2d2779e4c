#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The skin's sound effects, keyed by message and button names, played on the sound-effect
// player; each effect replaces the one before.

// Plays the skin sound bound to the name (compared without regard to case), at the effect
// level for idle or for playing. A name without a sound, or a missing file, is only logged.
QCoro::Task<> playSound(QString name);
// playSound started without waiting (the sound of most buttons and messages).
void startDetachedSound(const QString &name);
// Opens the file on the sound-effect player at the level (percent; exactly 0: the idle level).
QCoro::Task<> playSoundEffect(QString path, double level);
// The level playSound uses now: masterVolume / 100 times the idle or the playing effect volume.
double soundEffectLevel();
