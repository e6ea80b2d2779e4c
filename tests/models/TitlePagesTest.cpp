// The page model of the title strips: slot codes, filling a page from the title list,
// the artist line, quotes and the colour of each title.
#include <gtest/gtest.h>

#include <QList>

#include "TestSupport.h"
#include "models/TitlePageFill.h"
#include "models/TitlePages.h"

namespace {

struct Title
{
    QString title;
    QString artist;
    qint64 mediaType = 1;
};

class TitlePages : public AppFolderTest
{
protected:
    void TearDown() override { AppFolderTest::TearDown(); }

    // A page of strips x titlesPerStrip slots over the titles.
    void layOut(int strips, int titlesPerStrip)
    {
        songsPerCard = titlesPerStrip;
        titlesPerPage = strips * titlesPerStrip;
        rebuildPageSlots(strips, titlesPerStrip, QStringLiteral("strip.png"),
            QStringLiteral("ABCDEFGHIJ"), QStringLiteral("123456789"));
    }
    PageTitleSource source() const
    {
        PageTitleSource titles;
        titles.count = int(m_titles.size());
        titles.at = [this](int index) {
            const Title &t = m_titles.at(index);
            return PageTitle { t.title, t.artist, 1000 + index, t.mediaType };
        };
        return titles;
    }
    void addTitles(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_titles.append(
                { QStringLiteral("Title %1").arg(i), QStringLiteral("Artist %1").arg(i) });
        }
    }
    static QString slotText(int slot) { return titleSlotTexts.at(size_t(slot))->value(); }
    static QString artistLine(int strip) { return stripArtistTexts.at(size_t(strip))->value(); }

    QList<Title> m_titles;
    StripLook m_look;
};

TEST_F(TitlePages, SlotCodesRunThroughBothAlphabetsAndWrapWithAWarning)
{
    openLog(1);
    const QString first = QStringLiteral("ABCDEFGHIJ");
    const QString second = QStringLiteral("123456789");
    const struct
    {
        int slot;
        const char *code;
        bool warned;
    } cases[] = {
        { 0, "A1", false },
        { 8, "A9", false },
        { 9, "B1", false },
        { 89, "J9", false },
        { 90, "A1", true },
        { -1, "J9", true },
        { 181, "A2", true },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(selectorCodeForSlot(c.slot, first, second), QString(c.code)) << c.slot;
        const QString warning = QStringLiteral(
            "Card:\tWARNING::\tInvalid cardnum: %1 — out of selector range. Wrapping.")
                                    .arg(c.slot);
        EXPECT_EQ(logText().contains(warning), c.warned) << c.slot;
    }
    // No code can be formed from an empty alphabet.
    EXPECT_EQ(selectorCodeForSlot(3, QString(), second), QString());
    EXPECT_EQ(selectorCodeForSlot(3, first, QString()), QString());
}

// A page with more slots than there are codes wraps them with one warning for the page,
// not one a slot.
TEST_F(TitlePages, APageBeyondTheCodesWarnsOnce)
{
    openLog(1);
    layOut(1000, 2);
    ASSERT_EQ(slotCodes.size(), 2000);
    EXPECT_EQ(slotCodes.at(90), QStringLiteral("A1"));
    EXPECT_EQ(slotCodes.at(1999),
        selectorCodeForSlot(1999 % 90, QStringLiteral("ABCDEFGHIJ"), QStringLiteral("123456789")));
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("Invalid cardnum")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Card:\tWARNING::\tInvalid cardnum: 90 to 1999 — out of selector range. Wrapping.")));
}

TEST_F(TitlePages, ALayoutGivesEachSlotItsTextColourAndCode)
{
    layOut(3, 2);
    EXPECT_EQ(stripRecords.size(), 3);
    ASSERT_EQ(titleSlotTexts.size(), 6u);
    EXPECT_EQ(titleSlotColours.size(), 6u);
    EXPECT_EQ(stripArtistTexts.size(), 3u);
    EXPECT_EQ(slotCodes, QStringList({ "A1", "A2", "A3", "A4", "A5", "A6" }));
    EXPECT_EQ(slotText(5), QString(" "));
    EXPECT_EQ(stripRecords.at(2).image, QString("strip.png"));
    EXPECT_EQ(stripRecords.at(2).titles[1], QString(" "));

    const int revision = stripLayoutRevision.value();
    layOut(0, 1);
    EXPECT_TRUE(titleSlotTexts.empty());
    EXPECT_TRUE(slotCodes.isEmpty());
    EXPECT_TRUE(stripRecords.isEmpty());
    EXPECT_EQ(stripLayoutRevision.value(), revision + 1);
}

