/*
 * Reads the parts of a skin file that lay out the screen: the title strips, the grid they stand in
 * and the text displays. The strip and grid readers both fill globals from SkinGlobals and return
 * a settings record, and the two can differ where a default replaces a value. readDisplaySections
 * writes no globals and returns its list. Missing or out-of-range values are replaced or cut here,
 * mostly with a log line, so that loading goes on. The grid reader compares its width with
 * skinDesignSize, so the design size has to be set before it runs.
 */
#include "skins/SkinLayoutSections.h"

#include "core/AppFolders.h"
#include "core/Log.h"
#include "core/TitleCase.h"
#include "models/DisplayLines.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinResources.h"

namespace {

const QString skinTag = QStringLiteral("[SKIN]: ");

// The styles a skin can name. A style left out of this list is not found by styleNamed and falls
// back to the default.
constexpr BorderStyleType allStyles[] = {
    BorderStyleType::marchingants,
    BorderStyleType::rainbow,
    BorderStyleType::rainbowants,
    BorderStyleType::rainbowthrob,
    BorderStyleType::solid,
    BorderStyleType::throb,
    BorderStyleType::throbsquare,
    BorderStyleType::none,
};

std::optional<BorderStyleType> styleNamed(const QString &name)
{
    // The skin's text is lowered before the comparison, so "throbSquare" matches throbsquare. This
    // relies on borderStyleName giving lower case names.
    const QString lower = name.toLower();
    for (BorderStyleType style : allStyles) {
        if (borderStyleName(style) == lower) {
            return style;
        }
    }
    return std::nullopt;
}

std::optional<NamedColor> colorOr(
    const IniSection &section, const char *key, const char *defaultName)
{
    // The default name stands in for a missing key only. A colour that is present but unknown goes
    // to lookupColor as written and is not replaced by the default.
    return lookupColor(section.iniLookup(QLatin1String(key)).value_or(QLatin1String(defaultName)));
}

// A grid side beyond maxStripGridSide is cut to it.
int cutGridSide(const char *key, int value)
{
    // Only the upper end is limited. Zero and negative values pass through, and
    // readStripGridSection takes them as no grid.
    if (value <= maxStripGridSide) {
        return value;
    }
    logAtLevel(skinTag + QStringLiteral("📄 ⚠️ [StripGrid] ") + QLatin1String(key)
            + QStringLiteral(" = ") + QString::number(value) + QStringLiteral(" is more than ")
            + QString::number(maxStripGridSide) + QStringLiteral(": ")
            + QString::number(maxStripGridSide) + QStringLiteral(" is used."),
        1);
    return maxStripGridSide;
}

void logChosenColor(const QString &label, const std::optional<NamedColor> &color)
{
    if (color) {
        logAtLevel(skinTag + label + colorLogText(*color), 4);
    }
}

} // namespace

BorderStyleType parseBorderStyle(const std::optional<QString> &text, const QString &defaultName)
{
    // The fallback is itself looked up by name, so an unknown default gives the style none. With
    // the default "throbSquare", the text "Rainbow" gives rainbow, while a missing or unknown text
    // gives throbsquare.
    const BorderStyleType fallback = styleNamed(defaultName).value_or(BorderStyleType::none);
    if (!text) {
        return fallback;
    }
    return styleNamed(*text).value_or(fallback);
}

