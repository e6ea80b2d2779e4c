/*
 * Applies the loaded skin's display definitions to the shared look, line and media state that the
 * displays read. setupDisplays walks the definitions once: displays 1 to 4 get placeholder values
 * and then the skin's own, while display 5 gets its rectangle at once or from a detached coroutine
 * that waits for the window. Every definition, enabled or not, ends in buildDisplay, which logs it
 * and appends its line count. The selector's placeholder has to be brought up to date before the
 * walk, because display 3 copies the selector text.
 */
#include "screen/DisplaySetup.h"

#include "colors/NamedColors.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "display/DisplayWatcher.h"
#include "display/ScreenAreas.h"
#include "display/ScreenSetup.h"
#include "models/DisplayLines.h"
#include "models/DisplayLooks.h"
#include "models/MediaDisplayState.h"
#include "playback/DisplayWriters.h"
#include "playback/SelectorState.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinModels.h"

namespace {

const QString limeGreen = QStringLiteral("Lime Green");

QString displayTitle(int number)
{
    switch (number) {
    case 1:
        return QStringLiteral("[DISPLAY1] 🎮 (Now Playing)");
    case 2:
        return QStringLiteral("[DISPLAY2] 🔜 (Song Queue)");
    case 3:
        return QStringLiteral("[DISPLAY3] ☑️ (Song Selector)");
    case 4:
        return QStringLiteral("[DISPLAY4] 🌑 (Credits)");
    case 5:
        return QStringLiteral("[DISPLAY5] 🎬 (Media)");
    default:
        return QStringLiteral("[UNDEFINED]");
    }
}

// Replaces whatever alpha the named colour had; it does not multiply the two.
QColor withAlpha(const NamedColor &entry, double alpha)
{
    QColor color = namedColorToColor(entry);
    color.setAlphaF(float(alpha));
    return color;
}

// Centres a transparent 32 by 32 box on the primary screen: on 1920 by 1080 it sits at (944, 524).
// A caller with real geometry must set it afterwards, or this box stays.
void presetBox(int display)
{
    const QRectF primary = userPrimaryRect.value();
    TextDisplayLook &look = textDisplayLook(display);
    look.position.set(QPointF((primary.width() - 32) / 2, (primary.height() - 32) / 2));
    look.size.set(QSizeF(32, 32));
    look.backColor.set(QColor(0, 0, 0, 0));
}

// recordIndex is a position in displayDefinitions, counted from 0, not a display number. A record
// with 4 lines gives the first text and three single spaces; a missing record or a count of 0
// gives the first text alone.
QStringList initialisingLines(const QString &first, int recordIndex)
{
    const int lines = recordIndex < displayDefinitions.size()
        ? qMax(1, displayDefinitions.at(recordIndex).lines)
        : 1;
    QStringList list { first };
    for (int i = 1; i < lines; ++i) {
        list.append(QStringLiteral(" "));
    }
    return list;
}

// Which set-up runs last: a media display set-up still waiting for the window gives way
// to the set-up of a later skin.
quint64 setupGeneration = 0;

bool twoMonitorsInUse() { return !singleScreenActive && displayWatcher().isMultiScreenActive(); }

void applyMediaDisplayRect(const DisplayDefinition &definition)
{
    QRectF rect;
    if (twoMonitorsInUse()) {
        // Only the size of the second area is used; the position is (0, 0) whatever that area's
        // own origin.
        rect = QRectF(QPointF(0, 0), secondaryArea.value().size()); // the whole second monitor
    } else {
        const SkinScale scale = skinScale.value();
        rect = QRectF(definition.x * scale.across, definition.y * scale.down,
            definition.w * scale.across, definition.h * scale.down);
    }
    mediaDisplayPosition.set(rect.topLeft());
    mediaDisplaySize.set(rect.size());
    // Dividing by 100.0 keeps the fraction: 80 gives 0.8, where a whole-number division could give
    // 0.
    mediaOpacity.set(visualisationTransparency / 100.0);
    mediaDisplayBackColor.set(QColor(0, 0, 0, 0));
}

// Both parameters are copies because the coroutine can outlive the call that started it, and a
// reference to the definition would then dangle.
QCoro::Task<> setupMediaDisplayWhenReady(DisplayDefinition definition, quint64 generation)
{
    if (!viewportReady().isCompleted()) {
        auto viewport = viewportReady().wait();
        co_await viewport;
    }
    // Asked only after the window is up, so the answer reflects the monitors in use at that
    // moment.
    if (twoMonitorsInUse() && !mainUiReady().isCompleted()) {
        auto ui = mainUiReady().wait();
        co_await ui;
    }
    // If set-up 3 is still waiting when another skin starts set-up 4, the numbers differ and the
    // old rectangle is dropped, even when the new skin has its media display switched off.
    if (generation == setupGeneration) {
        applyMediaDisplayRect(definition);
    }
}

// The media display's rectangle needs the window (and on two monitors the main screen);
// until they are up the set-up waits for them on its own, without holding up the skin's
// layout.
void setupMediaDisplay(const DisplayDefinition &definition)
{
    logAtLevel(
        QStringLiteral("GUI:\t\"") + displayTitle(5) + QStringLiteral("\" enabled. Setting up..."),
        5);
    // When nothing has to be waited for, the rectangle is in place before this returns. The test
    // mirrors the waits of the coroutine, so a condition added to one belongs in the other too.
    if (viewportReady().isCompleted() && (!twoMonitorsInUse() || mainUiReady().isCompleted())) {
        applyMediaDisplayRect(definition);
        return;
    }
    startDetached(setupMediaDisplayWhenReady(definition, setupGeneration),
        QStringLiteral("The media display's set-up"));
}

// Logs the display's geometry and colours and appends its line-count record.
void buildDisplay(const DisplayDefinition &definition, const std::optional<NamedColor> &fontColor,
    const std::optional<NamedColor> &backColor)
{
    const QString tag
        = QStringLiteral("GUI:\t[DISPLAY") + QString::number(definition.number) + u']';
    logAtLevel(5, [&] {
        return tag + u'\t' + QString::number(definition.x) + QStringLiteral(" , ")
            + QString::number(definition.y) + QStringLiteral(" (") + QString::number(definition.w)
            + QStringLiteral(" * ") + QString::number(definition.h) + u')';
    });
    // A height of 120 with 4 lines gives 30 a line, logged as 45 at a vertical scale of 1.5. A
    // count of 0 skips the division, keeps the full height and is recorded as 1.
    int lines = definition.lines;
    double lineHeight = definition.h;
    if (lines != 0) {
        lineHeight = double(definition.h) / lines;
        logAtLevel(tag + QStringLiteral("\tLines:\t") + QString::number(lines), 5);
    } else {
        lines = 1;
    }
    const SkinScale scale = skinScale.value();
    logAtLevel(tag + QStringLiteral("\tScaled size:\t")
            + QString::number(definition.x * scale.across) + QStringLiteral(" , ")
            + QString::number(definition.y * scale.down) + QStringLiteral(" (")
            + QString::number(definition.w * scale.across) + QStringLiteral(" * ")
            + QString::number(definition.h * scale.down) + u')',
        5);
    logAtLevel(
        tag + QStringLiteral("\tScaled Line Height:\t") + QString::number(lineHeight * scale.down),
        5);
    // Prefers the name found for the colour's value, and the hex text belonging to that name. A
    // value without a name is labelled "RGB Value", and its hex comes from the colour itself if
    // that label has no entry. With no colour at all, the caller's fallback pair is written.
    const auto describe = [](const std::optional<NamedColor> &color, const QString &missingHex,
                              const QString &missingName) {
        if (!color) {
            return missingHex + QStringLiteral("\t(\"") + missingName + QStringLiteral("\")");
        }
        const QString name = colorValueToName(color->value).value_or(QStringLiteral("RGB Value"));
        return colorNameToHex(name).value_or(namedColorHex(*color)) + QStringLiteral("\t(\"") + name
            + QStringLiteral("\")");
    };
    logAtLevel(tag + QStringLiteral("\tFont Colour:\t")
            + describe(fontColor, colorNameToHex(limeGreen).value_or(QStringLiteral("0x32CD32")),
                limeGreen),
        5);
    logAtLevel(tag + QStringLiteral("\tBack Colour:\t")
            + describe(backColor, QStringLiteral("0x00000000"), QStringLiteral("Transparent")),
        5);
    // Runs once for each definition, so the records keep the order of the definitions, disabled
    // displays included.
    appendDisplayLineCount(lines);
}

// The skin's codes decide the selector's placeholder, "-" once per symbol, also when an
// earlier skin had codes of another length. Between codes the selector holds the
// placeholder, which then follows too.
void followSelectorCodeLength()
{
    // The old placeholder is needed for the comparison below, so it is saved before being
    // replaced. Going from 2 symbols to 3, a code of "--" becomes "---", while a partly entered
    // "A-" stays as it is. With no earlier placeholder the code is left alone.
    const QString previous = emptySelectorText;
    emptySelectorText = QString(qMax(1, selectorCodeLength), u'-');
    if (!previous.isEmpty() && selectorCode == previous) {
        selectorCode = emptySelectorText;
    }
    // A selection in progress keeps its text on the display, unless that text is empty.
    if (!selectorSelecting || selectorDisplayText.isEmpty()) {
        selectorDisplayText = emptySelectorText;
    }
}

} // namespace

