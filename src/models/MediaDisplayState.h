#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>

#include "core/Observable.h"

// The media display (display 5), where the track player's video or the visualizer shows.
// It stands in the secondary area: on two monitors it fills the second one; on one it is
// a mini display at the skin's [Display5] rectangle, which the zoom expands to the whole
// area and back. The playback engine, the display set-up, the transparency buttons and the
// zoom write these values; the media display widget follows them.

// Whether the display is shown: the visualisation setting after each skin layout, and
// again whenever a track starts.
extern Observable<bool> mediaDisplayVisible;
// The display's opacity; the screen clamps it to 0 to 1.
extern Observable<double> mediaOpacity;
// The display's rectangle in pixels of the secondary area (not design pixels), used
// unless the mini display is shown unexpanded.
extern Observable<QPointF> mediaDisplayPosition;
extern Observable<QSizeF> mediaDisplaySize;
// The fill behind the media content.
extern Observable<QColor> mediaDisplayBackColor;
// The mini display is expanded to the whole area.
extern Observable<bool> playerExpanded;

void resetMediaDisplayStateForTesting();
