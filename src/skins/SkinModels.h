#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "core/Observable.h"

// The loaded skin's icons and sounds: the skin loader replaces them at every load, the
// playback engine switches the icons and plays the sounds by message and action name, and
// the icon deck draws the icons.

// One [IconN] section (N from 1 to 49); entry 0 of skinIcons is the fixed record Icon0.
struct SkinIcon {
    int iconNum = 0;
    QString iconName;       // "Icon" and the number
    QSizeF iconSize;        // design pixels
    QPointF iconPosition;   // top-left corner, design pixels
    QString onImage;        // as written, empty when missing
    QString offImage;
    bool clickable = false;
    QString action;         // the message or button action the icon answers to, as written
    QString focusColor;
    QString shadowColor;
    QString filePathOn;     // full paths, empty when there is none
    QString filePathOff;
    bool normallyOn = false;
    bool normallyOff = false;
    bool isOn = false;
    std::optional<QString> currentImage;  // the path now shown
    QString tooltip;

    bool operator==(const SkinIcon &) const = default;
};

// One key of the [Sounds] section.
struct SkinSound {
    QString action;               // the key, lower case
    QString file;                 // the value as written
    std::optional<QString> path;  // the resolved full path, absent when not found
};

extern QList<SkinIcon> skinIcons;
extern QList<SkinSound> actionSounds;

// The image each drawn icon shows, by icon number: the icon deck creates a holder per icon
// and paints what it holds (an image path, or the blank image asset); switching an icon
// on or off writes the holder.
extern std::map<int, std::unique_ptr<Observable<QString>>> iconImages;

void resetSkinModelsForTesting();
