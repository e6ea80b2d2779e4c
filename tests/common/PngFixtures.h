#pragma once

#include <QByteArray>

// PNG files built byte by byte, for pictures no painter would make: one far larger than
// any decoder takes (small on disk), one whose header promises a picture its data does
// not hold.

// A real picture of any size, one bit a pixel, all black: a 30000 x 30000 one is about
// 110 KiB, decodable by any reader that takes that many pixels.
QByteArray blackOneBitPng(int width, int height);
// A header that says width x height, 8-bit RGB, and the data of its first row only.
QByteArray pngWithOneRow(int width, int height);
