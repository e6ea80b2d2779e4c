#include "screen/DisplayFonts.h"

#include "skins/FontRegistry.h"

QFont displayFont(const QString &name, int pixelSize)
{
    QFont font;
    if (const std::optional<QString> family = resolveFontFamily(name)) {
        font.setFamilies({ *family });
    }
    font.setWeight(QFont::Normal);
    font.setPixelSize(qMax(1, pixelSize));
    font.setKerning(true);
    return font;
}
