#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QColor>
#include <QString>

// The registry of named colours that resolves every colour setting of jukebox.ini and
// of the skins.
struct NamedColor {
    NamedColor() = default;
    NamedColor(QString name, qint64 value);

    QString name;
    qint64 value = 0;  // 0xRRGGBB, or 0xFFRRGGBB for rainbow entries
    int r = 0;
    int g = 0;
    int b = 0;
    // Computed on first use and kept.
    mutable std::optional<std::array<double, 3>> hsv;
    mutable std::optional<std::array<double, 3>> lab;

    // Entries are equal when their values are equal; names are not compared.
    bool operator==(const NamedColor &other) const { return value == other.value; }
};

extern std::vector<NamedColor> namedColors;

std::vector<NamedColor> buildColorRegistry();
// Fills namedColors once (when it is empty).
void ensureColorRegistry();

// The resolver of every colour setting: a name or a hexadecimal number text.
std::optional<NamedColor> lookupColor(const std::optional<QString> &value);
std::optional<NamedColor> lookupColor(const NamedColor &value);

std::optional<QString> colorNameToHex(const QString &name);
std::optional<QString> colorValueToName(std::optional<qint64> value);
QString namedColorHex(const NamedColor &color);
QString colorValueHex(qint64 value);
QString colorToHexText(const QColor &color, bool withHash = true);
QColor namedColorToColor(const NamedColor &color);
const std::array<double, 3> &namedColorHsv(const NamedColor &color);
QString namedColorToString(const NamedColor &color);