TEST_F(TitlePages, StripsStandDownTheColumnsOrAlongTheRows)
{
    EXPECT_EQ(stripCell(3, "V", 4, 3), (GridCell { 1, 0 }));
    EXPECT_EQ(stripCell(5, "V", 4, 3), (GridCell { 1, 2 }));
    EXPECT_EQ(stripCell(3, "H", 3, 4), (GridCell { 0, 1 }));
    EXPECT_EQ(stripCell(7, "H", 3, 4), (GridCell { 1, 2 }));
    EXPECT_EQ(slotFor(2, 2), 3); // with one title a strip the side is counted on
    songsPerCard = 2;
    EXPECT_EQ(slotFor(2, 2), 5);
    EXPECT_EQ(stripOfSlot(5), 2);
    EXPECT_EQ(sideOfSlot(5), 2);
    EXPECT_EQ(sideOfSlot(4), 1);
}

TEST_F(TitlePages, TheLastPageShowsTheRemainingTitlesAndBlanksTheRest)
{
    // One title a strip, a 3 x 4 grid, 30 titles, the page from title 24.
    addTitles(30);
    layOut(12, 1);
    firstTitleIndex = 24;
    fillPage(source(), m_look);
    for (int slot = 0; slot < 6; ++slot) {
        EXPECT_EQ(slotText(slot), QStringLiteral("Title %1").arg(24 + slot));
        EXPECT_EQ(artistLine(slot), QStringLiteral("Artist %1").arg(24 + slot));
        EXPECT_EQ(stripRecords.at(slot).trackIndexA, 24 + slot);
    }
    for (int slot = 6; slot < 12; ++slot) {
        EXPECT_EQ(slotText(slot), QString()) << slot;
        EXPECT_EQ(artistLine(slot), QString()) << slot;
        EXPECT_FALSE(stripRecords.at(slot).trackIndexA.has_value());
    }
}

TEST_F(TitlePages, AnOddCountLeavesSideBOfTheLastStripEmptyWithSideAsArtistAlone)
{
    addTitles(5);
    layOut(4, 2);
    fillPage(source(), m_look);
    // Strip 2 holds titles 4 and (none).
    EXPECT_EQ(slotText(4), QString("Title 4"));
    EXPECT_EQ(slotText(5), QString());
    EXPECT_EQ(artistLine(2), QString("Artist 4"));
    EXPECT_EQ(stripRecords.at(2).trackIndexA, 4);
    EXPECT_FALSE(stripRecords.at(2).trackIndexB.has_value());
    EXPECT_EQ(stripRecords.at(2).titles[1], QString());
    EXPECT_EQ(artistLine(3), QString());
    EXPECT_EQ(artistLine(1), QString("Artist 2 / Artist 3"));
}

TEST_F(TitlePages, TheArtistLineJoinsTwoArtistsAndQuotesFrameTitles)
{
    const struct
    {
        const char *titleA;
        const char *artistA;
        const char *titleB;
        const char *artistB;
        const char *quote;
        const char *shownA;
        const char *shownB;
        const char *line;
    } cases[] = {
        { "One", "Same", "Two", "Same", "", "One", "Two", "Same" },
        { "One", "Ann", "Two", "Bob", "", "One", "Two", "Ann / Bob" },
        { "One", "Ann", "Two", "", "", "One", "Two", "Ann" },
        { "One", "Ann", "Two", "Ann", "\"", "\"One\"", "\"Two\"", "Ann" },
        { "", "Ann", "Two", "Bob", "'", "", "'Two'", "Ann / Bob" },
    };
    for (const auto &c : cases) {
        m_titles = { { c.titleA, c.artistA }, { c.titleB, c.artistB } };
        layOut(1, 2);
        m_look.quote = QString::fromUtf8(c.quote);
        fillPage(source(), m_look);
        EXPECT_EQ(slotText(0), QString::fromUtf8(c.shownA)) << c.titleA << c.quote;
        EXPECT_EQ(slotText(1), QString::fromUtf8(c.shownB)) << c.titleB << c.quote;
        EXPECT_EQ(artistLine(0), QString::fromUtf8(c.line)) << c.artistA << c.artistB;
        EXPECT_EQ(stripRecords.at(0).titles[0], QString::fromUtf8(c.shownA));
    }
}

