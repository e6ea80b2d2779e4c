#pragma once

#include <qcoro/qcorotask.h>

// The master volume (masterVolume, settings) and the volume buttons. The master volume
// reaches the system's output volume when [VolumeControl] SetSystemVolume is on, else the
// audio controller and the track player.

extern bool volumeMuted; // the soft mute of BTN_VOL_MUTE

QCoro::Task<> applyVolume(double level); // percent
// Sets the system's output volume to level / 100; false when there is no system volume to
// set (logged once), so the caller can keep the jukebox's own volume in force.
QCoro::Task<bool> writeSystemVolume(double level);

QCoro::Task<> volumeUp(); // BTN_VOL_UP
QCoro::Task<> volumeDown(); // BTN_VOL_DOWN
QCoro::Task<> volumeMin(); // BTN_VOL_MIN
QCoro::Task<> volumeMax(); // BTN_VOL_MAX
QCoro::Task<> toggleMute(); // BTN_VOL_MUTE

void resetVolumeForTesting();
