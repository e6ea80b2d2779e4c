#pragma once

#include <optional>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "core/Observable.h"

// Where the icon deck (the skin's icons) stands and how it shows. The skin layout writes
// these; the deck listens and draws the icons at their design positions times the scale
// of its geometry.

// What the deck and its icons are laid out from; equal when all fields are.
struct IconDeckGeometry
{
    QPointF position;
    QSizeF size;
    double scaleAcross = 1.0; // the wallpaper's scale: screen pixels per design pixel
    double scaleDown = 1.0;
    QRectF rect; // the wallpaper area, relative to the window

    bool operator==(const IconDeckGeometry &) const = default;
};

extern Observable<QPointF> iconDeckPosition; // top-left; nothing changes it
extern Observable<QSizeF> iconDeckSize; // kept equal to the wallpaper area's size
extern Observable<IconDeckGeometry> iconDeckGeometry;
extern Observable<bool> iconDeckEnabled; // the deck draws only while true
extern Observable<QColor> iconDeckColour; // fill behind the icons
extern Observable<double> iconDeckOpacity; // of the whole deck
// The last geometry handed out, so that an unchanged layout does not signal a change.
extern std::optional<IconDeckGeometry> lastIconDeckGeometry;

void resetIconDeckPlacementForTesting();
