/*
 * Picks a glyph and the font to draw it with, falling back from the wanted code point to the older
 * one and then to plain text.
 */
#include "savers/MaterialIcon.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include "screen/BuildImage.h"

MaterialIcon materialIcon(
    char16_t wanted, char16_t older, const QString &standIn, int pixelSize, const QFont &textFont)
{
    const QString family = materialIconsFamily();
    // Checked first because Qt silently substitutes another font for a missing family.
    if (QFontDatabase::families().contains(family)) {
        QFont font(family);
        font.setPixelSize(pixelSize);
        const QFontMetrics metrics(font);
        for (const char16_t codePoint : { wanted, older }) {
            // An older of 0 means none.
            if (codePoint != 0 && metrics.inFont(QChar(codePoint))) {
                return { font, QString(QChar(codePoint)) };
            }
        }
    }
    QFont font = textFont;
    font.setPixelSize(pixelSize);
    return { font, standIn };
}