TEST_F(TitlePages, SideBUpdatedAloneTakesSideAsArtistFromTheTitleBeforeIt)
{
    m_titles = { { "One", "Ann" }, { "Two", "Bob" }, { "Three", "Cy" } };
    layOut(2, 2);
    stripArtistTexts.at(0)->set(QStringLiteral("stale"));
    updateCardContent(0, 2, source(), m_look);
    EXPECT_EQ(artistLine(0), QString("Ann / Bob"));
    EXPECT_EQ(stripRecords.at(0).artists[0], QString("Ann"));
    EXPECT_EQ(stripRecords.at(0).artists[1], QString("Bob"));
    EXPECT_EQ(slotText(1), QString("Two"));
    EXPECT_EQ(slotText(0), QString(" ")); // side A untouched
}

TEST_F(TitlePages, AnEmptyListLeavesThePageAsItWas)
{
    layOut(2, 2);
    titleSlotTexts.at(1)->set(QStringLiteral("kept"));
    fillPage(source(), m_look);
    EXPECT_EQ(slotText(1), QString("kept"));
    EXPECT_EQ(slotText(0), QString(" "));
}

TEST_F(TitlePages, ATitleTakesTheFocusVideoOrTitleColourInThatOrder)
{
    const NamedTitleColour focus { "Gold", QColor(0xFF, 0xD7, 0x00) };
    const NamedTitleColour video { "Violet", QColor(0xEE, 0x82, 0xEE) };
    const NamedTitleColour title { "Ivory", QColor(0xFF, 0xFF, 0xF0) };
    const NamedTitleColour current { "Snow", QColor(0xFF, 0xFA, 0xFA) };
    const struct
    {
        bool focused;
        bool isVideo;
        bool hasFocus;
        bool hasVideo;
        bool hasTitle;
        const char *expected;
    } cases[] = {
        { true, true, true, true, true, "Gold" }, // the focused slot, even a video
        { true, false, true, true, true, "Gold" },
        { false, true, true, true, true, "Violet" }, // a video elsewhere
        { false, true, true, false, true, "Ivory" }, // no video colour: the title colour
        { false, true, true, false, false, "Snow" }, // then the current title colour
        { false, false, true, true, true, "Ivory" }, // audio
        { true, false, false, true, true, "Ivory" }, // no focus colour: the title's own
        { false, false, false, false, false, "Snow" },
    };
    for (const auto &c : cases) {
        StripLook look;
        if (c.hasFocus) {
            look.focusColour = focus;
        }
        if (c.hasVideo) {
            look.videoColour = video;
        }
        if (c.hasTitle) {
            look.titleColour = title;
        }
        look.currentTitleColour = current;
        EXPECT_EQ(chooseTitleColour(c.focused, c.isVideo, look).name, QString(c.expected))
            << c.focused << c.isVideo << c.hasFocus << c.hasVideo << c.hasTitle;
    }
    // Nothing resolved at all: black.
    EXPECT_EQ(chooseTitleColour(false, true, StripLook()).colour, QColor(Qt::black));
}

TEST_F(TitlePages, AFocusMoveRecoloursTheSlotsThatLoseAndGainTheFocus)
{
    m_titles = { { "One", "Ann" }, { "Two", "Bob", 2 }, { "Three", "Cy" } };
    layOut(3, 1);
    m_look.focusColour = NamedTitleColour { "Gold", QColor(0xFF, 0xD7, 0x00) };
    m_look.videoColour = NamedTitleColour { "Violet", QColor(0xEE, 0x82, 0xEE) };
    m_look.titleColour = NamedTitleColour { "Ivory", QColor(0xFF, 0xFF, 0xF0) };
    selectionPointer.reset(1);
    fillPage(source(), m_look);
    EXPECT_EQ(stripRecords.at(0).titleColourA, QColor(0xFF, 0xFF, 0xF0));
    EXPECT_EQ(stripRecords.at(1).titleColourA, QColor(0xFF, 0xD7, 0x00));
    EXPECT_EQ(titleSlotColours.at(1)->value(), QColor(0xFF, 0xD7, 0x00));

    int told = 0;
    const Subscription listening
        = titleSlotColours.at(1)->subscribe([&told](const QColor &) { ++told; });
    selectionPointer.reset(2);
    fillPage(source(), m_look);
    EXPECT_EQ(stripRecords.at(1).titleColourA, QColor(0xEE, 0x82, 0xEE));
    EXPECT_EQ(stripRecords.at(2).titleColourA, QColor(0xFF, 0xD7, 0x00));
    EXPECT_EQ(told, 1);
    // A refresh that changes nothing tells nobody.
    fillPage(source(), m_look);
    EXPECT_EQ(told, 1);
}

