#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QSet>

#include <QColor>
#include <QString>

// The registry of named colours that resolves every colour setting of jukebox.ini and
// of the skins.
struct NamedColor
{
    NamedColor() = default;
    NamedColor(QString name, qint64 value);

    QString name;
    qint64 value = 0; // 0xRRGGBB, or 0xFFRRGGBB for rainbow entries
    int r = 0;
    int g = 0;
    int b = 0;
    // Computed on first use and kept.
    mutable std::optional<std::array<double, 3>> hsv;
    mutable std::optional<std::array<double, 3>> lab;

    // Entries are equal when their values are equal; names are not compared.
    bool operator==(const NamedColor &other) const { return value == other.value; }
};

// Empty at start; filled once by ensureColorRegistry and never changed afterwards.
// Names are unique; every lookup returns the first match in build order.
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

// The 1,530 colours of the hue circle, one channel step apart, as toolkit colours; the
// first and the last are both pure red.
std::vector<QColor> rainbowHues();
// A new list of the rainbow entries, named "RGB: #rrggbb", with the opaque alpha byte in
// their values.
std::vector<NamedColor> buildRainbowColors();
// The rainbow entries, made on first use and kept (the focus borders and the palette's
// rainbow order read them).
const std::vector<NamedColor> &rainbowColors();
const std::vector<NamedColor> &rainbowReferenceColors();

// The registry under construction and the set of its names.
struct ColorRegistryBuilder
{
    std::vector<NamedColor> registry;
    QSet<QString> names;
    QHash<QString, qsizetype> firstByUpperName; // index of the first entry of each folded name
};
void addSystemColor(const QString &name, const QColor &color, ColorRegistryBuilder &builder);
void addColorList(const std::vector<std::pair<QString, qint64>> &list,
    ColorRegistryBuilder &builder, const QString &label);
// Adds the name; a name already taken is dropped when the entry a lookup of it would give
// holds the same value, else it is added once as "name (label)".
void mergeNamedColor(
    const QString &name, qint64 value, const QString &label, ColorRegistryBuilder &builder);

// Back to the start values (an empty registry), for tests.
void resetColorRegistryForTesting();
