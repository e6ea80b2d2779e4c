#pragma once

#include <QImage>
#include <QPainter>

#include "savers/Saver.h"
#include "savers/SaverTimers.h"

// A saver's frame as the host would show it: black, then the saver.
inline QImage paintFrame(Saver &saver, QSize size)
{
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    saver.paint(painter, QSizeF(size));
    return frame;
}

// The manual clock, a seeded random source and a saver of type S on them.
template <typename S> struct SaverRig
{
    explicit SaverRig(QSizeF size, std::uint32_t seed = 7)
        : random(seed)
        , saver(timers, random)
    {
        saver.setUp(size);
    }
    void start() { saver.afterFirstFrame(); }

    ManualSaverTimers timers;
    SaverRandom random;
    S saver;
};