TitleStripsSettings readTitleStripsSection(const IniDocument &skin)
{
    const IniSection section = skin.iniSection(QStringLiteral("TitleStrips"));
    const auto key
        = [&section](const char *name) { return section.iniLookup(QLatin1String(name)); };

    const std::optional<QString> background = key("Background");
    // Emptied first, so that a skin without a Background key does not keep the strip image of the
    // skin before it.
    titleCardImage.clear();
    if (background) {
        titleCardImage = findSkinResource(*background).value_or(QString());
        logAtLevel(
            skinTag + QStringLiteral("🖼️ Title Strip Background:\t") + quoted(titleCardImage),
            2);
    }
    fontFocusColor = colorOr(section, "FontFocusColor", "Fire Engine Red");
    focusColor = colorOr(section, "FocusColor", "Medium Blue");
    const std::optional<QString> styleText = key("FocusStyle");
    focusStyle = parseBorderStyle(styleText, QStringLiteral("throbSquare"));
    const int duration = iniIntSetting(key("FocusBorderDuration"));
    // Zero and negative durations become 2000 milliseconds, the same as the global's start value.
    focusBorderDuration = duration < 1 ? 2000 : duration;
    stripShadowColor = colorOr(section, "ShadowColor", "Black");
    songsPerStrip = key("SongsPerStrip").value_or(QStringLiteral("1"));
    const int width = iniIntSetting(key("Width"));
    const int height = iniIntSetting(key("Height"));
    const std::optional<QString> titleAlign = key("TitleAlign");
    // Negative margins become 0. The constant stands first on purpose of order: std::max returns
    // its first argument when the comparison fails, so a NaN would give 0 as well.
    const double margin = std::max(0.0, iniReal(key("TitleMargin")));
    const double artistMarginValue = std::max(0.0, iniReal(key("ArtistMargin")));
    const bool addQuotes = iniBool(key("AddQuotes"));
    // ForceUpperCaseTitles and ForceUpperCaseArtists have no effect.
    std::optional<NamedColor> videoColor = lookupColor(key("VideoColor"));
    // Noted before the fallback below fills videoColor, because the log line further down has to
    // tell a colour from the skin from one out of the settings.
    const bool videoColorFromSkin = videoColor.has_value();
    if (!videoColor) {
        videoColor = lookupColor(videoFileColor);
    }

    logChosenColor(QStringLiteral("🌈 Font focus color:\t"), fontFocusColor);
    logChosenColor(QStringLiteral("🌈 Strip focus color:\t"), focusColor);
    logAtLevel(
        skinTag + QStringLiteral("Strip focus Style:\t") + quoted(optionalText(styleText)), 4);
    logChosenColor(QStringLiteral("🌈 Strip Shadow color:\t"), stripShadowColor);
    logChosenColor(videoColorFromSkin
            ? QStringLiteral("🌈 Video title font color specified (from skin):\t")
            : QStringLiteral("🌈 Video title font color specified (from ") + settingsFileName
                + QStringLiteral("):\t"),
        videoColor);

    // The [Fonts] reader of the same skin can ask for quoted titles too.
    const bool fontsQuote
        = skin.iniSection(QStringLiteral("Fonts")).iniLookup(QStringLiteral("TitleFontAddQuotes"))
        == QStringLiteral("True");

    TitleStripsSettings settings;
    settings.background = background;
    settings.videoColor = videoColor;
    settings.addQuotes = addQuotes || fontsQuote;
    settings.songsPerStrip = songsPerStrip;
    // The record carries the sizes as read, while titleStripWidth and titleStripHeight below get
    // 100 and 50 in place of zero. A skin with Width = 0 thus has settings.width 0 and
    // titleStripWidth 100.
    settings.width = width;
    settings.height = height;
    settings.fontFocusColour = fontFocusColor;
    // The record wants the colour's name as the skin wrote it, so the key is read again; the
    // global focusColor holds the looked-up colour.
    settings.focusColor = key("FocusColor").value_or(QStringLiteral("Medium Blue"));
    settings.shadowColor = key("ShadowColor").value_or(QStringLiteral("Black"));
    settings.titleAlign = titleAlign;
    settings.titleMargin = margin;

    titleMargin = margin;
    artistMargin = artistMarginValue;
    titleStripWidth = width == 0 ? 100 : width;
    titleStripHeight = height == 0 ? 50 : height;
    logAtLevel(skinTag + QStringLiteral("🖼️ Title Strips - complete."), 5);
    return settings;
}

StripGridSettings readStripGridSection(const IniDocument &skin)
{
    const IniSection section = skin.iniSection(QStringLiteral("StripGrid"));
    const auto number = [&section](const char *name) {
        return iniIntSetting(section.iniLookup(QLatin1String(name)));
    };

    QString order = section.iniLookup(QStringLiteral("order")).value_or(QStringLiteral("Vertical"));
    // The text "Error" is treated like a missing order. Other texts are kept unchecked.
    if (order == QStringLiteral("Error")) {
        order = QStringLiteral("Vertical");
    }
    logAtLevel(skinTag + QStringLiteral("📄 Title card order:\t") + quoted(order), 5);
    stripGridOrder = order;

    StripGridSettings grid;
    grid.x = number("x");
    grid.y = number("y");
    grid.rows = cutGridSide("rows", number("rows"));
    grid.cols = cutGridSide("cols", number("cols"));
    grid.colspace = number("colspace");
    grid.rowspace = number("rowspace");
    grid.order = order;
    // A grid without rows or columns holds no strips (two missing values must not
    // multiply into one strip).
    const qint64 strips = grid.rows > 0 && grid.cols > 0 ? qint64(grid.rows) * grid.cols : 0;
    if (strips > maxCardsPerPage) {
        // Columns are kept and rows give way. If the limit were 100, then 5 rows of 30 columns
        // would make 150 strips, and 100 / 30 rounds down to 3 rows, or 90 strips. The division is
        // reached only with cols above zero, and at least one row remains.
        const int rows = std::max(1, maxCardsPerPage / grid.cols);
        logAtLevel(skinTag + QStringLiteral("📄 ⚠️ [StripGrid] rows = ")
                + QString::number(grid.rows) + QStringLiteral(" with cols = ")
                + QString::number(grid.cols) + QStringLiteral(" is ") + QString::number(strips)
                + QStringLiteral(" strips, more than ") + QString::number(maxCardsPerPage)
                + QStringLiteral(" on a page: rows = ") + QString::number(rows)
                + QStringLiteral(" is used."),
            1);
        grid.rows = rows;
    }
    // Written after both cuts, so the globals and the returned record agree on the grid's size.
    stripGridRows = grid.rows;
    stripGridColumns = grid.cols;
    cardsPerPage = grid.rows > 0 && grid.cols > 0 ? grid.rows * grid.cols : 0;

    const IniSection stripsSection = skin.iniSection(QStringLiteral("TitleStrips"));
    // Read from the skin again and not from titleStripWidth, so this does not depend on
    // readTitleStripsSection having run. It also means that the 100 and 50 put in for zero sizes
    // do not count here.
    const qint64 stripWidth = iniIntSetting(stripsSection.iniLookup(QStringLiteral("Width")));
    const qint64 stripHeight = iniIntSetting(stripsSection.iniLookup(QStringLiteral("Height")));
    // Each column counts with its spacing, the last one included: 3 columns of 200 with a colspace
    // of 10 make 630. The sum is made in 64 bits and the product in double, so large skin values
    // do not overflow.
    stripGridWidth = double(grid.cols) * double(stripWidth + grid.colspace);
    stripGridHeight = double(grid.rows) * double(stripHeight + grid.rowspace);
    // A grid that is too wide is reported but kept as it is.
    if (stripGridWidth > skinDesignSize.value().width()) {
        logAtLevel(1, [&] {
            return skinTag + QStringLiteral("📄 🌋 ERROR: ") + realText(stripGridWidth)
                + QStringLiteral(" exceeds skin width!");
        });
    }
    logAtLevel(skinTag + QStringLiteral("📄 Strip Grid complete."), 5);
    return grid;
}

