/*
 * Turns the skin's numbered icon sections into SkinIcon records and pushes each icon's first
 * picture to the image holders the screen already has. readIconSections drives the work: it reads
 * a section, resolves the two image names to paths, settles the on and off flags, and derives the
 * current image and the tooltip from them. The tooltip comes from a fixed table of action names,
 * which also feeds iconActionNames and iconActionFor. The shared state written here is the content
 * of the holders in iconImages; the records themselves go back to the caller.
 */
#include "skins/SkinIconSections.h"

#include <utility>

#include "core/Log.h"
#include "settings/SettingsValues.h"
#include "skins/SkinResources.h"

namespace {

const QList<std::pair<QString, QString>> &actionTable()
{
    // Built once, at the first call, and kept for the life of the program, so references to it
    // stay valid. The row order is the order iconActionNames reports, so a new row shifts the
    // names after it.
    static const QList<std::pair<QString, QString>> table = [] {
        const QString coin = QStringLiteral("Insert a coin.");
        QList<std::pair<QString, QString>> rows = {
            { QStringLiteral("OPENFILE"), QStringLiteral("Open a file") },
            { QStringLiteral("SAVEFILE"), QStringLiteral("Save the current file") },
            { QStringLiteral("DELETEITEM"), QStringLiteral("Delete this item") },
            { QStringLiteral("REFRESH"), QStringLiteral("Refresh the view") },
            { QStringLiteral("SETTINGS"), QStringLiteral("Open settings") },
            { QStringLiteral("none"), QString() },
            { QStringLiteral("BTN_BACKSPACE"),
                QStringLiteral("Clear the last entered (selector) button.") },
            { QStringLiteral("BTN_COIN1"), coin },
            { QStringLiteral("BTN_COIN2"), coin },
            { QStringLiteral("BTN_COIN3"), coin },
            { QStringLiteral("BTN_COIN4"), coin },
            { QStringLiteral("BTN_CLEARQUEUE"), QStringLiteral("Clear the play queue.") },
            { QStringLiteral("BTN_COMINGUPSCROLL"),
                QStringLiteral("Scroll through the \"Up Next\" list.") },
            { QStringLiteral("BTN_EXIT"), QStringLiteral("Exit.") },
            { QStringLiteral("BTN_FIRSTPG"), QStringLiteral("First page.") },
            { QStringLiteral("BTN_FREEPLAY"), QStringLiteral("Toggle \"Free Play\" mode") },
            { QStringLiteral("BTN_FREEPLAY_OFF"), QStringLiteral("Free play off") },
            { QStringLiteral("BTN_FREEPLAY_ON"), QStringLiteral("Free play on") },
            { QStringLiteral("BTN_GUI_DOWN"), QStringLiteral("Down") },
            { QStringLiteral("BTN_GUI_LEFT"), QStringLiteral("Left") },
            { QStringLiteral("BTN_GUI_NEXT"), QStringLiteral("Next") },
            { QStringLiteral("BTN_GUI_PREV"), QStringLiteral("Previous") },
            { QStringLiteral("BTN_GUI_RIGHT"), QStringLiteral("Right") },
            { QStringLiteral("BTN_GUI_SELECT"), QStringLiteral("Select") },
            { QStringLiteral("BTN_GUI_UP"), QStringLiteral("Up") },
            { QStringLiteral("BTN_LASTPG"), QStringLiteral("Last page.") },
            { QStringLiteral("BTN_LOOP"), QStringLiteral("Toggle \"Loop\" mode") },
            { QStringLiteral("BTN_NEXTPG"), QStringLiteral("Next page") },
            { QStringLiteral("BTN_NEXTALPHA"), QStringLiteral("Next alpha") },
            { QStringLiteral("BTN_PAUSE"), QStringLiteral("Play/Pause") },
            { QStringLiteral("BTN_PAUSE_OFF"), QStringLiteral("Pause off") },
            { QStringLiteral("BTN_PAUSE_ON"), QStringLiteral("Pause on") },
            { QStringLiteral("BTN_PLAYSTIMULATOR"), QStringLiteral("Play Stimulator") },
            { QStringLiteral("BTN_PREVPG"), QStringLiteral("Previous page") },
            { QStringLiteral("BTN_PREVALPHA"), QStringLiteral("Previous alpha") },
            { QStringLiteral("BTN_POPULAR"), QStringLiteral("Show \"Popular\" list") },
            { QStringLiteral("BTN_RADIO"), QStringLiteral("Toggle \"Radio\" mode") },
            { QStringLiteral("BTN_RADIO_OFF"), QStringLiteral("\"Radio\" mode off") },
            { QStringLiteral("BTN_RADIO_ON"), QStringLiteral("\"Radio\" mode on") },
            { QStringLiteral("BTN_RANDOM"), QStringLiteral("Queue a Random selection") },
            { QStringLiteral("BTN_SCREENSHOT"), QStringLiteral("Screenshot") },
            { QStringLiteral("BTN_SELECT"), QStringLiteral("Select") },
            { QStringLiteral("BTN_SHUTDOWN"), QStringLiteral("Shutdown") },
            { QStringLiteral("BTN_SHUFFLE"), QStringLiteral("\"Toggle Shuffle\" mode") },
            { QStringLiteral("BTN_SKIP"), QStringLiteral("Skip") },
            { QStringLiteral("BTN_SKIPBACK"), QStringLiteral("Skip back") },
            { QStringLiteral("BTN_SKIPLAST"), QStringLiteral("Skip last") },
        };
        // Gives BTN_SKIN_1 with "Skin 1" up to BTN_SKIN_4 with "Skin 4". They are appended here so
        // that they come before BTN_SKIN_NEXT in the fixed order.
        for (int n = 1; n <= 4; ++n) {
            rows.append({ QStringLiteral("BTN_SKIN_%1").arg(n), QStringLiteral("Skin %1").arg(n) });
        }
        rows.append({ QStringLiteral("BTN_SKIN_NEXT"), QStringLiteral("Next Skin") });
        rows.append({ QStringLiteral("BTN_SKIN_PREV"), QStringLiteral("Previous Skin") });
        rows.append({ QStringLiteral("BTN_TOPTUNE"), QStringLiteral("Top tunes") });
        rows.append({ QStringLiteral("BTN_TRANS_DOWN"), QStringLiteral("Transparency down") });
        rows.append({ QStringLiteral("BTN_TRANS_UP"), QStringLiteral("Transparency up") });
        rows.append({ QStringLiteral("BTN_VOL_DOWN"), QStringLiteral("Volume down") });
        rows.append({ QStringLiteral("BTN_VOL_MAX"), QStringLiteral("Volume max") });
        rows.append({ QStringLiteral("BTN_VOL_MIN"), QStringLiteral("Volume min") });
        rows.append({ QStringLiteral("BTN_VOL_MUTE"), QStringLiteral("Volume mute") });
        rows.append({ QStringLiteral("BTN_VOL_UP"), QStringLiteral("Volume up") });
        rows.append({ QStringLiteral("BTN_ZOOM"), QStringLiteral("Zoom media display") });
        return rows;
    }();
    return table;
}

// OnImage and OffImage: "null" in any case counts as no image.
std::optional<QString> imageName(const IniSection &section, const char *key)
{
    // A missing key and the text "null" both end as no value, while a key with an empty text stays
    // a value; imagePath treats the two alike.
    std::optional<QString> value = section.iniLookup(QLatin1String(key));
    if (value && value->compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0) {
        return std::nullopt;
    }
    return value;
}

// An absent name, an empty name and a name whose file is not found all give the empty path, so
// callers need one test, isEmpty(), to know whether there is a picture to show.
QString imagePath(const std::optional<QString> &name)
{
    if (!name || name->isEmpty()) {
        return QString();
    }
    return findSkinResource(*name).value_or(QString());
}

// The base of every record, defined or not: number, name such as "Icon7", and zero size and
// position. The remaining fields keep the defaults of SkinIcon until readIconSections fills them.
SkinIcon emptyIcon(int number)
{
    SkinIcon icon;
    icon.iconNum = number;
    icon.iconName = QStringLiteral("Icon") + QString::number(number);
    icon.iconSize = QSizeF(0, 0);
    icon.iconPosition = QPointF(0, 0);
    return icon;
}

void showStartImage(int number, const std::optional<QString> &image)
{
    // Looks the holder up with find, so that a number without a holder does not gain an entry in
    // the map. A null holder is skipped as well. No image is passed on as the empty text.
    const auto holder = iconImages.find(number);
    if (holder != iconImages.end() && holder->second) {
        holder->second->set(image.value_or(QString()));
    }
}

QString numberText(double value) { return realText(value); }

} // namespace

