/*
 * Reads the Controls section into the global key settings and works out which file holds the key
 * bindings. That path has to be settled first, because the last step starts loading the file from
 * it without waiting for the end.
 */
#include <algorithm>

#include "core/AppFolders.h"
#include "core/Async.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/KeyBindings.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

namespace {

const QString controlsTag = korvenTag + QStringLiteral("\tCONTROLS:\t");

QString enabledText(bool value)
{
    return quoted(value ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
}

} // namespace

void loadControlsSection(const IniDocument &document)
{
    const IniSection section = document.iniSection(QStringLiteral("Controls"));
    const std::optional<QString> controls = section.iniLookup(QStringLiteral("Controls"));
    // Three cases: no entry takes the default name in the application folder, a plain name such as
    // keys.ini is looked for in that folder, and a value with a percent sign is expanded as a path
    // of its own, without the folder in front.
    if (!controls) {
        controlsFilePath = normalizePath(appFolder + u'/' + controlsFileDefaultName);
    } else if (!controls->contains(u'%')) {
        controlsFileName = *controls;
        controlsFilePath = normalizePath(appFolder + u'/' + *controls);
    } else {
        controlsFilePath = expandPath(*controls);
    }

    showKeys = iniBool(section.iniLookup(QStringLiteral("ShowKeys")));
    const bool autoSelect = iniBool(section.iniLookup(QStringLiteral("AutoSelect")));
    logAbove(3, controlsTag + QStringLiteral("ShowKeys:\t") + enabledText(showKeys));
    logAbove(3, controlsTag + QStringLiteral("AutoSelect:\t") + enabledText(autoSelect));

    keyRepeatRate = iniIntSetting(section.iniLookup(QStringLiteral("KeyRepeatRate")));
    // 0 must be replaced before the clamp, which would turn it into 1. So 0 becomes 5, -4 becomes
    // 1 and 45 becomes 30.
    if (keyRepeatRate == 0) {
        keyRepeatRate = 5;
    }
    keyRepeatRate = std::clamp(keyRepeatRate, 1, 30);

    bool showMouse = true;
    const QString mouse = section.iniLookup(QStringLiteral("Mouse")).value_or(QString());
    // The words are compared with their case, and text that is in neither list leaves the mouse
    // shown.
    if (mouse == QStringLiteral("disabled") || mouse == QStringLiteral("invisible")
        || mouse == QStringLiteral("touchscreen")) {
        showMouse = false;
    } else if (mouse == QStringLiteral("enabled") || mouse == QStringLiteral("visible")) {
        showMouse = true;
    }
    const bool alphaToggle = iniBool(section.iniLookup(QStringLiteral("AlphaToggle")));

    logAbove(
        3, controlsTag + QStringLiteral("Key Repeat Rate:\t") + QString::number(keyRepeatRate));
    logAbove(3, controlsTag + QStringLiteral("Show Mouse:\t") + flagText(showMouse));
    logAbove(3, controlsTag + QStringLiteral("AlphaToggle:\t") + flagText(alphaToggle));
    logAbove(1, korvenTag + QStringLiteral(" control.ini: ") + quoted(controlsFileName));

    // Detached: this function returns without the outcome, so the callers must not count on the
    // bindings being loaded by then.
    startDetached(loadControlsFile(controlsFilePath), QStringLiteral("loadControlsFile"));
}
