// The readers of the skin file's sections, each as a table of cases.

#include <gtest/gtest.h>

#include "SkinFixture.h"
#include "core/Log.h"
#include "models/DisplayLines.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGeneralSections.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinLayoutSections.h"

namespace {

// Adds nothing to SkinFixture and only gives the suite its name. The readers tested here write
// much of their result to globals of the skin and settings code, so a test that reads twice sees
// what the first read left behind.
class SkinSectionReaders : public SkinFixture
{
};

// One [Selection] body with the symbols expected for the first and the second character of a code,
// and the number of characters in a code.
struct SelectionCase
{
    const char *section;
    const char *first;
    const char *second;
    int length;
};

// The method word is matched without regard to case, and HighLetter = v counts as V, which gives
// the 22 letters from A to V. Digits start at 1, or at 0 with UseZero = true. A method of one kind
// gives the same symbols in both places and ignores the other limit: numeric with HighLetter = A
// is digits twice. Only the two single methods have a code length of 1.
TEST_F(SkinSectionReaders, SelectionMethodsGiveTheirSymbolsAndCodeLength)
{
    const SelectionCase cases[] = {
        { "SelectionMethod = AlphaNumeric\nHighLetter = v\nHighNumber = 8",
            "ABCDEFGHIJKLMNOPQRSTUV", "12345678", 2 },
        { "SelectionMethod = alphanumeric\nHighLetter = C\nHighNumber = 8\nUseZero = true", "ABC",
            "012345678", 2 },
        { "SelectionMethod = numeric\nHighLetter = A\nHighNumber = 9\nUseZero = true", "0123456789",
            "0123456789", 2 },
        { "SelectionMethod = singlenumber\nHighLetter = A\nHighNumber = 5", "12345", "12345", 1 },
        { "SelectionMethod = singleletter\nHighLetter = J\nHighNumber = 1", "ABCDEFGHIJ",
            "ABCDEFGHIJ", 1 },
        { "SelectionMethod = alpha\nHighLetter = D\nHighNumber = 1", "ABCD", "ABCD", 2 },
        // A high number before the start digit, a high letter that is no letter.
        { "SelectionMethod = alphanumeric\nHighLetter = 7\nHighNumber = 0", "", "", 2 },
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.section);
        // The expectations below read globals, so a refused section has to end the test here;
        // otherwise they would compare the values of the row before.
        ASSERT_TRUE(readSelectionSection(document(QStringLiteral("[Selection]\n") + c.section)));
        EXPECT_EQ(selectorFirstKeys, QString(c.first));
        EXPECT_EQ(selectorSecondKeys, QString(c.second));
        // The valid keys are the two sets joined as they are, repeats included: alpha up to D
        // gives ABCDABCD.
        EXPECT_EQ(validSelectorKeys, QString(c.first) + c.second);
        EXPECT_EQ(selectorCodeLength, c.length);
    }
}

// An unknown word is no reason to refuse the section. The word itself is stored and the symbols
// stay, but the code length is set anew: singleletter leaves 1 behind and dials ends with 2, so
// only the symbols carry over.
TEST_F(SkinSectionReaders, AnUnknownMethodKeepsTheSymbolsOfTheSkinBefore)
{
    ASSERT_TRUE(readSelectionSection(
        document("[Selection]\nSelectionMethod = singleletter\nHighLetter = B\nHighNumber = 1")));
    // Z and 9 differ from the limits of the first read, so symbols built from this section could
    // not be mistaken for the AB that has to stay.
    ASSERT_TRUE(readSelectionSection(
        document("[Selection]\nSelectionMethod = dials\nHighLetter = Z\nHighNumber = 9")));
    EXPECT_EQ(selectionMethod, QString("dials"));
    EXPECT_EQ(selectorFirstKeys, QString("AB"));
    EXPECT_EQ(selectorCodeLength, 2);
}