const QList<QString> &iconActionNames()
{
    // Copied from the first column of actionTable once; later calls return the same list.
    static const QList<QString> names = [] {
        QList<QString> result;
        for (const auto &row : actionTable()) {
            result.append(row.first);
        }
        return result;
    }();
    return names;
}

std::optional<QString> iconActionFor(const QString &actionText)
{
    if (actionText.isEmpty()) {
        return std::nullopt;
    }
    // The search is by upper case name, so "btn_exit" gives "BTN_EXIT". The table's own "none" row
    // is lower case and cannot match here, but the text "none" still ends as "none" through the
    // last return, as does an unknown name.
    const QString upper = actionText.toUpper();
    for (const auto &row : actionTable()) {
        if (row.first == upper) {
            return row.first;
        }
    }
    return QStringLiteral("none");
}

QString iconActionTooltip(const std::optional<QString> &action)
{
    if (!action) {
        return QString();
    }
    // The comparison is exact, so the caller passes a name already normalised by iconActionFor.
    // The action "none" is found but has an empty tooltip, the same result as an unknown name.
    for (const auto &row : actionTable()) {
        if (row.first == *action) {
            return row.second;
        }
    }
    return QString();
}

QList<SkinIcon> readIconSections(const IniDocument &skin)
{
    // The position in this list is the icon number. Icon 0 goes in first and each pass of the loop
    // appends exactly one record, so a pass that appended nothing would shift the icons after it.
    QList<SkinIcon> icons;
    SkinIcon zero = emptyIcon(0);
    zero.normallyOff = true;
    icons.append(zero);
    // Blanks the holder of icon 0, if there is one, since no section is read for it.
    showStartImage(0, std::nullopt);

    for (int j = 1; j <= 49; ++j) {
        const IniSection section = skin.iniSection(QStringLiteral("Icon") + QString::number(j));
        // The x key alone decides whether an icon is defined; a section with images but no x is
        // passed over. Its holder is still set to blank, or it would go on showing the picture it
        // was given before.
        if (!section.iniContainsKey(QStringLiteral("x"))) {
            icons.append(emptyIcon(j));
            showStartImage(j, std::nullopt);
            continue;
        }
        const auto real = [&section](const char *key) {
            return iniReal(section.iniLookup(QLatin1String(key)));
        };
        SkinIcon icon = emptyIcon(j);
        icon.iconPosition = QPointF(real("x"), real("y"));
        icon.iconSize = QSizeF(real("w"), real("h"));
        // Action names are upper case everywhere they are matched (button actions,
        // messages), so "btn_coin1" works as the skin shows it.
        icon.action = section.iniLookup(QStringLiteral("Action")).value_or(QString()).toUpper();
        // The names are kept as optionals for imagePath below, while the record stores them as
        // plain text with empty for none. A name whose file is missing therefore stays in onImage
        // or offImage, but its path is empty and the flags treat it as no image.
        const std::optional<QString> on = imageName(section, "OnImage");
        const std::optional<QString> off = imageName(section, "OffImage");
        icon.onImage = on.value_or(QString());
        icon.offImage = off.value_or(QString());
        icon.focusColor = section.iniLookup(QStringLiteral("focusColor")).value_or(QString());
        icon.shadowColor = section.iniLookup(QStringLiteral("shadowColor")).value_or(QString());
        // An icon without an action cannot be clicked, whatever the skin says. The test is for an
        // empty text only, so an unknown action name does not make the icon unclickable.
        icon.clickable
            = iniBool(section.iniLookup(QStringLiteral("Clickable"))) && !icon.action.isEmpty();
        icon.filePathOn = imagePath(on);
        icon.filePathOff = imagePath(off);

        // Exactly one of the two flags holds; an icon starts on only with an on-image, no
        // off-image and normallyOn set.
        icon.normallyOn = false;
        // The result for an icon with both images, with an off-image only, or with none: it starts
        // off, and the skin's two flags are not read.
        icon.normallyOff = true;
        if (!icon.filePathOn.isEmpty() && icon.filePathOff.isEmpty()) {
            const bool normallyOn = iniBool(section.iniLookup(QStringLiteral("normallyOn")));
            const bool normallyOff = iniBool(section.iniLookup(QStringLiteral("normallyOff")));
            // The skin's flags can contradict each other, so both are taken over and then
            // repaired. Neither set becomes off; both set becomes on; one set stays as it is.
            icon.normallyOn = normallyOn;
            icon.normallyOff = normallyOff;
            if (!normallyOn && !normallyOff) {
                icon.normallyOff = true;
            } else if (normallyOn && normallyOff) {
                icon.normallyOff = false;
            }
        }
        icon.isOn = icon.normallyOn;
        // An icon that has only an on-image and starts off gets the empty off path here, so it is
        // blank at the start. With normallyOn set it starts with the on-image instead.
        icon.currentImage = icon.normallyOn ? icon.filePathOn : icon.filePathOff;
        // The record keeps the action text as the skin gave it, in upper case, even when it names
        // no known action. The lookup for the tooltip turns such a text into "none", which leaves
        // the tooltip empty.
        icon.tooltip = iconActionTooltip(iconActionFor(icon.action));
        icons.append(icon);
        // Must follow the choice of currentImage, which depends on both paths and on the repaired
        // flags.
        showStartImage(j, icon.currentImage);
        logAtLevel(QStringLiteral("[SKIN]:[ICON]: 📅 ") + skinIconMapText(icon), 5);
    }
    logAtLevel(QStringLiteral("[SKIN]:[ICON]: 📅 Data Retrieval for icons completed."), 2);
    return icons;
}

