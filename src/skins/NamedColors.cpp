// Interface stand-in until the registry lands: resolves plain "#RRGGBB" and "0xRRGGBB".
#include "skins/NamedColors.h"

std::vector<NamedColor> namedColors;

// Each channel is one byte of the value: 0xFF8040 gives r 255, g 128 and b 64. The masks drop
// higher bits, so the leading FF of a 0xFFRRGGBB value does not reach r.
NamedColor::NamedColor(QString n, qint64 v)
    : name(std::move(n)), value(v), r(static_cast<int>((v >> 16) & 0xFF)),
      g(static_cast<int>((v >> 8) & 0xFF)), b(static_cast<int>(v & 0xFF))
{
}

std::vector<NamedColor> buildColorRegistry()
{
    return {};
}

void ensureColorRegistry() {}

std::optional<NamedColor> lookupColor(const std::optional<QString> &value)
{
    if (!value) {
        return std::nullopt;
    }
    QString text = value->trimmed();
    if (text.startsWith(u'#')) {
        text = text.mid(1);
    } else if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        text = text.mid(2);
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 16);
    // The name keeps the text as it was passed in, with its prefix and spaces; only the number
    // comes from the stripped text.
    return ok ? std::optional<NamedColor>(NamedColor(*value, number)) : std::nullopt;
}

std::optional<NamedColor> lookupColor(const NamedColor &value)
{
    return value;
}

std::optional<QString> colorNameToHex(const QString &)
{
    return std::nullopt;
}

std::optional<QString> colorValueToName(std::optional<qint64>)
{
    return std::nullopt;
}

QString namedColorHex(const NamedColor &color)
{
    return colorValueHex(color.value);
}

QString colorValueHex(qint64 value)
{
    // The mask keeps the low 24 bits and the padding gives six digits, so 0xFF becomes #0000FF.
    return QStringLiteral("#%1").arg(value & 0xFFFFFF, 6, 16, QChar(u'0')).toUpper();
}

// Alpha is masked away. The digits stay lower case here, whereas colorValueHex gives upper case.
QString colorToHexText(const QColor &color, bool withHash)
{
    const QString hex = QStringLiteral("%1").arg(color.rgb() & 0xFFFFFF, 6, 16, QChar(u'0'));
    return withHash ? u'#' + hex : hex;
}

QColor namedColorToColor(const NamedColor &color)
{
    return QColor(color.r, color.g, color.b);
}

// The reference points into color itself, so it must not be used after that object is gone.
const std::array<double, 3> &namedColorHsv(const NamedColor &color)
{
    if (!color.hsv) {
        color.hsv = std::array<double, 3> { 0, 0, 0 };
    }
    return *color.hsv;
}

QString namedColorToString(const NamedColor &color)
{
    return u'{' + color.name + QStringLiteral(", ") + namedColorHex(color) + u'}';
}
