#pragma once

#include <QRgb>

// Rows of ink coverage, one byte a pixel, for pictures drawn in a single colour on black
// (the rain's glyphs): laid over one another they combine as one ink over another, and a
// finished row is coloured at once. These loops run for every pixel of every frame of such a
// saver, so they are written for the compiler to turn into vector instructions (this file is
// built with the optimizer's loop vectorizer on).

// Pixels are laid in chunks of this many, a short row of a glyph as one chunk.
constexpr int inkChunk = 16;

// Lays `count` pixels of the coverage `from`, at the strength given (0..255), over `to`:
// each becomes 1 - (1 - to)(1 - from x strength). It goes through whole chunks: both rows
// must reach count rounded up to inkChunk, `from` with no ink (0) past count.
void layInk(unsigned char *to, const unsigned char *from, int count, int strength);

// Writes `count` opaque pixels of `colour` at the coverage of each pixel of `from`, on
// black.
void colourInk(QRgb *to, const unsigned char *from, int count, QRgb colour);
