#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "colors/NamedColors.h"

// Small shared pieces of the jukebox.ini section loaders: the log tag, the level gate and
// the plain-text forms in which values appear in log lines.

inline const QString korvenTag = QStringLiteral("[KORVEN]: 💾");

// Logs the message when debugLevel is above the given level.
void logAbove(int level, const QString &message);

QString quoted(const QString &text);
QString flagText(bool value);
// A real number as plain text, always with a fraction: 20.0, 2.5.
QString realText(double value);
// ", "-separated elements in brackets (a list) or braces (a set).
QString listText(const QStringList &items);
QString setText(const QStringList &items);
// The text, or null when there is none.
QString optionalText(const std::optional<QString> &text);

// value 0 becomes the default, then the result is kept within low..high.
long long clampSetting(long long value, long long defaultValue, long long low, long long high);
double clampSetting(double value, double defaultValue, double low, double high);

// Font sizes a setting or a skin may ask for, in pixels: a text larger than this is larger
// than any screen, and would only cost work and memory.
inline constexpr double maxFontPixels = 1000.0;
// The size, cut to maxFontPixels when it is larger, with a log line that begins with the
// tag and names the setting (for example "[Fonts] TitleFontSize").
double boundedFontSize(const QString &tag, const QString &setting, double size);

// Resolves a colour setting; a value the registry does not know gives the key's default.
NamedColor resolveColorSetting(const std::optional<QString> &value, const QString &defaultName);
// name "( #RRGGBB )" forms used by the colour log lines.
QString colorLogText(const NamedColor &color, const QString &separator = QStringLiteral(" ( "));

// iniInt narrowed to int, saturating instead of wrapping for numbers beyond its range.
int iniIntSetting(const std::optional<QString> &value);
