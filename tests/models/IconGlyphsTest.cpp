#include <gtest/gtest.h>

#include <QRawFont>

#include "models/IconGlyphs.h"

// Every glyph the jukebox names must be in the Material Icons font it ships: a code point
// from another numbering draws a wrong symbol or an empty box.
TEST(Glyphs, EveryNamedGlyphIsInTheBundledIconFont)
{
    const QRawFont font(QStringLiteral(JUKEBOX_ICON_FONT), 24);
    ASSERT_TRUE(font.isValid()) << JUKEBOX_ICON_FONT;
    for (const char16_t glyph : Glyphs::all) {
        EXPECT_TRUE(font.supportsCharacter(QChar(glyph))) << std::hex << int(glyph);
    }
}
