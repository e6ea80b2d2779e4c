/*
 * Reads the Display section: the list of skins, the screen options, the coin messages and the
 * thickness of the focus boxes. The helpers turn texts that may be a word or a number into one
 * numeric value, and loadDisplaySection() stores the results in the global settings. The summary
 * is logged last, since it reads those settings back.
 */
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

namespace {

const QString displayTag = korvenTag + QStringLiteral("\tDISPLAY:\t");
// The count of keys tried, so the highest is Skin254.
constexpr int skinKeyCount = 255;

// Skin0 ... Skin254; Skin0N stands in for a missing SkinN.
void applySkinNames(const IniSection &section)
{
    // Gaps are allowed and take no place in the list: with only Skin1 and Skin5 present, the list
    // has two entries, logged as Skin1 and Skin2. For n = 7 the keys tried are Skin7 and then
    // Skin07. Names are appended to whatever skinNames already holds.
    for (int n = 0; n < skinKeyCount; ++n) {
        std::optional<QString> value = section.iniLookup(QStringLiteral("Skin%1").arg(n));
        if (!value) {
            value = section.iniLookup(QStringLiteral("Skin0%1").arg(n));
        }
        if (!value) {
            continue;
        }
        skinNames << value->trimmed();
        // Taken after the append, so the logged number starts at 1: Skin0 is logged as Skin1.
        const int count = static_cast<int>(skinNames.size());
        logAbove(3, displayTag + QStringLiteral("Skin%1:\t").arg(count) + quoted(skinNames.last()));
        // Kept in place so that the later skins keep their numbers.
        if (skinNames.last().isEmpty()) {
            logAbove(
                0, displayTag + QStringLiteral("ERROR:\tSkin%1 has an empty name.").arg(count));
        }
    }
    logAbove(
        3, displayTag + QString::number(skinNames.size()) + QStringLiteral("\t skins defined."));
    if (skinNames.isEmpty()) {
        logAbove(0, displayTag + QStringLiteral("ERROR:\tNo skins defined (Skin0 ... Skin254)."));
    }
}

// Gives the rotation in degrees. The table is searched before the text is read as a number, so 1,
// 2 and 3 mean quarter turns (2 gives 180) and not degrees. Other text goes to iniIntSetting(),
// and its result is returned without rounding to a quarter turn. Case does not matter, but spaces
// around the word do.
int rotationDegrees(const std::optional<QString> &value)
{
    struct Named
    {
        const char *name;
        int degrees;
    };
    static constexpr Named names[] = {
        { "horizontal", 0 },
        { "1", 90 },
        { "right", 90 },
        { "vertical", 90 },
        { "vertical right", 90 },
        { "2", 180 },
        { "upside down", 180 },
        { "flipped", 180 },
        { "inverted", 180 },
        { "3", 270 },
        { "left", 270 },
        { "vertical left", 270 },
    };
    if (!value) {
        return 0;
    }
    const QString lowered = value->toLower();
    for (const Named &entry : names) {
        if (lowered == QLatin1String(entry.name)) {
            return entry.degrees;
        }
    }
    return iniIntSetting(value);
}

// The word auto gives -1.0, a marker rather than a thickness. An empty entry or the word disabled
// gives 0. A missing entry equals none of these texts, so it goes on to iniReal(), which decides
// its value.
double iconFocusBoxThickness(const std::optional<QString> &value)
{
    if (value == QStringLiteral("auto")) {
        return -1.0;
    }
    if (value == QString() || value == QStringLiteral("disabled")) {
        return 0.0;
    }
    return iniReal(value);
}

// Differs from the icon's version: auto is a fixed 6.0 here, the words match in any case, and a
// missing entry is 0 without asking iniReal().
double trackFocusThickness(const std::optional<QString> &value)
{
    if (!value) {
        return 0.0;
    }
    const QString name = value->toLower();
    if (name == QStringLiteral("auto")) {
        return 6.0;
    }
    if (name.isEmpty() || name == QStringLiteral("disabled")) {
        return 0.0;
    }
    return iniReal(value);
}

} // namespace

void loadDisplaySection(const IniDocument &document)
{
    const IniSection section = document.iniSection(QStringLiteral("Display"));
    // Keeps a missing key (no value) apart from an empty one, which value_or() and the helpers
    // above depend on.
    auto text = [&](const char *key) { return section.iniLookup(QString::fromLatin1(key)); };

    applySkinNames(section);
    notificationsEnabled.set(iniBool(text("NotificationsEnabled")));
    startFullscreen = iniBool(text("StartFullscreen"));
    const bool singleScreenMode = iniBool(text("SingleScreenMode"));
    // Only ever switches the flag on; without the option, singleScreenActive keeps the value it
    // had.
    if (singleScreenMode) {
        singleScreenActive = true;
    }
    // Negative numbers become 0.
    primaryDisplayNumber.set(std::max(iniIntSetting(text("PrimaryDisplay")), 0));
    const int width = iniIntSetting(text("Width"));
    const int height = iniIntSetting(text("Height"));
    const int rotation = rotationDegrees(text("Rotation"));
    // The standard texts stand in for a missing key only; a key with an empty value keeps the
    // message empty.
    insertCoinMsg1 = text("InsertCoinMsg1").value_or(QStringLiteral("No Selections Remaining"));
    insertCoinMsg2 = text("InsertCoinMsg2").value_or(QStringLiteral("Insert Coin"));
    const double iconThickness = iconFocusBoxThickness(text("IconFocusBoxThickness"));
    trackFocusBoxThickness = trackFocusThickness(text("TrackFocusBoxThickness"));

    logAtLevel(5, [&] {
        return QStringList {
            displayTag + QStringLiteral("StartFullscreen:\t") + quoted(flagText(startFullscreen)),
            displayTag + QStringLiteral("Primary Display: ")
                + QString::number(primaryDisplayNumber.value()),
            displayTag + QStringLiteral("Force single screen: ") + flagText(singleScreenMode),
            displayTag + QStringLiteral("Notifications enabled:\t")
                + quoted(flagText(notificationsEnabled)),
            displayTag + QStringLiteral("Track FocusBox Thickness:\t")
                + realText(trackFocusBoxThickness),
            displayTag + QStringLiteral("Icon FocusBox Thickness:\t") + realText(iconThickness),
            displayTag + QStringLiteral("Default Screen Size:\t") + QString::number(width)
                + QStringLiteral(" x ") + QString::number(height) + u'.',
            korvenTag + QStringLiteral("🙈\tDISPLAY:\tDefault Screen Rotation:\t")
                + QString::number(rotation) + QStringLiteral(" (deprecated)."),
        };
    });
}
