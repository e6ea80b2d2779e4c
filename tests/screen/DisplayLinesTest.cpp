// The display line interface: which writes land, where, and what they show.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "core/Log.h"
#include "models/DisplayLines.h"

namespace {

class DisplayLinesTest : public DisplayFixture
{
protected:
    // The records of a laid-out skin: five lines on display 1, three on 2, two on 3 and 4.
    void layOut()
    {
        clearDisplayLineCounts();
        for (int lines : { 5, 3, 2, 2, 1 }) {
            appendDisplayLineCount(lines);
        }
        copyDisplayLineCounts();
        displayLines(1).set({ " ", "", "", "", "" });
        displayLines(2).set({ "Initialising..." });
        displayLines(3).set({ "--" });
        displayLines(4).set({ "00" });
    }
};

TEST_F(DisplayLinesTest, WritesLandOnlyWithinTheDisplaysLines)
{
    openLog(5);
    updateDisplayLine(2, 1, QStringLiteral("before any layout"));
    EXPECT_EQ(displayLines(2).value(), QStringList { "Initialising..." });
    EXPECT_FALSE(logText().contains("Invalid attempt")); // no record: nothing to report

    layOut();
    struct Case
    {
        int display;
        int line;
        const char *text;
        QStringList after; // the display's lines afterwards (display 1 to 4)
    };
    const Case cases[] = {
        { 1, 1, "Title", { "Title", "", "", "", "" } },
        { 1, 0, "line zero", { "Title", "", "", "", "" } },
        { 1, 6, "past the end", { "Title", "", "", "", "" } },
        { 2, 4, "past the end", { "Initialising..." } },
        // A line beyond the list but within the count: the list grows with empty lines.
        { 2, 3, "Third", { "Initialising...", "", "Third" } },
        // Displays 3 and 4 keep one entry: any valid line writes it.
        { 3, 2, "A1", { "A1" } },
        { 3, 3, "beyond the skin's two lines", { "A1" } },
        { 4, 1, "07", { "07" } },
        { 5, 1, "display five shows no text", {} },
        { 0, 1, "display zero", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        updateDisplayLine(c.display, c.line, QString::fromUtf8(c.text));
        if (c.display >= 1 && c.display <= 4) {
            EXPECT_EQ(displayLines(c.display).value(), c.after);
        }
    }
    const QString log = logText();
    EXPECT_TRUE(log.contains("WARNING: ⚠️\tInvalid attempt to update "
                             "display:\tDisplay#:\t\"1\"\tLine#:\t6\tValue:\"past the end\""));
    EXPECT_TRUE(log.contains("Display#:\t\"1\"\tLine#:\t0"));
    EXPECT_EQ(log.count("Invalid attempt"), 4); // the display 0 and 5 writes are not reported

    // At level 4 an out-of-range write is dropped without a word.
    debugLevel = 4;
    updateDisplayLine(1, 9, std::nullopt);
    EXPECT_EQ(logText().count("Invalid attempt"), 4);
}

TEST_F(DisplayLinesTest, NullTextsCountAsAbsent)
{
    layOut();
    emptySelectorText = QStringLiteral("---"); // a skin with three-symbol codes
    for (const char *absent : { "null", "NULL", "\"null\"", "\"Null\"" }) {
        SCOPED_TRACE(absent);
        updateDisplayLine(1, 2, QStringLiteral("something"));
        updateDisplayLine(1, 2, QString::fromUtf8(absent));
        EXPECT_EQ(displayLines(1).value().at(1), QString());
        updateDisplayLine(3, 1, QStringLiteral("B2"));
        updateDisplayLine(3, 1, QString::fromUtf8(absent));
        EXPECT_EQ(displayLines(3).value(), QStringList { "---" });
        updateDisplayLine(4, 1, QStringLiteral("09"));
        updateDisplayLine(4, 1, QString::fromUtf8(absent));
        EXPECT_EQ(displayLines(4).value(), QStringList { "00" });
    }
    updateDisplayLine(4, 1, std::nullopt);
    EXPECT_EQ(displayLines(4).value(), QStringList { "00" });
    updateDisplayLine(1, 3, QStringLiteral("nullable"));
    EXPECT_EQ(displayLines(1).value().at(2), QStringLiteral("nullable"));
    // A present text is never stored as absent, which the LCD rows would show as "--".
    updateDisplayLine(3, 1, QString());
    EXPECT_FALSE(displayLines(3).value().first().isNull());
}

TEST_F(DisplayLinesTest, TheCreditAndSelectorLinesNeedAnEntryToWrite)
{
    openLog(5);
    layOut();
    displayLines(4).set({}); // emptied by the credit display's pre-set
    updateDisplayLine(4, 1, QStringLiteral("03"));
    EXPECT_TRUE(displayLines(4).value().isEmpty());
    displayLines(4).set({ "00" });
    updateDisplayLine(4, 1, QStringLiteral("03"));
    EXPECT_TRUE(logText().contains("Credit Display: 🌑 Update Line 0: (was \"00\", now \"03\")"));
}

TEST_F(DisplayLinesTest, ASkinChangeDropsWritesUntilTheDisplaysAreLaidOutAgain)
{
    layOut();
    clearDisplayLineCounts();
    updateDisplayLine(1, 1, QStringLiteral("during the change"));
    EXPECT_EQ(displayLines(1).value().first(), QStringLiteral(" "));
    EXPECT_EQ(nowPlayingLineCount, 5); // copied again only after the layout
    copyDisplayLineCounts();
    EXPECT_EQ(nowPlayingLineCount, 0);
}

} // namespace
