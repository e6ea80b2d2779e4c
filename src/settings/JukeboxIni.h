#pragma once

#include <optional>

#include <QStringList>

#include "core/IniDocument.h"

// jukebox.ini: found (restored from the assets when missing), parsed, its log level taken
// first, then applied section by section to the settings globals (Settings.h).

extern std::optional<IniDocument> jukeboxIni;

// Finds and parses jukebox.ini, sets debugLevel and opens (or deletes) the log. Returns
// false when the file is unusable (missing after the copy, not UTF-8, rejected): start-up
// must not go on. Nothing can be logged then, so the reasons are held for the caller to
// print on standard error before it shuts down with a non-zero exit code.
bool processJukeboxIni();
// The "INI:" texts of the last failed processJukeboxIni, one line each; empty otherwise.
QStringList jukeboxIniFailureTexts();

// Applies every section in its fixed order; false when there is no document.
bool loadSettings(const std::optional<IniDocument> &document);

// The section loaders, in the order loadSettings runs them.
void loadSettingsSection(const IniDocument &document);
void loadVolumeControlSection(const IniDocument &document);
void loadControlsSection(const IniDocument &document);
void loadIndexSection(const IniDocument &document);
void loadDisplaySection(const IniDocument &document);
void loadScreenSaverSection(const IniDocument &document);
void loadMouseSection(const IniDocument &document);
void loadSystemSection(const IniDocument &document);
void loadJoystickSection(const IniDocument &document);

// Restores jukeboxIni and the held failure texts.
void resetJukeboxIniForTesting();
