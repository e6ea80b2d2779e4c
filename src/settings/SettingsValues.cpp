/*
 * Shared helpers that turn raw jukebox.ini values into usable ones and turn values into log text.
 * The conversions pull a number into range, or put a default in place of a zero or an unknown
 * colour name. The text helpers give log lines one common form, and both the font-size and the
 * colour helpers build on them. No state is kept here: results depend on the arguments and on the
 * colour registry.
 */
#include "settings/SettingsValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/IniDocument.h"
#include "core/Log.h"

// The gate is one level higher than the number given: logAbove(0, ...) logs at level 1 and
// logAbove(4, ...) at level 5.
void logAbove(int level, const QString &message) { logAtLevel(message, level + 1); }

QString quoted(const QString &text) { return u'"' + text + u'"'; }

QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString realText(double value)
{
    // Handled first because to_chars writes these as "inf" and "nan", which would get ".0" added
    // below.
    if (!std::isfinite(value)) {
        return std::isnan(value)
            ? QStringLiteral("NaN")
            : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    }
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same number,
    // and it ignores the locale. That text fits well within 64 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    // 20 becomes "20.0" and 2.5 stays as it is. Exponent forms such as "1e+30" are left alone,
    // since a fraction added behind the exponent would spoil them.
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString listText(const QStringList &items)
{
    return u'[' + items.join(QStringLiteral(", ")) + u']';
}

QString setText(const QStringList &items) { return u'{' + items.join(QStringLiteral(", ")) + u'}'; }

QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

long long clampSetting(long long value, long long defaultValue, long long low, long long high)
{
    // Zero stands for "not set", so it cannot be chosen as a value. The default passes through the
    // clamp too: value 0 with default 20 and range 1 to 10 gives 10. The caller must keep low at
    // or below high.
    if (value == 0) {
        value = defaultValue;
    }
    return std::clamp(value, low, high);
}

double clampSetting(double value, double defaultValue, double low, double high)
{
    if (value == 0.0) {
        value = defaultValue;
    }
    return std::clamp(value, low, high);
}

double boundedFontSize(const QString &tag, const QString &setting, double size)
{
    // Only the upper end is checked; a lower limit is the caller's task. Exactly 1000.0 passes
    // without a log line, while NaN fails the comparison and ends up as 1000.0.
    if (size <= maxFontPixels) {
        return size;
    }
    logAtLevel(tag + QStringLiteral("⚠️ ") + setting + QStringLiteral(" = ") + realText(size)
            + QStringLiteral(" is more than ") + realText(maxFontPixels)
            + QStringLiteral(" pixels: ") + realText(maxFontPixels) + QStringLiteral(" is used."),
        1);
    return maxFontPixels;
}

NamedColor resolveColorSetting(const std::optional<QString> &value, const QString &defaultName)
{
    if (auto color = lookupColor(value)) {
        return *color;
    }
    if (auto color = lookupColor(std::optional<QString>(defaultName))) {
        return *color;
    }
    // Only a registry without the built-in names lands here; keep the name so that the
    // log shows what was meant.
    return NamedColor(defaultName, 0);
}

QString colorLogText(const NamedColor &color, const QString &separator)
{
    return quoted(color.name) + separator + namedColorHex(color) + QStringLiteral(" )");
}

int iniIntSetting(const std::optional<QString> &value)
{
    // The clamp works on long long before the cast, so 3000000000 becomes 2147483647 and does not
    // wrap to a negative number.
    return static_cast<int>(std::clamp<long long>(
        iniInt(value), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
