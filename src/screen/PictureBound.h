#pragma once

#include <QSize>

class QWidget;

// The largest picture a skin part draws for itself: the screen the widget is shown on, or
// its window where that is larger (a window over two monitors), never more than
// maxPictureSide on a side. A part the skin makes larger than that draws the top-left
// part of itself of this size: a skin's sizes must not size memory.
inline constexpr int maxPictureSide = 16384;
QSize largestPictureSize(const QWidget *widget);
