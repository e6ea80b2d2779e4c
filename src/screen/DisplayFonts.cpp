/*
 * Builds the font for a text display, with the registry resolving the family name.
 */
#include "screen/DisplayFonts.h"

#include "skins/FontRegistry.h"
#include "skins/ProgramFonts.h"

QFont displayFont(const QString &name, int pixelSize)
{
    QFont font = programFont(drawableFontFamily(name));
    font.setWeight(QFont::Normal);
    // Qt rejects pixel sizes below 1.
    font.setPixelSize(qMax(1, pixelSize));
    font.setKerning(true);
    return font;
}