TEST_F(TitlePages, ColouringChecksTheTitleBeforeLookingItUpAndMarksTheSideAsked)
{
    addTitles(25);
    layOut(2, 2);
    firstTitleIndex = 24;
    // Side B asked about an index past the list: B is marked, A keeps its title.
    stripRecords[0].trackIndexA = 24;
    stripRecords[0].trackIndexB = 30;
    updateCardColour(0, 2, source(), m_look);
    EXPECT_EQ(stripRecords.at(0).trackIndexB, -1);
    EXPECT_EQ(stripRecords.at(0).trackIndexA, 24);
    EXPECT_FALSE(stripRecords.at(0).titleColourB.has_value());
    // A side without a title is marked as well, without a lookup.
    stripRecords[1].trackIndexB.reset();
    updateCardColour(1, 2, source(), m_look);
    EXPECT_EQ(stripRecords.at(1).trackIndexB, -1);
    // Slot 0 is below the title count, but its title (24) is what counts: it is coloured.
    updateCardColour(0, 1, source(), m_look);
    EXPECT_TRUE(stripRecords.at(0).titleColourA.has_value());
}

} // namespace

namespace {

// A page worked out ahead (for drawing it before it shows) holds what filling it leaves:
// each slot's text and colour, each strip's artist line, the focus on the slot given; where
// it names no colour, the fill leaves the slot's colour as it was.
TEST_F(TitlePages, APageWorkedOutAheadIsWhatTheFillLeaves)
{
    const struct
    {
        int titles;
        int strips;
        int perStrip;
        int first;
        int pointer;
    } cases[] = {
        { 40, 4, 2, 8, 3 }, // a full page
        { 13, 4, 2, 8, 0 }, // the last page, side B of its last strip empty
        { 14, 4, 2, 8, 5 }, // the last page, its last strip and a half empty
        { 30, 5, 1, 25, 4 }, // one title a strip
        { 30, 5, 1, 28, 1 }, // past the last title
        { 10, 3, 2, -2, 1 }, // before the first title: the first title shown
    };
    const NamedTitleColour focus { "Gold", QColor(0xFF, 0xD7, 0x00) };
    const NamedTitleColour video { "Violet", QColor(0xEE, 0x82, 0xEE) };
    const NamedTitleColour title { "Ivory", QColor(0xFF, 0xFF, 0xF0) };
    m_look = { QStringLiteral("\""), focus, video, title, std::nullopt };
    const QColor untouched(1, 2, 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.titles << " titles from " << c.first);
        PageTitleSource titles;
        titles.count = c.titles;
        titles.at = [](int index) {
            // Artists in runs of three, so that some strips join two; one title without an
            // id, one without a text, every fourth a video.
            return PageTitle { index == 11 ? QString() : QStringLiteral("Title %1").arg(index),
                QStringLiteral("Artist %1").arg(index / 3), index == 9 ? -1 : 100 + index,
                index % 4 == 0 ? 2 : 1 };
        };
        layOut(c.strips, c.perStrip);
        const PageShown ahead = pageShownAt(c.first, c.pointer, titles, m_look);
        for (const auto &colour : titleSlotColours) {
            colour->set(untouched);
        }
        firstTitleIndex = c.first;
        selectionPointer = c.pointer;
        fillPage(titles, m_look);
        ASSERT_EQ(ahead.titles.size(), titleSlotTexts.size());
        ASSERT_EQ(ahead.colours.size(), titleSlotColours.size());
        ASSERT_EQ(ahead.artistLines.size(), stripArtistTexts.size());
        for (size_t slot = 0; slot < ahead.titles.size(); ++slot) {
            EXPECT_EQ(ahead.titles[slot], titleSlotTexts[slot]->value()) << slot;
            EXPECT_EQ(ahead.colours[slot].value_or(untouched), titleSlotColours[slot]->value())
                << slot;
        }
        for (size_t strip = 0; strip < ahead.artistLines.size(); ++strip) {
            EXPECT_EQ(ahead.artistLines[strip], stripArtistTexts[strip]->value()) << strip;
        }
    }
}

} // namespace
