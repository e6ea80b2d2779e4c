/*
 * Builds the list of named colours and resolves names and hexadecimal texts against it. Entries
 * are collected from the system colours, then the built-in lists, then the computed rainbow, and
 * that order decides which of several matching entries a lookup gives. Lookups go through hash
 * indexes that are rebuilt when the registry's buffer or size changes. ensureColorRegistry has to
 * run before them, else they find nothing. HSV values are computed on demand and stored inside the
 * entry, so even a const colour is written to on first use.
 */
#include "colors/NamedColors.h"

#include <algorithm>
#include <cmath>

#include <QLocale>

#include "colors/ColorLists.h"
#include "core/Log.h"
#include "core/StartValues.h"

std::vector<NamedColor> namedColors;

namespace {

// Six sectors of 255 channel steps each.
constexpr int rainbowSize = 1530;

// Lookups fold names to upper case (resolving settings) or to lower case (display names);
// the folds differ for a few letters, so each has its own index. Both hold the first entry
// of every folded name, which is what the front-to-back search of the registry finds.
struct RegistryIndex
{
    // Kept for comparison with namedColors, never read through; the hashes store positions in that
    // vector.
    const NamedColor *data = nullptr;
    size_t size = 0;
    QHash<QString, qsizetype> byUpperName;
    QHash<QString, qsizetype> byLowerName;
    QHash<qint64, qsizetype> byValue;
};

// QHash::insert replaces; the indexes keep the earliest entry of every key.
template <typename Key>
void insertFirst(QHash<Key, qsizetype> &index, const Key &key, qsizetype position)
{
    if (!index.contains(key)) {
        index.insert(key, position);
    }
}

// Rebuilds the indexes when the registry's buffer or size differs from the last build. An entry
// changed in place goes unnoticed. The rebuild takes no lock, so the first lookup after a change
// must not run beside another one.
const RegistryIndex &registryIndex()
{
    static RegistryIndex index;
    if (index.data != namedColors.data() || index.size != namedColors.size()) {
        index = RegistryIndex { namedColors.data(), namedColors.size(), {}, {}, {} };
        for (qsizetype i = 0; i < qsizetype(namedColors.size()); ++i) {
            const NamedColor &entry = namedColors[size_t(i)];
            insertFirst(index.byUpperName, entry.name.toUpper(), i);
            insertFirst(index.byLowerName, entry.name.toLower(), i);
            insertFirst(index.byValue, entry.value, i);
        }
    }
    return index;
}

// The index has to come from registryIndex, since its positions are applied to namedColors. The
// pointer is valid until that vector changes.
const NamedColor *entryAt(const QHash<QString, qsizetype> &index, const QString &key)
{
    const auto found = index.constFind(key);
    return found == index.cend() ? nullptr : &namedColors[size_t(*found)];
}

// Compares the whole number: 0xFF0000 does not find a rainbow entry, whose value is 0xFFFF0000.
const NamedColor *entryWithValue(qint64 value)
{
    const auto &index = registryIndex().byValue;
    const auto found = index.constFind(value);
    return found == index.cend() ? nullptr : &namedColors[size_t(*found)];
}

// "0x"/"0X" followed by hexadecimal digits that fit a signed 64-bit number.
std::optional<qint64> parseHexNumber(const QString &text)
{
    // At least one digit has to follow the prefix, so a bare "0x" is refused.
    if (text.size() < 3 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) {
        return std::nullopt;
    }
    const QString digits = text.mid(2);
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // toLongLong would also take a sign, surrounding blanks or a second "0x"; this check keeps
    // them out.
    if (!std::all_of(digits.cbegin(), digits.cend(), isHexDigit)) {
        return std::nullopt;
    }
    bool ok = false;
    // Sixteen digits starting with 8 or more exceed the signed range, clear ok and give no number.
    const qint64 number = digits.toLongLong(&ok, 16);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

QString shortestReal(double value)
{
    // Whole numbers come out without a point, so 1 becomes "1.0"; 0.5 and exponent forms stay as
    // they are.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

void logListAdded(const QString &label, const ColorRegistryBuilder &builder)
{
    logAtLevel(QStringLiteral("COLOR: 🎨 Added colors from list \"%1\" (List now contains %2 "
                              "named colors).")
                   .arg(label)
                   .arg(builder.names.size()),
        3);
}

void appendEntry(const QString &name, qint64 value, ColorRegistryBuilder &builder)
{
    // Has to precede emplace_back: the size before the append is the position of the new entry.
    insertFirst(builder.firstByUpperName, name.toUpper(), qsizetype(builder.registry.size()));
    builder.registry.emplace_back(name, value);
    builder.names.insert(name);
}

} // namespace

// The channels come from the low 24 bits, while value keeps the number as given: 0xFF1E90FF yields
// r 30, g 144 and b 255 and still compares as 0xFF1E90FF.
NamedColor::NamedColor(QString n, qint64 v)
    : name(std::move(n))
    , value(v)
    , r(static_cast<int>((v >> 16) & 0xFF))
    , g(static_cast<int>((v >> 8) & 0xFF))
    , b(static_cast<int>(v & 0xFF))
{
}

void addSystemColor(const QString &name, const QColor &color, ColorRegistryBuilder &builder)
{
    // A repeated system name is dropped even when its colour differs; unlike in mergeNamedColor,
    // no labelled entry is added.
    if (builder.names.contains(name)) {
        return;
    }
    appendEntry(name, colorToHexText(color, false).toLongLong(nullptr, 16), builder);
}

void mergeNamedColor(
    const QString &name, qint64 value, const QString &label, ColorRegistryBuilder &builder)
{
    // This test respects case, so "red" is added beside "Red", though lookups of either then give
    // the earlier one.
    if (!builder.names.contains(name)) {
        appendEntry(name, value, builder);
        return;
    }
    // The entry a lookup of this name gives, which need not be the one that matched exactly.
    const qsizetype first = builder.firstByUpperName.value(name.toUpper(), -1);
    // With "Red" 0xFF0000 followed by "RED" 0xEE0000 in the registry, merging "RED" 0xEE0000 from
    // list X finds "Red" first, sees a different value and adds "RED (X)", by which that colour
    // can be reached.
    if (first >= 0 && builder.registry[size_t(first)].value == value) {
        return;
    }
    const QString renamed = name + QStringLiteral(" (") + label + u')';
    // A labelled name that is taken too is dropped whatever its value, which keeps names unique.
    if (!builder.names.contains(renamed)) {
        appendEntry(renamed, value, builder);
    }
}

void addColorList(const std::vector<std::pair<QString, qint64>> &list,
    ColorRegistryBuilder &builder, const QString &label)
{
    logAtLevel(QStringLiteral("COLOR: 🎨 Adding colors from list \"%1\".").arg(label), 3);
    for (const auto &[name, value] : list) {
        mergeNamedColor(name, value, label, builder);
    }
    logListAdded(label, builder);
}

// The order of the three sources is part of the result: the earlier entry keeps the plain name and
// wins lookups by name and by value.
std::vector<NamedColor> buildColorRegistry()
{
    ColorRegistryBuilder builder;
    const std::vector<NamedColor> rainbow = buildRainbowColors();

    const QString system = QStringLiteral("System");
    logAtLevel(QStringLiteral("COLOR: 🎨 Adding colors from list \"%1\".").arg(system), 3);
    for (const auto &[name, color] : systemColorList()) {
        addSystemColor(name, color, builder);
    }
    logListAdded(system, builder);

    for (const ColorList &list : builtInColorLists()) {
        addColorList(list.rows, builder, list.label);
    }

    // Pure red stands at both ends of the hue circle; its name counts once.
    std::vector<std::pair<QString, qint64>> rgb;
    QSet<QString> seen;
    for (const NamedColor &entry : rainbow) {
        if (!seen.contains(entry.name)) {
            seen.insert(entry.name);
            rgb.emplace_back(entry.name, entry.value);
        }
    }
    // These values carry the 0xFF byte, so they do not compete in value lookups with the 0xRRGGBB
    // entries of the system list.
    addColorList(rgb, builder, QStringLiteral("RGB"));

    logAtLevel(QStringLiteral("COLOR: 🎨 Color list created (%1 named colors defined).")
                   .arg(builder.registry.size()),
        3);
    // The member needs an explicit move; returning it plainly would copy the whole list.
    return std::move(builder.registry);
}

void ensureColorRegistry()
{
    if (namedColors.empty()) {
        namedColors = buildColorRegistry();
    }
}

namespace {

// Has to stand below namedColors: objects of one source file are initialised in the order they are
// defined, and the vector must exist before it is handed over here.
const StartValues startValues { namedColors };

} // namespace

void resetColorRegistryForTesting()
{
    startValues.restore();
    // Asks for the spare buffer to be given back as well; the changed size makes the next lookup
    // rebuild its indexes.
    namedColors.shrink_to_fit();
}

// Tries the text as a name first and as a hexadecimal number second, so a name made up of hex
// digits wins over its numeric reading.
std::optional<NamedColor> lookupColor(const std::optional<QString> &value)
{
    if (!value) {
        return std::nullopt;
    }
    QString text = *value;
    // The prefix is matched with its exact case and removed once, before names are folded.
    if (text.startsWith(QStringLiteral("Colors."))) {
        text = text.mid(7);
    }
    if (const NamedColor *entry = entryAt(registryIndex().byUpperName, text.toUpper())) {
        return *entry;
    }

    // Blanks are trimmed for the number only; a name with blanks around it is not found. "#1e90ff"
    // becomes "1E90FF", then "0x1E90FF", which is 2003199.
    QString numberText = text.trimmed().toUpper().remove(u'#');
    if (!numberText.startsWith(QStringLiteral("0X"))) {
        numberText.prepend(QStringLiteral("0x"));
    }
    const std::optional<qint64> number = parseHexNumber(numberText);
    if (!number) {
        return std::nullopt;
    }
    // A well-formed number is not enough: without an entry of exactly this value the result is
    // empty, so an unnamed colour cannot be given by its digits.
    if (const NamedColor *entry = entryWithValue(*number)) {
        logAtLevel(
            QStringLiteral("COLOR: 🎨 lookup by value \"%1\": %2").arg(*number).arg(entry->name), 4);
        return *entry;
    }
    logAtLevel(QStringLiteral("❌ COLOR: 🎨 value lookup failed for \"%1\": no named colour "
                              "holds the value %2")
                   .arg(text, colorValueHex(*number)),
        5);
    return std::nullopt;
}

std::optional<NamedColor> lookupColor(const NamedColor &value) { return value; }

// Unlike lookupColor, this neither strips "Colors." nor reads numbers. A blank name gives nothing,
// and blanks around a name are not removed before the search.
std::optional<QString> colorNameToHex(const QString &name)
{
    if (name.trimmed().isEmpty()) {
        return std::nullopt;
    }
    if (const NamedColor *entry = entryAt(registryIndex().byLowerName, name.toLower())) {
        return namedColorHex(*entry);
    }
    return std::nullopt;
}

std::optional<QString> colorValueToName(std::optional<qint64> value)
{
    if (!value) {
        return std::nullopt;
    }
    if (const NamedColor *entry = entryWithValue(*value)) {
        return entry->name;
    }
    return std::nullopt;
}

QString namedColorHex(const NamedColor &color) { return colorValueHex(color.value); }

// The mask drops the alpha byte and the width pads with zeros: 0xFF1E90FF gives "#1E90FF" and 10
// gives "#00000A".
QString colorValueHex(qint64 value)
{
    return QStringLiteral("#%1").arg(value & 0xFFFFFF, 6, 16, QChar(u'0')).toUpper();
}

// The digits are lower case, unlike those of colorValueHex, and the names of the rainbow entries
// are made of them.
QString colorToHexText(const QColor &color, bool withHash)
{
    // The 8-bit channels directly; QColor keeps 16-bit channels, and a round trip through
    // reals and truncation could land one below.
    QString hex = QStringLiteral("%1%2%3")
                      .arg(color.red(), 2, 16, QChar(u'0'))
                      .arg(color.green(), 2, 16, QChar(u'0'))
                      .arg(color.blue(), 2, 16, QChar(u'0'));
    return withHash ? u'#' + hex : hex;
}

QColor namedColorToColor(const NamedColor &color)
{
    return QColor::fromRgb(color.r & 0xFF, color.g & 0xFF, color.b & 0xFF);
}

// Gives hue in degrees and saturation and value in 0..1. The result is kept in the entry, so later
// changes to r, g or b are not seen, and two threads must not make the first call on one entry
// together.
const std::array<double, 3> &namedColorHsv(const NamedColor &color)
{
    if (!color.hsv) {
        const double red = color.r / 255.0;
        const double green = color.g / 255.0;
        const double blue = color.b / 255.0;
        const double max = std::max({ red, green, blue });
        const double min = std::min({ red, green, blue });
        const double delta = max - min;
        double hue = 0;
        double saturation = 0;
        // Greys have no hue; they keep hue 0 and saturation 0, and the divisions by delta are
        // skipped.
        if (delta != 0) {
            saturation = max == 0 ? 0 : delta / max;
            if (red == max) {
                // fmod keeps the sign, so hues between magenta and red come out negative and are
                // lifted by 6: r 255, g 0, b 128 gives about -0.502, then 5.498, then 329.9
                // degrees.
                const double sector = std::fmod((green - blue) / delta, 6.0);
                hue = 60 * (sector < 0 ? sector + 6 : sector);
            } else if (green == max) {
                hue = 60 * ((blue - red) / delta + 2);
            } else {
                hue = 60 * ((red - green) / delta + 4);
            }
        }
        color.hsv = std::array<double, 3> { hue, saturation, max };
    }
    return *color.hsv;
}

QString namedColorToString(const NamedColor &color)
{
    const auto &[hue, saturation, value] = namedColorHsv(color);
    // Pure red named "Red" prints as {Red, #FF0000, H:0.0, S:1.0, V:1.0, R:255, G:0, B:0}.
    return QStringLiteral("{%1, %2, H:%3, S:%4, V:%5, R:%6, G:%7, B:%8}")
        .arg(color.name, namedColorHex(color), QString::number(hue, 'f', 1),
            shortestReal(saturation), shortestReal(value))
        .arg(color.r)
        .arg(color.g)
        .arg(color.b);
}

std::vector<QColor> rainbowHues()
{
    std::vector<QColor> colors;
    colors.reserve(rainbowSize);
    for (int j = 0; j < rainbowSize; ++j) {
        // Dividing by one less than the count puts the last sample at exactly 360 degrees, where
        // the final branch gives red again.
        const double hue = j * 360.0 / (rainbowSize - 1);
        // The channel that rises or falls within a sector. For j = 1 the hue is about 0.235 and x
        // about 0.0039, which rounds to the colour 255, 1, 0.
        const double x = 1 - std::fabs(std::fmod(hue / 60, 2) - 1);
        double red = 1, green = 0, blue = 0;
        if (hue < 60) {
            red = 1, green = x, blue = 0;
        } else if (hue < 120) {
            red = x, green = 1, blue = 0;
        } else if (hue < 180) {
            red = 0, green = 1, blue = x;
        } else if (hue < 240) {
            red = 0, green = x, blue = 1;
        } else if (hue < 300) {
            red = x, green = 0, blue = 1;
        } else {
            red = 1, green = 0, blue = x;
        }
        colors.push_back(QColor::fromRgb(int(std::lround(red * 255)), int(std::lround(green * 255)),
            int(std::lround(blue * 255))));
    }
    return colors;
}

std::vector<NamedColor> buildRainbowColors()
{
    std::vector<NamedColor> entries;
    entries.reserve(rainbowSize);
    for (const QColor &color : rainbowHues()) {
        // The long long constant makes the sum 64 bits wide; red gives 4294901760, which a 32-bit
        // int could not hold.
        const qint64 value
            = 0xFF000000LL + color.red() * 65536 + color.green() * 256 + color.blue();
        entries.emplace_back(QStringLiteral("RGB: ") + colorToHexText(color), value);
    }
    return entries;
}

// Independent of the registry, so a registry reset leaves this list alone. Its entries are shared:
// an HSV or Lab call on one stores the result in the common copy.
const std::vector<NamedColor> &rainbowColors()
{
    static const std::vector<NamedColor> colors = buildRainbowColors();
    return colors;
}

const std::vector<NamedColor> &rainbowReferenceColors() { return rainbowColors(); }
