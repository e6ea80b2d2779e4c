#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "core/Observable.h"

// Where and how each text display of the skin stands: its box in design pixels of the
// skin's canvas (the screen multiplies by the skin scale), whether it is shown, its
// opacity (0 to 1) and its colours. The display set-up writes them from the skin after
// every skin layout; the zoom and the credit blink change some; the display widgets
// follow them.
struct TextDisplayLook
{
    TextDisplayLook(QColor background)
        : backColor(background)
    {
    }

    Observable<QPointF> position;
    Observable<QSizeF> size { QSizeF(1, 1) };
    Observable<bool> enabled { false };
    Observable<QColor> backColor;
    Observable<double> opacity { 1.0 };
    Observable<QColor> fontColor { QColor(0x00, 0xBC, 0xD4) };
};

// Display 1 "Now Playing" (opaque black behind it at first), 2 "Song Queue", 3 "Song
// Selector" and 4 "Credits" (each see-through at first).
TextDisplayLook &textDisplayLook(int display); // 1 to 4
inline TextDisplayLook &nowPlayingDisplay() { return textDisplayLook(1); }
inline TextDisplayLook &queueDisplay() { return textDisplayLook(2); }
inline TextDisplayLook &selectorDisplay() { return textDisplayLook(3); }
inline TextDisplayLook &creditDisplay() { return textDisplayLook(4); }

// Used by the skin change: shows display 2 whatever its skin section says.
void setQueueDisplayEnabled(bool enabled);

// An opacity as the screen applies it: within 0 to 1, and 0 for a value that is no number.
double clampedOpacity(double opacity);

void resetDisplayLooksForTesting();
