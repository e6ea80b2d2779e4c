/*
 * Holds the loaded skin's state with its start values, plus two small conversions for screen scale
 * and titles per strip. The globals are defined first and startValues takes them up afterwards, so
 * that resetSkinGlobalsForTesting can put them back. Section readers such as
 * readTitleStripsSection and readStripGridSection overwrite their share of the globals when a skin
 * is read.
 */
#include "skins/SkinGlobals.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/StartValues.h"

int currentSkinNumber = 1;
QString currentSkinName;
QString skinsFolder;
QString lastResourceFolder;

std::optional<IniDocument> skinIni;
std::optional<QString> skinAuthor;
std::optional<QString> skinDescription;

Observable<QSizeF> skinDesignSize(QSizeF(defaultDesignWidth, defaultDesignHeight));
Observable<SkinScale> skinScale;
QString skinBackgroundPath;
bool wallpaperIsVideo = false;
std::optional<QString> skinBackgroundProblem;
Observable<QString> skinWallpaperFile;

QString selectionMethod;
QString highLetter;
QString highNumber;
const QString selectorAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
QString selectorFirstKeys;
QString selectorSecondKeys;
QString validSelectorKeys;
int selectorCodeLength = 2;

std::optional<NamedColor> currentTitleFontColor;
std::optional<NamedColor> currentArtistFontColor;

QString titleCardImage;
std::optional<NamedColor> fontFocusColor;
std::optional<NamedColor> focusColor;
BorderStyleType focusStyle = BorderStyleType::throbsquare;
int focusBorderDuration = 2000;
std::optional<NamedColor> stripShadowColor;
QString songsPerStrip = QStringLiteral("1");
int titleStripWidth = -1;
int titleStripHeight = -1;
double titleMargin = 0.0;
double artistMargin = 0.0;

QString stripGridOrder = QStringLiteral("Vertical");
// Rows and columns stay at -1 until readStripGridSection runs; cardsPerPage starts at 0, which
// already means no grid.
int stripGridRows = -1;
int stripGridColumns = -1;
int cardsPerPage = 0;
double stripGridWidth = 0.0;
double stripGridHeight = 0.0;

double skinScaleFactor(double screenExtent, double designExtent)
{
    // A zero design extent gives infinity or NaN here, which the next test turns into 1;
    // std::clamp would let a NaN through.
    const double factor = screenExtent / designExtent;
    if (!std::isfinite(factor) || factor <= 0.0) {
        return 1.0;
    }
    // 1920 screen pixels for 1600 design pixels give 1.2 and pass unchanged; 160000 for 1600 give
    // 100, which is cut to 64 and logged.
    const double bounded = std::clamp(factor, minSkinScale, maxSkinScale);
    if (bounded != factor) {
        logAtLevel(QStringLiteral("[SKIN]: ⚠️ Skin scale ") + QString::number(factor)
                + QStringLiteral(" (") + QString::number(screenExtent)
                + QStringLiteral(" screen pixels for ") + QString::number(designExtent)
                + QStringLiteral(" design pixels) is outside ") + QString::number(minSkinScale)
                + QStringLiteral(" to ") + QString::number(maxSkinScale) + QStringLiteral(": ")
                + QString::number(bounded) + QStringLiteral(" is used."),
            1);
    }
    return bounded;
}

int songsPerCardFor(const QString &songsPerStripText)
{
    // The text is not trimmed, so "2" followed by a space counts as one title.
    const QString text = songsPerStripText.toLower();
    const bool two = text == QStringLiteral("double") || text == QStringLiteral("dual")
        || text == QStringLiteral("two") || text == QStringLiteral("2");
    return two ? 2 : 1;
}

namespace {

// Must stay below the globals it lists, since the objects of one source file are initialised from
// top to bottom. A new global has to be added here too, or a reset leaves it changed;
// selectorAlphabet is const and needs no entry.
const StartValues startValues { currentSkinNumber, currentSkinName, skinsFolder, lastResourceFolder,
    skinIni, skinAuthor, skinDescription, skinDesignSize, skinScale, skinBackgroundPath,
    skinBackgroundProblem, wallpaperIsVideo, skinWallpaperFile, selectionMethod, highLetter,
    highNumber, selectorFirstKeys, selectorSecondKeys, validSelectorKeys, selectorCodeLength,
    currentTitleFontColor, currentArtistFontColor, titleCardImage, fontFocusColor, focusColor,
    focusStyle, focusBorderDuration, stripShadowColor, songsPerStrip, titleStripWidth,
    titleStripHeight, titleMargin, artistMargin, stripGridOrder, stripGridRows, stripGridColumns,
    cardsPerPage, stripGridWidth, stripGridHeight };

} // namespace

void resetSkinGlobalsForTesting()
{
    startValues.restore();
    resetSkinModelsForTesting();
}
