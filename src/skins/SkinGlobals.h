#pragma once

#include <optional>

#include <QSizeF>
#include <QString>

#include "colors/NamedColors.h"
#include "core/IniDocument.h"
#include "core/Observable.h"
#include "skins/SkinModels.h"

// The loaded skin's globals. The skin loader writes them at every load; the screen, the
// playback engine and the screen savers read them. Values the screen must follow are
// Observables.

// Which skin: the 1-based number (skinNames lists the names, from [Display]) and its name.
extern int currentSkinNumber;
extern QString currentSkinName;
// appFolder + "/" + the first resource path, normalised; set at every load.
extern QString skinsFolder;
// The folder of the resource search's last hit, tried first on the next search. A new
// skin load empties it, so one skin's files are never found for another.
extern QString lastResourceFolder;

extern std::optional<IniDocument> skinIni;
extern std::optional<QString> skinAuthor;
extern std::optional<QString> skinDescription;

// The design canvas: every skin coordinate is in this space. 1600 x 1200 until a skin
// loads; then the size of the skin's background (image or video), else of the primary
// display.
inline constexpr double defaultDesignWidth = 1600.0;
inline constexpr double defaultDesignHeight = 1200.0;
extern Observable<QSizeF> skinDesignSize;

// Screen pixels per design pixel, across and down. The loader sets a first value from
// the primary display; the wallpaper controller recomputes it from its own area.
struct SkinScale
{
    double across = 1.0;
    double down = 1.0;
    bool operator==(const SkinScale &) const = default;
};
extern Observable<SkinScale> skinScale;
// The factor from a design extent to a screen extent: 1 when either is no positive
// number, and within minSkinScale to maxSkinScale (a clamp is logged), so that no skin
// part is drawn at many screens' size or at a dot.
inline constexpr double minSkinScale = 1.0 / 64;
inline constexpr double maxSkinScale = 64.0;
double skinScaleFactor(double screenExtent, double designExtent);

// Full path of the skin's background, empty when it names none or the file is not found.
extern QString skinBackgroundPath;
// Why the loaded skin shows no background picture, for its owner (none when it shows one).
extern std::optional<QString> skinBackgroundProblem;
extern bool wallpaperIsVideo;
// The wallpaper file the screen shows: written by every load, after the design size.
extern Observable<QString> skinWallpaperFile;

// [Selection]: how selection codes are formed.
extern QString selectionMethod; // lower case
extern QString highLetter; // upper case
extern QString highNumber; // upper case
extern const QString selectorAlphabet; // "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
extern QString selectorFirstKeys; // symbols allowed first, in order
extern QString selectorSecondKeys; // symbols allowed second, in order
extern QString validSelectorKeys; // both, first then second
extern int selectorCodeLength; // 1 or 2

// [Fonts]: the colours of the title and artist lines of the loaded skin.
extern std::optional<NamedColor> currentTitleFontColor;
extern std::optional<NamedColor> currentArtistFontColor;

// [TitleStrips]
extern QString titleCardImage; // full path of the strip image, empty when none
extern std::optional<NamedColor> fontFocusColor;
extern std::optional<NamedColor> focusColor;
extern BorderStyleType focusStyle;
extern int focusBorderDuration; // milliseconds
extern std::optional<NamedColor> stripShadowColor;
extern QString songsPerStrip;
extern int titleStripWidth;
extern int titleStripHeight;
extern double titleMargin;
extern double artistMargin;

// [StripGrid]
extern QString stripGridOrder;
extern int stripGridRows;
extern int stripGridColumns;
extern int cardsPerPage; // strips on a page: cols x rows, 0 without a grid
extern double stripGridWidth;
extern double stripGridHeight;

// Titles on one strip: 2 when songsPerStrip reads "double", "dual", "two" or "2"
// (any case), else 1.
int songsPerCardFor(const QString &songsPerStripText);

// Restores the start values of the skin globals and models.
void resetSkinGlobalsForTesting();