QList<DisplayDefinition> readDisplaySections(const IniDocument &skin)
{
    QList<DisplayDefinition> displays;
    // Each of the five sections adds one record, even when it is undefined, so display number j is
    // found at index j - 1. The code after the loop depends on this.
    for (int j = 1; j <= 5; ++j) {
        logAtLevel(
            skinTag + QStringLiteral("🪟 DISPLAY: [Display") + QString::number(j) + u']', 5);
        const IniSection section = skin.iniSection(QStringLiteral("Display") + QString::number(j));
        const auto number = [&section](const char *name) {
            return iniIntSetting(section.iniLookup(QLatin1String(name)));
        };
        DisplayDefinition display;
        display.number = j;
        display.x = number("x");
        display.y = number("y");
        display.w = number("w");
        display.h = number("h");
        // Raised to at least 1 here and cut to maxDisplayLines below, so a display has a line
        // count it can use even when the skin gives zero or a negative number.
        display.lines = std::max(1, number("lines"));
        if (display.lines > maxDisplayLines) {
            logAtLevel(skinTag + QStringLiteral("🪟 ⚠️ [Display") + QString::number(j)
                    + QStringLiteral("] lines = ") + QString::number(display.lines)
                    + QStringLiteral(" is more than ") + QString::number(maxDisplayLines)
                    + QStringLiteral(": ") + QString::number(maxDisplayLines)
                    + QStringLiteral(" are used."),
                1);
            display.lines = maxDisplayLines;
        }
        display.enabled = iniBool(section.iniLookup(QStringLiteral("enabled")));
        // Without a color key both font colour fields are left unset, whereas the background below
        // always gets a name, "transparent" by default.
        if (const std::optional<QString> color = section.iniLookup(QStringLiteral("color"))) {
            display.fontColorName = color;
            display.fontColorHex = colorNameToHex(*color);
        }
        const QString background
            = section.iniLookup(QStringLiteral("bgcolor")).value_or(QStringLiteral("transparent"));
        display.backgroundColorHex = colorNameToHex(background);
        display.backgroundColorName = toTitleCase(background);
        // A width of zero marks the display as undefined. This affects the log line only; the
        // record is appended either way.
        if (display.w != 0) {
            logAtLevel(QStringLiteral("Pos: ") + QString::number(display.x) + QStringLiteral(" ,")
                    + QString::number(display.y) + QStringLiteral("\t Size: (")
                    + QString::number(display.w) + QStringLiteral(" x ")
                    + QString::number(display.h) + QStringLiteral(")\tLines: ")
                    + QString::number(display.lines) + QStringLiteral("\tBackground 🌈: ")
                    + quoted(background) + QStringLiteral(" ( ")
                    + optionalText(display.backgroundColorHex) + QStringLiteral(" )\tEnabled: ")
                    + flagText(display.enabled),
                3);
        } else {
            logAtLevel(QStringLiteral("⚠️ Display") + QString::number(j)
                    + QStringLiteral(":\tUNDEFINED"),
                3);
        }
        displays.append(display);
    }
    // Index 4 is [Display5]. The reference is taken after the loop because appending to the list
    // could move its elements.
    DisplayDefinition &media = displays[4];
    if (media.w == 0) {
        logAtLevel(skinTag
                + QStringLiteral("🪟⚠️ DISPLAY:\t[Display5]:\tUNDEFINED. Setting to match "
                                 "[DISPLAY2] (Up Next display)"),
            3);
        // Only position and size are borrowed from [Display2], at index 1; lines, colours and the
        // enabled flag stay those of [Display5]. If [Display2] is undefined too, the width stays
        // 0.
        media.x = displays[1].x;
        media.y = displays[1].y;
        media.w = displays[1].w;
        media.h = displays[1].h;
    }
    return displays;
}