// The method, the high letter and the high number are all required. They have to be checked before
// the first global is written, or a refused section would leave a mix of two skins.
TEST_F(SkinSectionReaders, SelectionWithoutOneOfItsKeysIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(readSelectionSection(
        document("[Selection]\nSelectionMethod = alpha\nHighLetter = B\nHighNumber = 1")));
    // The bodies lack, in turn, the method, the high letter, the high number and all three. Their
    // values differ from alpha and B, so a partial write would show in the method or in the
    // symbols.
    for (const char *section :
        { "HighLetter = C\nHighNumber = 8", "SelectionMethod = numeric\nHighNumber = 8",
            "SelectionMethod = numeric\nHighLetter = C", "" }) {
        SCOPED_TRACE(section);
        EXPECT_FALSE(readSelectionSection(document(QStringLiteral("[Selection]\n") + section)));
        EXPECT_EQ(selectionMethod, QString("alpha"));
        EXPECT_EQ(selectorFirstKeys, QString("AB"));
    }
}

// SongDelay is divided by 100 and cut toward zero: 250 gives 2, 900 gives 9 and -150 gives -1.
// Without the key the delay is 2. An InterSongDelay of 1500 takes its place undivided, while 0
// counts as not set and leaves the 9 of SongDelay = 900. For the popular time 0 is a valid value,
// but -4 is not taken.
TEST_F(SkinSectionReaders, TimersReplaceTheSongDelayAndThePopularTime)
{
    struct Case
    {
        const char *section;
        int songDelay;
        std::optional<int> interSong;
        int popular;
    };
    const Case cases[] = {
        { "", 2, std::nullopt, 10 },
        { "SongDelay = 250", 2, std::nullopt, 10 },
        { "SongDelay = -150", -1, std::nullopt, 10 },
        { "SongDelay = 900\nInterSongDelay = 1500", 1500, 1500, 10 },
        { "SongDelay = 900\nInterSongDelay = 0", 9, std::nullopt, 10 },
        { "MostPopularDisplayTime = 0", 2, std::nullopt, 0 },
        { "MostPopularDisplayTime = -4", 2, std::nullopt, 10 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        // Set anew for each row, since the row with 0 changes it and the row with -4 after it
        // expects 10.
        mostPopularDisplayTime = 10;
        readTimersSection(document(QStringLiteral("[Timers]\n") + c.section));
        EXPECT_EQ(songDelay, c.songDelay);
        // The row with InterSongDelay = 0 follows the one with 1500, so this also shows that a
        // read clears the optional left by the read before.
        EXPECT_EQ(interSongDelay, c.interSong);
        EXPECT_EQ(mostPopularDisplayTime, c.popular);
    }
}

// Each key of the section yields an entry, even with an empty value or a file that is not there;
// only the path stays empty then. A caller therefore has to test path before it plays a sound.
TEST_F(SkinSectionReaders, SoundsKeepFileOrderLowerCaseActionsAndUnfoundFiles)
{
    // Four letters are no complete sound file, yet the path is expected below: the reader looks
    // for the file and does not judge its content.
    writeText("skins/start.wav", "RIFF");
    // File names in the section are relative to this folder, so it has to be set before the
    // section is read.
    skinsFolder = path("skins");
    const QList<SkinSound> sounds = readSoundsSection(
        document("[Sounds]\nMSG_START_SKIN = start.wav\nBTN_COIN1 = missing.wav\nBTN_SKIP =\n"));
    // Ends the test on a wrong count, because the lines below index the list up to 2.
    ASSERT_EQ(sounds.size(), 3);
    EXPECT_EQ(sounds[0].action, QString("msg_start_skin"));
    EXPECT_EQ(sounds[0].path, std::optional<QString>(path("skins/start.wav")));
    EXPECT_EQ(sounds[1].action, QString("btn_coin1"));
    EXPECT_EQ(sounds[1].file, QString("missing.wav"));
    // The missing file keeps its name in file, so the name is still known although there is no
    // path.
    EXPECT_FALSE(sounds[1].path.has_value());
    EXPECT_FALSE(sounds[2].path.has_value());
    EXPECT_TRUE(readSoundsSection(document("[skin]\n")).isEmpty());
}

// The font name loses everything from its first dot when it ends in .ttf, so My.Font.ttf becomes
// My, while Some.TTF stays whole because the ending is matched by case. A title size of 8 is taken
// but 7.5 falls back to 99, and an artist size of 6 takes the title's size. A colour missing in
// [Fonts] comes from FontColor of [TitleStrips], and without that it is Black.
TEST_F(SkinSectionReaders, FontsFollowTheirDefaultsAndFallbacks)
{
    struct Case
    {
        const char *text;
        const char *titleFont;
        double titleSize;
        double artistSize;
        const char *titleColor;
        const char *artistColor;
    };
    const Case cases[] = {
        { "[Fonts]\n", "Arial", 99, 99, "Black", "Black" },
        { "[Fonts]\nTitleFont = Digital Dream.ttf\nTitleFontSize = 8\nArtistFontSize = 6",
            "Digital Dream", 8, 8, "Black", "Black" },
        { "[Fonts]\nTitleFont = My.Font.ttf\nTitleFontSize = 7.5", "My", 99, 99, "Black", "Black" },
        { "[Fonts]\nTitleFont = Some.TTF\nTitleFontSize = 20\nArtistFontSize = 6", "Some.TTF", 20,
            20, "Black", "Black" },
        { "[Fonts]\nTitleFontColor = Gold\n[TitleStrips]\nFontColor = Ivory", "Arial", 99, 99,
            "Gold", "Ivory" },
        { "[Fonts]\nArtistFontColor = Gold\n[TitleStrips]\nFontColor = Ivory", "Arial", 99, 99,
            "Ivory", "Gold" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const FontSettings fonts = readFontsSection(document(c.text));
        EXPECT_EQ(fonts.titleFont, QString(c.titleFont));
        EXPECT_DOUBLE_EQ(fonts.titleFontSize, c.titleSize);
        EXPECT_DOUBLE_EQ(fonts.artistFontSize, c.artistSize);
        // Both colours are optionals that are dereferenced below, so an empty one has to stop the
        // test first.
        ASSERT_TRUE(fonts.titleFontColor && fonts.artistFontColor);
        EXPECT_EQ(*fonts.titleFontColor, *lookupColor(QString(c.titleColor)));
        EXPECT_EQ(*fonts.artistFontColor, *lookupColor(QString(c.artistColor)));
        // The reader returns the settings and also writes the colours to globals; both have to
        // agree, as other code may use either.
        EXPECT_EQ(currentTitleFontColor, fonts.titleFontColor);
        EXPECT_EQ(currentArtistFontColor, fonts.artistFontColor);
    }
}

// The word in [Fonts] is compared by case: True turns quotes on and true does not. AddQuotes = 1
// in [TitleStrips] turns them on as well.
TEST_F(SkinSectionReaders, OnlyCapitalTrueQuotesTitles)
{
    const QString quoted = "[Fonts]\nTitleFontAddQuotes = True\nTitleFontQuoteSymbol = *\n";
    EXPECT_EQ(readFontsSection(document(quoted)).titleQuoteSymbol, std::optional<QString>("*"));
    // The [TitleStrips] reader gets the same document, which has no such section, and takes the
    // switch from [Fonts].
    EXPECT_TRUE(readTitleStripsSection(document(quoted)).addQuotes);
    // The symbol differs from the first document's, so a kept * can be told from a newly read #.
    const QString lower = "[Fonts]\nTitleFontAddQuotes = true\nTitleFontQuoteSymbol = #\n";
    EXPECT_EQ(
        readFontsSection(document(lower)).titleQuoteSymbol, std::optional<QString>("*")); // kept
    EXPECT_FALSE(readTitleStripsSection(document(lower)).addQuotes);
    EXPECT_TRUE(readTitleStripsSection(document("[TitleStrips]\nAddQuotes = 1")).addQuotes);
}

// A style that is absent or unknown gives way to the default word passed as second argument. That
// word is parsed by the same rules: throbSquare matches in spite of its capital, and glitter,
// unknown itself, ends as none.
TEST_F(SkinSectionReaders, BorderStylesParseWithoutRegardToCase)
{
    const std::pair<std::optional<QString>, BorderStyleType> cases[] = {
        { QString("rainbowAnts"), BorderStyleType::rainbowants },
        { QString("THROBSQUARE"), BorderStyleType::throbsquare },
        { QString("solid"), BorderStyleType::solid },
        { QString("sparkle"), BorderStyleType::throbsquare },
        { std::nullopt, BorderStyleType::throbsquare },
    };
    for (const auto &[text, style] : cases) {
        EXPECT_EQ(parseBorderStyle(text, "throbSquare"), style)
            << text.value_or("none").toStdString();
    }
    EXPECT_EQ(parseBorderStyle(std::nullopt, "glitter"), BorderStyleType::none);
    // The text form carries the type name in front of the style, unlike the bare words that the
    // parser is given above.
    EXPECT_EQ(
        borderStyleText(BorderStyleType::marchingants), QString("BorderStyleType.marchingants"));
}

// An absent width or height is -1, but a written 0 becomes 100 and 50, so a missing key and a zero
// are different cases. A duration has to be at least 1: 0 and -5 give 2000. A negative margin
// becomes 0, and fractions such as 12.5 are kept.
TEST_F(SkinSectionReaders, TitleStripsApplyTheirDefaultsAndClamps)
{
    struct Case
    {
        const char *section;
        int duration;
        int width;
        int height;
        double margin;
    };
    const Case cases[] = {
        { "", 2000, -1, -1, 0 },
        { "FocusBorderDuration = 0\nWidth = 0\nHeight = 0", 2000, 100, 50, 0 },
        { "FocusBorderDuration = -5\nWidth = 150\nHeight = 60\nTitleMargin = -3", 2000, 150, 60,
            0 },
        { "FocusBorderDuration = 1\nTitleMargin = 12.5", 1, -1, -1, 12.5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        const TitleStripsSettings strips
            = readTitleStripsSection(document(QStringLiteral("[TitleStrips]\n") + c.section));
        // The globals are written on each read, also when a key is absent. The first row relies on
        // this: it expects defaults whatever earlier reads left.
        EXPECT_EQ(focusBorderDuration, c.duration);
        EXPECT_EQ(titleStripWidth, c.width);
        EXPECT_EQ(titleStripHeight, c.height);
        EXPECT_DOUBLE_EQ(titleMargin, c.margin);
        EXPECT_DOUBLE_EQ(strips.titleMargin, c.margin);
    }
}

TEST_F(SkinSectionReaders, TitleStripColoursHaveDefaultsAndTheVideoColourFallsBackOnJukeboxIni)
{
    // The video colour's fallback is this global, not a fixed colour, so it is set before the
    // read. An unknown colour name in the skin leads to it just as a missing key would.
    videoFileColor = *lookupColor(QString("Violet"));
    const TitleStripsSettings plain
        = readTitleStripsSection(document("[TitleStrips]\nVideoColor = no such colour"));
    EXPECT_EQ(plain.videoColor, lookupColor(QString("Violet")));
    // The section names none of these three colours, so they are the reader's own defaults.
    EXPECT_EQ(fontFocusColor, lookupColor(QString("Fire Engine Red")));
    EXPECT_EQ(focusColor, lookupColor(QString("Medium Blue")));
    EXPECT_EQ(stripShadowColor, lookupColor(QString("Black")));
    EXPECT_EQ(plain.focusColor, QString("Medium Blue"));
    EXPECT_EQ(plain.songsPerStrip, QString("1"));
    const TitleStripsSettings skin = readTitleStripsSection(
        document("[TitleStrips]\nVideoColor = Gold\nSongsPerStrip = Dual"));
    EXPECT_EQ(skin.videoColor, lookupColor(QString("Gold")));
    // The word is stored as the skin wrote it and becomes a number only in songsPerCardFor(): Dual
    // gives 2 although it starts with a capital.
    EXPECT_EQ(songsPerCardFor(songsPerStrip), 2);
    EXPECT_EQ(songsPerCardFor("single"), 1);
}

// The width counts one colspace per column, not one per gap: 4 * 300 + 4 * 10 = 1240, which fits
// the design width of 1600. With strips of 400 it is 1640 and an error is logged, but the grid is
// still read.
TEST_F(SkinSectionReaders, StripGridOrderAndWidthCheck)
{
    // The log has to be open before the reads, as the test looks for its line in logText().
    openLog(5);
    skinDesignSize.reset(QSizeF(1600, 1200));
    // The strip width stands in [TitleStrips] of the same document, so this reader looks beyond
    // its own section.
    const StripGridSettings grid
        = readStripGridSection(document("[TitleStrips]\nWidth = 300\n[StripGrid]\norder = "
                                        "Error\ncols = 4\nrows = 3\ncolspace = 10\n"));
    // The order word Error is replaced by Vertical, while vertical in the second document is kept
    // in its own spelling. Code that compares the order by case therefore sees two different
    // words.
    EXPECT_EQ(grid.order, QString("Vertical"));
    EXPECT_EQ(cardsPerPage, 12);
    EXPECT_DOUBLE_EQ(stripGridWidth, 1240);
    EXPECT_FALSE(logText().contains("exceeds skin width"));
    readStripGridSection(document("[TitleStrips]\nWidth = 400\n[StripGrid]\norder = vertical\ncols "
                                  "= 4\nrows = 3\ncolspace = 10\n"));
    EXPECT_EQ(stripGridOrder, QString("vertical"));
    EXPECT_TRUE(logText().contains("[SKIN]: 📄 🌋 ERROR: 1640.0 exceeds skin width!"));
}

// Absent rows and columns are -1 each, and their plain product would be a page of one strip. The
// page size has to be 0 instead.
TEST_F(SkinSectionReaders, AGridWithoutRowsOrColumnsHoldsNoStrips)
{
    const StripGridSettings missing = readStripGridSection(document("[skin]\n"));
    EXPECT_EQ(missing.rows, -1);
    EXPECT_EQ(missing.cols, -1);
    EXPECT_EQ(missing.order, QString("Vertical"));
    EXPECT_EQ(cardsPerPage, 0);
}

// A colour name that is known is brought to its standard spelling, so dark_slate-blue becomes Dark
// Slate Blue. An unknown one keeps its text and has no hex value. Without a bgcolor the background
// is Transparent, and lines = 0 is raised to 1.
TEST_F(SkinSectionReaders, DisplaysReadTheirValuesAndTheMediaDisplayMayCopyTheQueue)
{
    const QList<DisplayDefinition> displays = readDisplaySections(
        document("[Display1]\nx = 10\ny = 20\nw = 300\nh = 100\nlines = 5\ncolor = Amber\nbgcolor "
                 "= dark_slate-blue\nenabled = true\n"
                 "[Display2]\nx = 5\ny = 6\nw = 7\nh = 8\n[Display3]\nlines = 0\n[Display4]\ncolor "
                 "= no such colour\n"
                 "[Display5]\nw = 0\n"));
    ASSERT_EQ(displays.size(), 5);
    EXPECT_EQ(displays[0].lines, 5);
    EXPECT_TRUE(displays[0].enabled);
    EXPECT_EQ(displays[0].fontColorName, std::optional<QString>("Amber"));
    EXPECT_EQ(displays[0].fontColorHex, colorNameToHex("Amber"));
    EXPECT_EQ(displays[0].backgroundColorName, QString("Dark Slate Blue"));
    EXPECT_EQ(displays[2].lines, 1);
    EXPECT_EQ(displays[2].backgroundColorName, QString("Transparent"));
    EXPECT_EQ(displays[2].backgroundColorHex, colorNameToHex("transparent"));
    EXPECT_FALSE(displays[2].fontColorName.has_value());
    EXPECT_EQ(displays[3].fontColorName, std::optional<QString>("no such colour"));
    EXPECT_FALSE(displays[3].fontColorHex.has_value());
    // [Display5] gives only w = 0, so the 5 and the 8 can only come from [Display2].
    EXPECT_EQ(displays[4].x, 5);
    EXPECT_EQ(displays[4].h, 8);

    // Without a [Display5] section nothing is copied, although [Display2] has an x and a w. The
    // list still has an entry at index 4, with -1 for the values not given.
    const QList<DisplayDefinition> noMedia
        = readDisplaySections(document("[Display2]\nx = 5\nw = 7\n"));
    EXPECT_EQ(noMedia[4].x, -1);
    EXPECT_EQ(noMedia[4].w, -1);
}

// Grids the skin sizes beyond any screen: counted in 64 bits, each side cut to 100 and the
// page to 1000 strips, each cut one log line; the extents never wrap around.
TEST_F(SkinSectionReaders, HugeGridsAreCutToAPageOfStrips)
{
    // The expected rows and columns after the cuts, and a text the new part of the log has to
    // contain; nullptr means that no line about the grid may appear.
    struct Case
    {
        const char *section;
        int rows;
        int cols;
        const char *logged;
    };
    // Each side is cut first, then the rows are lowered to what fits beside the columns: 100 by
    // 100 is 10000, so rows become 1000 / 100 = 10, and 40 by 40 becomes 1000 / 40 = 25. A page of
    // exactly 1000 passes without a log line. 65536 * 65536 is 2^32, which would be 0 in 32 bits
    // and look like an empty page.
    const Case cases[] = {
        { "rows = 100000\ncols = 100000", 10, 100,
            "[SKIN]: 📄 ⚠️ [StripGrid] rows = 100 with cols = 100 is 10000 strips, more than "
            "1000 "
            "on a page: rows = 10 is used." },
        { "rows = 2147483647\ncols = 3", 100, 3,
            "[SKIN]: 📄 ⚠️ [StripGrid] rows = 2147483647 is more than 100: 100 is used." },
        { "rows = 65536\ncols = 65536", 10, 100,
            "[SKIN]: 📄 ⚠️ [StripGrid] cols = 65536 is more than 100: 100 is used." },
        { "rows = 40\ncols = 40", 25, 40,
            "rows = 40 with cols = 40 is 1600 strips, more than 1000 on a page: rows = 25 is "
            "used." },
        { "rows = 10\ncols = 100", 10, 100, nullptr },
    };
    openLog(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section);
        // The log grows over all rows, so its length before the read marks where this row's lines
        // begin. Without it a line from an earlier row could satisfy or fail the check.
        const qsizetype before = logText().size();
        const StripGridSettings grid = readStripGridSection(
            document(QStringLiteral("[TitleStrips]\nWidth = 2147483647\nHeight = "
                                    "2147483647\n[StripGrid]\ncolspace = 2147483647\n"
                                    "rowspace = 2147483647\n")
                + c.section + u'\n'));
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.cols, c.cols);
        EXPECT_EQ(stripGridRows, c.rows);
        EXPECT_EQ(stripGridColumns, c.cols);
        EXPECT_EQ(cardsPerPage, c.rows * c.cols);
        // Strip sizes and spaces are the largest 32-bit int, so even one column plus its space
        // exceeds that type. A wrapped result could come out negative or zero.
        EXPECT_GT(stripGridWidth, 0.0);
        EXPECT_GT(stripGridHeight, 0.0);
        const QString logged = logText().mid(before);
        if (c.logged) {
            EXPECT_TRUE(logged.contains(QString::fromUtf8(c.logged))) << logged.toStdString();
        } else {
            EXPECT_FALSE(logged.contains("[StripGrid]")) << logged.toStdString();
        }
    }
}

// Line counts and font sizes that would size work beyond any screen are cut, with the
// setting and its value in the log.
TEST_F(SkinSectionReaders, LineCountsAndFontSizesAreCut)
{
    openLog(1);
    // The first count is exactly the limit and is neither cut nor logged. The last one does not
    // fit an int and is narrowed to 2147483647 before the check, which is why the log below names
    // that number and not the one in the skin.
    const QList<DisplayDefinition> displays
        = readDisplaySections(document("[Display1]\nlines = 100\n[Display2]\nlines = "
                                       "1000000\n[Display3]\nlines = 9223372036854775807\n"));
    EXPECT_EQ(displays[0].lines, 100);
    EXPECT_EQ(displays[1].lines, maxDisplayLines);
    EXPECT_EQ(displays[2].lines, maxDisplayLines);
    const QString log = logText();
    EXPECT_TRUE(log.contains(
        "[SKIN]: 🪟 ⚠️ [Display2] lines = 1000000 is more than 100: 100 are used."))
        << log.toStdString();
    EXPECT_TRUE(log.contains(
        "[SKIN]: 🪟 ⚠️ [Display3] lines = 2147483647 is more than 100: 100 are used."));
    EXPECT_FALSE(log.contains("[Display1] lines"));

    // The title size is cut from 5000 to 1000, while the artist size equals the limit and stays as
    // written.
    readFontsSection(document("[Fonts]\nTitleFontSize = 5000\nArtistFontSize = 1000\n"));
    EXPECT_EQ(fontSettings.titleFontSize, maxFontPixels);
    EXPECT_EQ(fontSettings.artistFontSize, 1000.0);
    EXPECT_TRUE(
        logText().contains("[SKIN]: FONT: 🔤 ⚠️ [Fonts] TitleFontSize = 5000.0 is more "
                           "than 1000.0 pixels: 1000.0 is used."))
        << logText().toStdString();
    // No artist size is given here, so a title size passed on before the cut would show up as 1e30
    // in the artist's.
    readFontsSection(document("[Fonts]\nTitleFontSize = 1e30\n"));
    EXPECT_EQ(fontSettings.titleFontSize, maxFontPixels);
    EXPECT_EQ(fontSettings.artistFontSize, maxFontPixels); // follows the title's, cut
}

} // namespace
