#pragma once

#include <limits>

#include <qcoro/qcorotask.h>

// Coins and free play. The coin buttons add the credits of their [Settings] CoinNCredit;
// free play (set from RequireCredits, then by the free-play buttons) makes selections free.

QCoro::Task<> insertCoin1(); // BTN_COIN1
QCoro::Task<> insertCoin2(); // BTN_COIN2
QCoro::Task<> insertCoin3(); // BTN_COIN3
QCoro::Task<> insertCoin4(); // BTN_COIN4
// The most credits the jukebox keeps: the count, and the count shown with the free-play
// bonus, stay within an int however many coins come, so neither ever wraps to a negative.
inline constexpr int maxCredits = std::numeric_limits<int>::max() - 1;

// Adds n credits, up to maxCredits; a slot of fewer than 1 credit is disabled and adds
// nothing.
void addCredits(int n);

QCoro::Task<> freePlayOn(); // BTN_FREEPLAY_ON
QCoro::Task<> freePlayOff(); // BTN_FREEPLAY_OFF
QCoro::Task<> toggleFreePlay(); // BTN_FREEPLAY
