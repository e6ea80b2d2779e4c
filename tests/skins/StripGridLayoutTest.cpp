// The strip grid's layout for a loaded skin: titles a strip, strip order, the page size
// and codes, where the deck stands; and the page filled from the title list after a skin
// change and after the library asks for it.
#include <gtest/gtest.h>

#include "SkinFixture.h"
#include "colors/NamedColors.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/CardDeckPlacement.h"
#include "models/TitlePages.h"
#include "screen/SkinChange.h"
#include "screen/TitlePageRefresh.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinModels.h"
#include "skins/StripGridLayout.h"

namespace {

// Runs the whole skin change on a skin file of two sections, so the tests see the layout as the
// program builds it and not just the values of the section readers.
class StripGridLayout : public SkinFixture
{
protected:
    void SetUp() override
    {
        SkinFixture::SetUp();
        // The only name in the list, so changeSkin(1) picks the Grid.skn that load() writes.
        skinNames = { "Grid" };
    }
    // Each call overwrites the same file and changes to skin 1 again, so a second load() in a test
    // is a change to new content under the same number. The assertion inside ends only this
    // helper; the calling test goes on after a failure.
    void load(const QString &titleStrips, const QString &stripGrid)
    {
        writeSkin(
            "Grid.skn", "[TitleStrips]\n" + titleStrips + "\n[StripGrid]\n" + stripGrid + "\n");
        ASSERT_EQ(runTask(changeSkin(1)), 1);
    }
    // Replaces the title list and the separate count that goes with it. The page is not filled by
    // this; a load() or refreshAllCards() has to follow. Texts count from 0 and track ids from 1,
    // so "Title 0" has the id 1.
    static void setTitles(int count, const QString &prefix = QStringLiteral("Title"))
    {
        mediaList.clear();
        for (int i = 0; i < count; ++i) {
            TrackRecord track;
            track.trackId = i + 1;
            track.trackTitle = QStringLiteral("%1 %2").arg(prefix).arg(i);
            track.artistName = QStringLiteral("Artist %1").arg(i);
            track.mediaTypeId = 1;
            mediaList.append(track);
        }
        trackCount = count;
    }
};

// Dual, TWO and 2 mean two titles a strip, and the unknown 3 means one. Only the exact word
// Vertical gives V: vertical in lower case ends as H, whereas Error gives V because the section
// reader has replaced it by Vertical.
TEST_F(StripGridLayout, TitlesAStripAndTheOrderFollowTheSkinsWords)
{
    const struct
    {
        const char *perStrip;
        const char *order;
        int songsPerCard;
        const char *ordering;
    } cases[] = {
        { "Dual", "Vertical", 2, "V" },
        { "TWO", "Vertical", 2, "V" },
        { "2", "Horizontal", 2, "H" },
        { "3", "vertical", 1, "H" },
        { "single", "Error", 1, "V" },
    };
    for (const auto &c : cases) {
        load(QStringLiteral("Width = 100\nHeight = 50\nSongsPerStrip = %1").arg(c.perStrip),
            QStringLiteral("cols = 3\nrows = 4\norder = %1").arg(c.order));
        EXPECT_EQ(songsPerCard, c.songsPerCard) << c.perStrip;
        EXPECT_EQ(stripOrdering, QString(c.ordering)) << c.order;
        EXPECT_EQ(titlesPerPage, 12 * c.songsPerCard) << c.perStrip;
        // Texts are kept per title and records per strip: with Dual, 3 * 4 strips have 24 texts
        // but 12 records.
        EXPECT_EQ(int(titleSlotTexts.size()), titlesPerPage);
        EXPECT_EQ(stripRecords.size(), 12);
    }
}

TEST_F(StripGridLayout, TheDeckTakesTheGridsSizeAtItsCorner)
{
    load("Width = 440\nHeight = 160\nSongsPerStrip = double",
        "x = 48\ny = 262\ncols = 3\nrows = 4\ncolspace = 24\nrowspace = 10");
    // Each column and row brings its space along: 3 * (440 + 24) = 1392 and 4 * (160 + 10) = 680.
    EXPECT_EQ(cardDeckSize.value(), QSizeF(1392, 680));
    EXPECT_EQ(cardDeckOffset.value(), QPointF(48, 262));
    EXPECT_TRUE(cardDeckEnabled.value());
    EXPECT_EQ(slotCodes.first(), QString("A1"));
    // 12 strips of two titles need 24 codes, which is three letters with eight digits each, from
    // A1 to C8.
    EXPECT_EQ(slotCodes.last(), QString("C8"));

    // Without x the deck stands at the canvas origin; without a grid it has no size.
    load("Width = 440\nHeight = 160", "y = 262\ncols = 3\nrows = 4");
    EXPECT_EQ(cardDeckOffset.value(), QPointF(0, 0));
    EXPECT_EQ(cardDeckSize.value(), QSizeF(1320, 640));
    load("Width = 440\nHeight = 160", "x = 5");
    EXPECT_EQ(cardDeckSize.value(), QSizeF(0, 0));
    EXPECT_EQ(titlesPerPage, 0);
    EXPECT_TRUE(stripRecords.isEmpty());
}

TEST_F(StripGridLayout, APageIsFilledAfterASkinChangeAndWhenTheLibraryAsks)
{
    // The titles have to be in place before the skin change, because the change itself fills the
    // page from the list.
    setTitles(30);
    load("Width = 100\nHeight = 50\nSongsPerStrip = double", "cols = 2\nrows = 2");
    EXPECT_EQ(titleSlotTexts.at(0)->value(), QString("Title 0"));
    EXPECT_EQ(titleSlotTexts.at(7)->value(), QString("Title 7"));
    // Slots 2 and 3 share strip 1, and two different artists on a strip are joined into one text.
    EXPECT_EQ(stripArtistTexts.at(1)->value(), QString("Artist 2 / Artist 3"));

    // A rescan puts a new list in place and asks for the cards again, as the library does.
    setTitles(30, QStringLiteral("Rescanned"));
    // Six of the 30 titles are left from index 24 on, so slots 0 to 5 are filled. Slots 6 and 7,
    // the whole of strip 3, have to be emptied, or they would go on showing titles of the page
    // before.
    firstTitleIndex = 24;
    refreshAllCards();
    EXPECT_EQ(titleSlotTexts.at(0)->value(), QString("Rescanned 24"));
    EXPECT_EQ(titleSlotTexts.at(5)->value(), QString("Rescanned 29"));
    EXPECT_EQ(titleSlotTexts.at(6)->value(), QString());
    EXPECT_EQ(stripRecords.at(3).trackIndexA, std::nullopt);
}

TEST_F(StripGridLayout, TheFocusColourFollowsThePointer)
{
    // Six titles on a page of eight slots leave strip 3 without a title, which the last step
    // needs.
    setTitles(6);
    load("Width = 100\nHeight = 50\nSongsPerStrip = double\nFontFocusColor = Gold",
        "cols = 2\nrows = 2");
    const QColor gold = namedColorToColor(*lookupColor(QStringLiteral("Gold")));
    const QColor title = namedColorToColor(*fontSettings.titleFontColor);
    // The assignment alone has to recolour the slots; no refresh is called. With two titles a
    // strip, slot 1 is title B of strip 0 and slot 4 is title A of strip 2.
    selectionPointer = 1;
    EXPECT_EQ(stripRecords.at(0).titleColourB, gold);
    EXPECT_EQ(titleSlotColours.at(1)->value(), gold);
    selectionPointer = 4;
    // The slot that the pointer has left gets its plain title colour back, so one slot at a time
    // is gold.
    EXPECT_EQ(stripRecords.at(0).titleColourB, title);
    EXPECT_EQ(stripRecords.at(2).titleColourA, gold);
    // A slot without a title keeps its blank record.
    selectionPointer = 7;
    EXPECT_EQ(stripRecords.at(3).trackIndexB, std::nullopt);
    EXPECT_EQ(stripRecords.at(2).titleColourA, title);
}

TEST_F(StripGridLayout, APointerPastTheNewPageComesBackToItsLastSlot)
{
    setTitles(30);
    load("Width = 100\nHeight = 50\nSongsPerStrip = double", "cols = 3\nrows = 4");
    // Slot 20 exists on this page of 24 but not on the next one of 4, whose last slot is 3. A
    // pointer left at 20 would point outside the slot lists.
    selectionPointer = 20;
    load("Width = 100\nHeight = 50\nSongsPerStrip = 1", "cols = 2\nrows = 2");
    EXPECT_EQ(selectionPointer.value(), 3);
    // A pointer that fits the new page stays where it is; a skin change does not send it back to
    // the start.
    selectionPointer = 2;
    load("Width = 100\nHeight = 50\nSongsPerStrip = 1", "cols = 2\nrows = 2");
    EXPECT_EQ(selectionPointer.value(), 2);
}

} // namespace