void presetNowPlayingDisplay()
{
    presetBox(1);
    displayLines(1).set(initialisingLines(QStringLiteral("Initialising"), 0));
}

void presetQueueDisplay()
{
    presetBox(2);
    displayLines(2).set(initialisingLines(QStringLiteral("Initialising..."), 1));
}

// Sets no lines, unlike the other presets; setupDisplays fills them from the selector text.
void presetSelectorDisplay() { presetBox(3); }

void presetCreditDisplay()
{
    presetBox(4);
    displayLines(4).set(QStringList());
}

QCoro::Task<> setupDisplays()
{
    // Raised before anything else, so that a media set-up still waiting from an earlier call is
    // already outdated and the one started below carries the new number.
    ++setupGeneration;
    followSelectorCodeLength();
    // A copy: a later skin change may replace the definitions while this one waits.
    const QList<DisplayDefinition> definitions = displayDefinitions;
    for (const DisplayDefinition &definition : definitions) {
        const int number = definition.number;
        const QString title = displayTitle(number);
        // A definition without an alpha counts as fully opaque.
        const double alpha = clampedOpacity(definition.alpha.value_or(1.0));
        const std::optional<NamedColor> backEntry = lookupColor(definition.backgroundColorName);
        std::optional<NamedColor> fontEntry = lookupColor(definition.fontColorName);
        // An unknown background name leaves the display transparent, while an unknown font name
        // falls back to lime green, so the text stays visible.
        const QColor back = backEntry ? withAlpha(*backEntry, alpha) : QColor(0, 0, 0, 0);
        const std::optional<NamedColor> shownFont = fontEntry ? fontEntry : lookupColor(limeGreen);
        const QColor font = shownFont ? withAlpha(*shownFont, alpha) : QColor(0x32, 0xCD, 0x32);

        if (number >= 1 && number <= 4) {
            TextDisplayLook &look = textDisplayLook(number);
            if (definition.enabled) {
                logAtLevel(QStringLiteral("GUI:\t\"") + title
                        + QStringLiteral("\" enabled. Setting up..."),
                    5);
                // The presets write position, size and back colour, so they have to run before the
                // skin's values are set below; the other way round, each display would end as the
                // small centred box.
                switch (number) {
                case 1:
                    presetNowPlayingDisplay();
                    break;
                case 2:
                    presetQueueDisplay();
                    break;
                case 3:
                    presetSelectorDisplay();
                    break;
                default:
                    presetCreditDisplay();
                    // Follows the preset, which empties the credit lines; in the opposite order
                    // the fresh text would be wiped.
                    updateCreditDisplay();
                    break;
                }
                look.position.set(QPointF(definition.x, definition.y));
                look.size.set(QSizeF(definition.w, definition.h));
                look.opacity.set(alpha);
                look.backColor.set(back);
                look.fontColor.set(font);
                if (number == 3) {
                    displayLines(3).set(QStringList { selectorDisplayText });
                }
                // Comes last, so that a display being switched on already has its geometry,
                // colours and, for the selector, its text.
                look.enabled.set(true);
            } else {
                logAtLevel(
                    QStringLiteral("GUI:\t") + title + QStringLiteral(" not enabled. Skipping."),
                    5);
                look.enabled.set(false);
            }
        } else if (number == 5) {
            if (definition.enabled) {
                setupMediaDisplay(definition);
            } else {
                logAtLevel(
                    QStringLiteral("GUI:\t") + title + QStringLiteral(" not enabled. Skipping."),
                    5);
            }
        }
        // Gets the colours as looked up, without the lime green fallback, so that the log can fill
        // in the fallback itself. A number outside 1 to 5 reaches only this step.
        buildDisplay(definition, fontEntry, backEntry);
    }
    co_return;
}