QString skinIconMapText(const SkinIcon &icon)
{
    // Texts are joined without quotes or escapes, so a comma or brace in a file name appears as it
    // is; the result is meant for reading, not for parsing back. currentImage goes through
    // optionalText because, unlike the two path fields, it can be without a value. A field added
    // to SkinIcon shows up in the log only when it is added here.
    return QStringLiteral("{iconNum: ") + QString::number(icon.iconNum)
        + QStringLiteral(", iconName: ") + icon.iconName + QStringLiteral(", iconSize: {width: ")
        + numberText(icon.iconSize.width()) + QStringLiteral(", height: ")
        + numberText(icon.iconSize.height()) + QStringLiteral("}, iconPosition: {dx: ")
        + numberText(icon.iconPosition.x()) + QStringLiteral(", dy: ")
        + numberText(icon.iconPosition.y()) + QStringLiteral("}, onImage: ") + icon.onImage
        + QStringLiteral(", offImage: ") + icon.offImage + QStringLiteral(", clickable: ")
        + flagText(icon.clickable) + QStringLiteral(", action: ") + icon.action
        + QStringLiteral(", focusColor: ") + icon.focusColor + QStringLiteral(", shadowColor: ")
        + icon.shadowColor + QStringLiteral(", normallyOn: ") + flagText(icon.normallyOn)
        + QStringLiteral(", normallyOff: ") + flagText(icon.normallyOff)
        + QStringLiteral(", filePathOn: ") + icon.filePathOn + QStringLiteral(", filePathOff: ")
        + icon.filePathOff + QStringLiteral(", isOn: ") + flagText(icon.isOn)
        + QStringLiteral(", currentImage: ") + optionalText(icon.currentImage)
        + QStringLiteral(", tooltip: ") + icon.tooltip + u'}';
}
