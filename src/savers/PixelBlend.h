#pragma once

#include <QtGlobal>

// The raster engine's arithmetic for premultiplied 32-bit pixels, for the savers that write
// their pixels themselves and must come out as the painter would have drawn them.

// Each channel x * a / 255, rounded, two channels per multiplication.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// Source over: a premultiplied colour over a pixel.
inline quint32 sourceOver(quint32 pixel, quint32 colour)
{
    return colour + byteMul(pixel, 255 - (colour >> 24));
}

// Source over of a premultiplied colour taken at a coverage of 0 to 255.
inline void blendCovered(quint32 &pixel, quint32 colour, quint32 coverage)
{
    pixel = sourceOver(pixel, byteMul(colour, coverage));
}
