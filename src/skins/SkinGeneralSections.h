#pragma once

#include <QList>

#include "core/IniDocument.h"
#include "skins/SkinModels.h"

// Readers of the skin file's general sections. Each takes the skin's document (an empty
// document reads as every key missing) and returns its model or fills its globals.

// [skin]: author, background and description.
SkinHeader readSkinHeader(const IniDocument &skin);
// Whether [Selection] has SelectionMethod, HighLetter and HighNumber, without which the
// skin cannot be used (logged when not).
bool hasSelectionKeys(const IniDocument &skin);
// [Selection]: the selection globals. False, with nothing changed, when the keys above are
// missing.
bool readSelectionSection(const IniDocument &skin);
// [Timers]: songDelay, interSongDelay and mostPopularDisplayTime.
void readTimersSection(const IniDocument &skin);
// [Sounds]: one record per key, in file order.
QList<SkinSound> readSoundsSection(const IniDocument &skin);
// [Fonts]: fills and returns fontSettings; sets currentTitleFontColor and
// currentArtistFontColor.
FontSettings readFontsSection(const IniDocument &skin);

// TitleFont and ArtistFont: a name ending in ".ttf" (lower case) names the font by the
// text before its first "."; anything else is the family as written.
QString skinFontFamily(const QString &value);
