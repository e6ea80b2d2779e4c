#include <gtest/gtest.h>

#include <QRawFont>

#include "BuildPaths.h"
#include "models/IconGlyphs.h"

// Every glyph the jukebox names must be in the Material Icons font it ships: a code point
// from another numbering draws a wrong symbol or an empty box.
TEST(Glyphs, EveryNamedGlyphIsInTheBundledIconFont)
{
    const QRawFont font(iconFontPath(), 24);
    ASSERT_TRUE(font.isValid()) << iconFontPath().toStdString();
    for (const char16_t glyph : Glyphs::all) {
        EXPECT_TRUE(font.supportsCharacter(QChar(glyph))) << std::hex << int(glyph);
    }
}
