#pragma once

#include <map>
#include <memory>
#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "colors/NamedColors.h"
#include "core/Observable.h"

// The loaded skin's icons and sounds: the skin loader replaces them at every load, the
// playback engine switches the icons and plays the sounds by message and action name, and
// the icon deck draws the icons.

// One [IconN] section (N from 1 to 49); entry 0 of skinIcons is the fixed record Icon0.
struct SkinIcon
{
    int iconNum = 0;
    QString iconName {}; // "Icon" and the number
    QSizeF iconSize {}; // design pixels
    QPointF iconPosition {}; // top-left corner, design pixels
    QString onImage {}; // as written, empty when missing
    QString offImage {};
    bool clickable = false;
    QString action {}; // the message or button action the icon answers to, as written
    QString focusColor {};
    QString shadowColor {};
    QString filePathOn {}; // full paths, empty when there is none
    QString filePathOff {};
    bool normallyOn = false;
    bool normallyOff = false;
    bool isOn = false;
    std::optional<QString> currentImage {}; // the path now shown
    QString tooltip {};

    bool operator==(const SkinIcon &) const = default;
};

// One key of the [Sounds] section.
struct SkinSound
{
    QString action; // the key, lower case
    QString file; // the value as written
    std::optional<QString> path; // the resolved full path, absent when not found
};

// [skin]: who made the skin and what its background is.
struct SkinHeader
{
    std::optional<QString> author;
    std::optional<QString> background;
    std::optional<QString> description;
};

// [Fonts]: the fonts and colours of the title strips. One instance, filled in place by
// every load.
struct FontSettings
{
    QString titleFont;
    double titleFontSize = 0.0;
    std::optional<NamedColor> titleFontColor;
    std::optional<QString> titleQuoteSymbol; // put before and after quoted titles
    QString artistFont;
    double artistFontSize = 0.0;
    std::optional<NamedColor> artistFontColor;
};

// The focus-border styles of the title strips, in their fixed order.
enum class BorderStyleType {
    marchingants,
    rainbow,
    rainbowants,
    rainbowthrob,
    solid,
    throb,
    throbsquare,
    none
};
QString borderStyleName(BorderStyleType style); // "throbsquare"
QString borderStyleText(BorderStyleType style); // "BorderStyleType.throbsquare"

// [TitleStrips]: the look of one title strip.
struct TitleStripsSettings
{
    std::optional<QString> background;
    std::optional<NamedColor> videoColor;
    bool addQuotes = false;
    QString songsPerStrip = QStringLiteral("1");
    int width = -1;
    int height = -1;
    std::optional<NamedColor> fontFocusColour;
    QString focusColor;
    QString shadowColor;
    std::optional<QString> titleAlign;
    double titleMargin = 0.0;
};

// [StripGrid]: where the strips stand, in design pixels.
struct StripGridSettings
{
    int x = -1;
    int y = -1;
    int rows = -1;
    int cols = -1;
    int rowspace = -1;
    int colspace = -1;
    QString order = QStringLiteral("Vertical");
};

// [Display1] to [Display5]: 1 Now Playing, 2 Song Queue, 3 Song Selector, 4 Credits,
// 5 the media display.
struct DisplayDefinition
{
    int number = 0;
    int x = -1;
    int y = -1;
    int w = -1;
    int h = -1;
    // The same values as reals and the opacity, filled by the display builder.
    std::optional<double> xReal;
    std::optional<double> yReal;
    std::optional<double> wReal;
    std::optional<double> hReal;
    std::optional<double> alpha;
    bool enabled = false;
    int lines = 1;
    std::optional<QString> fontColorHex;
    std::optional<QString> fontColorName;
    std::optional<QString> backgroundColorHex;
    QString backgroundColorName = QStringLiteral("Transparent");
};

extern QList<SkinIcon> skinIcons;
extern QList<SkinSound> actionSounds;

// The image each drawn icon shows, by icon number: the icon deck creates a holder per icon
// and paints what it holds (an image path, or the blank image asset); switching an icon
// on or off writes the holder.
extern std::map<int, std::unique_ptr<Observable<QString>>> iconImages;

extern FontSettings fontSettings;
extern TitleStripsSettings titleStripsSettings;
extern StripGridSettings stripGridSettings;
extern QList<DisplayDefinition> displayDefinitions; // the five displays in order

void resetSkinModelsForTesting();
