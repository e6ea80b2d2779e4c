#pragma once

#include <array>
#include <vector>

#include <QFuture>
#include <QString>

#include "colors/NamedColors.h"

// The HTML page of every registry colour, written once so that whoever writes jukebox.ini
// or a skin can see which colour names exist.

// Writes the page at path, sorted by order ("hsv", "name", "rgb" or "rainbow", case ignored,
// one pair of surrounding quotes ignored; anything else keeps the registry order), unless
// a file exists there already. The sort runs at once; the write runs in the background and
// the returned future tells whether a page was written (false at once when one existed).
QFuture<bool> exportPaletteSwatches(QString path, QString order);

// The whole page for the colours in the order given; order is shown in the title as passed.
QString paletteSwatchesPage(const std::vector<NamedColor> &colors, const QString &order);

QString unquoteSortOrder(const QString &text);

std::vector<NamedColor> sortColorsByHsv(std::vector<NamedColor> colors);
std::vector<NamedColor> sortColorsByName(std::vector<NamedColor> colors);
std::vector<NamedColor> sortColorsByRgb(std::vector<NamedColor> colors);
// Groups every colour under the nearest rainbow colour (CIEDE2000), the groups in hue
// order, each group from bright to dark.
std::vector<NamedColor> sortColorsByRainbow(std::vector<NamedColor> colors);

// CIELAB of the entry from its unlinearised channels (D65 white); computed once, then kept.
const std::array<double, 3> &rgbToLab(const NamedColor &color);
double ciede2000(const std::array<double, 3> &lab1, const std::array<double, 3> &lab2);
