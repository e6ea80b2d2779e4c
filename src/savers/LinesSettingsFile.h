#pragma once

#include <optional>

#include <QString>

#include "savers/LinesSettings.h"

// The saver settings file: one JSON object whose members are named after the configured
// saver ("lines", "random", ...) and hold a LinesSettings object each. It is read and
// written only by the settings panel's Load JSON and Save JSON.

extern const QString screenSaverSettingsFileName; // "screensaver_settings.json"
// appFolder + "/data/json".
QString screenSaverSettingsFolder();
QString screenSaverSettingsPath();

// Refused unread above this size.
constexpr qsizetype maxScreenSaverSettingsBytes = 1 << 20;

struct LinesSettingsLoad
{
    std::optional<LinesSettings> settings;
    QString error; // the text shown after "Load error: ", when settings is empty
};

// The member named saverName. A file that cannot be parsed (or is too large, or holds no
// object) is logged and moved aside (see keepBrokenSettingsFile) and the load fails.
LinesSettingsLoad loadLinesSettingsJson(const QString &saverName);

// Sets the member saverName to the record, keeping every other member and its place,
// and replaces the file in one step. A broken file is logged and moved aside first and
// the save starts from an empty object. False (logged) when the file could not be
// written or a broken file could not be moved aside.
bool saveLinesSettingsJson(const QString &saverName, const LinesSettings &settings);

// Moves a broken settings file aside to "<name>.broken" (or "<name>.broken-2", ...) and
// returns the new path, or nothing when it could not be moved.
std::optional<QString> keepBrokenSettingsFile(const QString &path);
