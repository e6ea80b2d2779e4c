/*
 * Pins down how genre names are title-cased and how the bundled genre list becomes numbered
 * records, whose names show the same casing ("Hip Hop", "2 Tone").
 */
#include <gtest/gtest.h>

#include <QSet>

#include "core/TitleCase.h"
#include "library/GenreList.h"

TEST(TitleCase, Cases)
{
    // A letter after anything but an ASCII letter is capitalised, so "80s" gives "80S" and "baião"
    // gives "BaiãO". Small words such as "of" stay lower case even in first place, and a run of
    // hyphens or underscores becomes one space.
    const char *const cases[][2] = {
        { "Hip-Hop", "Hip Hop" },
        { "drum and bass", "Drum And Bass" },
        { "Rock & Roll", "Rock & Roll" },
        { "r&b", "R&B" },
        { "break-in", "Break in" },
        { "full-on", "Full on" },
        { "A cappella", "A Cappella" },
        { "uk82", "Uk82" },
        { "c86", "C86" },
        { "2-step", "2 Step" },
        { "80s pop", "80S Pop" },
        { "baião", "BaiãO" },
        { "canción melódica", "CancióN MelóDica" },
        { "čalgija", "čAlgija" },
        { "western (cowboy/western country)", "Western (Cowboy/Western Country)" },
        { "of mice__and--men", "of Mice And Men" },
        { "", "" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(toTitleCase(QString::fromUtf8(c[0])), QString::fromUtf8(c[1])) << c[0];
    }
    EXPECT_EQ(smallWords().size(), 65);
}

TEST(GenreList, RecordsFromTheBundledList)
{
    const QList<DBGenres> records = buildGenreRecords();
    ASSERT_EQ(records.size(), 1877);
    // Ids start at 1 and follow list order, so id 193 sits at index 192.
    const auto nameOf = [&](int id) { return records.at(id - 1).name.value_or(QString()); };
    EXPECT_EQ(records.first(), (DBGenres { 1, QString("Blues") }));
    EXPECT_EQ(nameOf(2), "Classic Rock");
    EXPECT_EQ(nameOf(192), "Psybient");
    EXPECT_EQ(nameOf(193), "2 Tone");
    EXPECT_EQ(nameOf(1877), "Zydeco");
    EXPECT_EQ(nameOf(361), "Blues");
    // A repeated name keeps a record and id of its own.
    EXPECT_EQ(nameOf(941), nameOf(8));
    EXPECT_EQ(nameOf(941), "Hip Hop");
    EXPECT_EQ(nameOf(1509), nameOf(18));

    QSet<QString> distinct;
    for (const DBGenres &g : records) {
        distinct.insert(*g.name);
    }
    // 1877 records less 109 repeats.
    EXPECT_EQ(distinct.size(), 1768);
    EXPECT_EQ(records.first().toString(), "DBGenres(genreID: 1, name: Blues)");
}
