#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/IniDocument.h"
#include "skins/SkinModels.h"

// Readers of the sections that lay the screen out: the look of a title strip, the grid
// of strips and the five displays. They run in this order, after [Fonts].

// The style named by text in any case; the default style (named in any case, none when
// it names no style) for a missing or unknown text.
BorderStyleType parseBorderStyle(const std::optional<QString> &text, const QString &defaultName);

// [TitleStrips]: a new model; fills the title-strip globals.
TitleStripsSettings readTitleStripsSection(const IniDocument &skin);
// [StripGrid]: a new model; fills the grid globals. Reads the strip size of the same
// document's [TitleStrips] and checks the grid against skinDesignSize. Every strip of a
// page is a card on the screen: rows and cols are each cut to maxStripGridSide, and rows
// further so that a page holds at most maxCardsPerPage strips (each cut logged).
inline constexpr int maxStripGridSide = 100;
inline constexpr int maxCardsPerPage = 1000;
StripGridSettings readStripGridSection(const IniDocument &skin);
// [Display1] to [Display5]. Lines are cut to maxDisplayLines (logged).
QList<DisplayDefinition> readDisplaySections(const IniDocument &skin);
