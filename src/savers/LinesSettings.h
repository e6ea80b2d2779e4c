#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

#include "core/OrderedJson.h"

// The 17 settings of the lines saver, in the order of their JSON members. lineCount is
// the number of lines and tailLength the trail length (the jukebox.ini keys LineQuantity
// and LineCount name them the other way round). Values are kept as given: a settings
// file may hold bounds in the wrong order or a negative count; the saver copes.
struct LinesSettings
{
    qint64 lineCount = 10;
    qint64 tailLength = 100;
    bool enableRotation = false;
    double rotationSpeed = 0.0; // radians per frame
    bool useKaleidoscope = false;
    qint64 kaleidoscopeSegments = 6;
    bool useQuadrantMirror = false;
    bool useRainbowColors = false;
    double minSpeed = 0.1; // pixels per frame
    double maxSpeed = 1.0;
    qint64 minRed = 0;
    qint64 maxRed = 255;
    qint64 minGreen = 0;
    qint64 maxGreen = 255;
    qint64 minBlue = 0;
    qint64 maxBlue = 255;
    qint64 colorStep = 10;

    // Field by field; reals by value, so a NaN is never equal.
    bool operator==(const LinesSettings &other) const = default;
};

// Combines the 17 values in field order; equal records give equal hashes.
size_t qHash(const LinesSettings &settings, size_t seed = 0);

// The settings panel's Default Values: one line with a trail of 80 frames.
LinesSettings defaultLinesSettings();
// The record a running lines saver starts with: the [ScreenSaver] lines globals.
LinesSettings linesSettingsFromGlobals();
// Writes all 17 fields into their [ScreenSaver] globals (in memory; jukebox.ini is not
// written). Counts beyond the range of the globals are clamped to it.
void applyLinesSettings(const LinesSettings &settings);

struct LinesSettingsRead
{
    std::optional<LinesSettings> settings;
    QString error; // a type error naming the member, when settings is empty
};

// A record from a JSON object: missing or null members take the defaults of
// LinesSettings' field initialisers (10 lines, trail 100, speeds 0.1 to 1.0). The three
// counts must be JSON integers and the four switches JSON booleans; the colour bounds
// and colorStep take any number, truncated toward zero.
LinesSettingsRead linesSettingsFromJson(const JsonValue &object);
// The 17 members in field order: integers as JSON integers, reals with a decimal point.
JsonValue linesSettingsToJson(const LinesSettings &settings);
