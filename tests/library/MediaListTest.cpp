/*
 * Checks the orders the media list can be sorted in and how a file name decides between audio and
 * video. The sort tests take two paths that must agree: sortedMediaList() returns a sorted copy
 * and leaves its input alone, while sortMediaList() reorders the global mediaList according to the
 * globals songSort and songSortEnabled. Those globals and the media kind flags outlive a test, so
 * the tests set them before use.
 */
#include <gtest/gtest.h>

#include "library/MediaExtensions.h"
#include "library/MediaKindFlags.h"
#include "library/MediaList.h"
#include "settings/Settings.h"

namespace {

// Only the fields that the sort orders compare are set, plus the id by which a result is
// recognised.
TrackRecord item(qint64 id, const char *artist, const char *title, const char *album = "",
    qint64 plays = 0, qint64 type = 1)
{
    TrackRecord t;
    t.trackId = id;
    t.artistName = QString::fromUtf8(artist);
    t.trackTitle = QString::fromUtf8(title);
    t.albumName = QString::fromUtf8(album);
    t.trackPlayCount = plays;
    t.mediaTypeId = type;
    return t;
}

QList<qint64> ids(const QList<TrackRecord> &list)
{
    QList<qint64> out;
    for (const TrackRecord &t : list) {
        out.append(t.trackId);
    }
    return out;
}

TEST(MediaListSort, Orders)
{
    const QList<TrackRecord> list = {
        item(1, "Zorro", "b", "alder", 5, 1),
        item(2, "alder", "a", "Zorro", 0, 2),
        item(3, "Beta", "c", "Zorro", 12, 3),
        item(4, "alder", "A0", "Mid", 5, 1),
    };
    // Albums, play counts and types that tie are ordered by artist with case kept: ids 2 and 3
    // share the album "Zorro", and "Beta" comes before "alder" because B is 66 and a is 97, so 3
    // precedes 2. Types run from high to low. Titles compare lower-cased, so "a" precedes "a0".
    const QList<QPair<QString, QList<qint64>>> cases = {
        { "album", { 4, 3, 2, 1 } }, // character codes: upper case first
        { "artist", { 2, 4, 3, 1 } }, // lower-cased artist, then title
        { "popularity", { 3, 1, 4, 2 } }, // most played; ties by artist, case kept
        { "title", { 2, 4, 1, 3 } },
        { "type", { 3, 2, 1, 4 } },
    };
    const QString shippedSort = songSort;
    const bool shippedSortEnabled = songSortEnabled;
    songSortEnabled = true;
    for (const auto &[order, expected] : cases) {
        const auto sorted = sortedMediaList(list, order);
        ASSERT_TRUE(sorted) << order.toStdString();
        EXPECT_EQ(ids(*sorted), expected) << order.toStdString();
        // The media list sorted as at start-up: a list of its own, its records moved in place.
        mediaList = list;
        // An assigned QList shares its storage with the source until one of them changes;
        // detaching gives mediaList records that no other list refers to.
        mediaList.detach();
        songSort = order;
        sortMediaList();
        EXPECT_EQ(ids(mediaList), expected) << order.toStdString();
        // Matching ids alone would not show a text lost or left behind while records were moved,
        // so the texts are compared with those of the sorted copy.
        for (qsizetype i = 0; i < mediaList.size() && i < sorted->size(); ++i) {
            EXPECT_EQ(mediaList[i].trackTitle, sorted->at(i).trackTitle) << order.toStdString();
            EXPECT_EQ(mediaList[i].artistName, sorted->at(i).artistName) << order.toStdString();
        }
        EXPECT_EQ(ids(list), QList<qint64>({ 1, 2, 3, 4 })); // the original as it was
    }
    songSort = shippedSort;
    songSortEnabled = shippedSortEnabled;
    resetMediaListForTesting();
    // An order name that is not known gives no list, unlike an empty input with a known order,
    // which gives an empty list.
    EXPECT_FALSE(sortedMediaList(list, "genre"));

    // Tracks whose keys tie keep their order; only the lower-cased orders tie "Same" and "same".
    const QList<TrackRecord> ties = { item(7, "Same", "Song", "A", 1, 1),
        item(8, "same", "song", "A", 1, 1), item(9, "Same", "Song", "A", 1, 1) };
    const QList<QPair<QString, QList<qint64>>> tieCases = {
        { "album", { 7, 9, 8 } },
        { "artist", { 7, 8, 9 } },
        { "popularity", { 7, 9, 8 } },
        { "title", { 7, 8, 9 } },
        { "type", { 7, 9, 8 } },
    };
    for (const auto &[order, expected] : tieCases) {
        EXPECT_EQ(ids(*sortedMediaList(ties, order)), expected) << order.toStdString();
    }
    EXPECT_TRUE(sortedMediaList({}, "artist")->isEmpty());
}

TEST(MediaListSort, RandomKeepsEveryItemOnceAndSortSwitchWorks)
{
    QList<TrackRecord> list;
    for (qint64 i = 0; i < 50; ++i) {
        list.append(item(i, "a", "t"));
    }
    const QList<qint64> first = ids(*sortedMediaList(list, "random"));
    const QList<qint64> second = ids(*sortedMediaList(list, "random"));
    QList<qint64> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    // The ids were appended as 0 to 49, so sorting the shuffled ones must give back exactly that
    // run; a lost or doubled item would show here.
    EXPECT_EQ(sorted, ids(list));
    // With 50 items two independent shuffles practically never come out alike.
    EXPECT_NE(first, second);

    resetSettingsForTesting();
    mediaList = { item(1, "b", "x"), item(2, "a", "y") };
    songSort = "unsorted";
    songSortEnabled = false;
    sortMediaList();
    EXPECT_EQ(ids(mediaList), (QList<qint64> { 1, 2 }));
    songSortEnabled = true;
    songSort = "artist";
    sortMediaList();
    EXPECT_EQ(ids(mediaList), (QList<qint64> { 2, 1 }));
    // Most played first, ties by artist; mediaList itself keeps its order.
    mediaList = { item(1, "b", "x", "", 3), item(2, "c", "y", "", 7), item(3, "a", "z", "", 7),
        item(4, "d", "w", "", 0) };
    // Ids 2 and 3 both have 7 plays and artist "a" precedes "c", so 3 comes first, then 1 with 3
    // plays and 4 with none.
    EXPECT_EQ(ids(sortByPopularity()), (QList<qint64> { 3, 2, 1, 4 }));
    EXPECT_EQ(ids(mediaList), (QList<qint64> { 1, 2, 3, 4 }));
    mediaList.clear();
    EXPECT_TRUE(sortByPopularity().isEmpty());
}

TEST(MediaTypes, ExtensionsAndGetMediaType)
{
    EXPECT_EQ(fileExtensionOf("name."), QString());
    EXPECT_EQ(fileExtensionOf("name"), QString());
    EXPECT_EQ(fileExtensionOf("a.tar.gz"), QStringLiteral("gz"));
    // The dot in "/m.old/track" belongs to the folder, so the file has no extension. Upper case is
    // recognised as well, and an m4a file counts as video here, not audio.
    const QList<std::tuple<QString, bool, bool>> cases = {
        { "/m/a.m4a", false, true },
        { "/m/x.wav", true, false },
        { "/m/Song.MP3", true, false },
        { "/m.old/track", false, false },
        { "/m/readme.txt", false, false },
    };
    for (const auto &[file, audio, video] : cases) {
        // The answer comes back through the two global flags, which must both be right after each
        // call, whatever the file before it left in them.
        GetMediaType(file);
        EXPECT_EQ(isAudioMedia.value(), audio) << file.toStdString();
        EXPECT_EQ(isVideoMedia.value(), video) << file.toStdString();
    }
    resetMediaKindFlagsForTesting();
}

} // namespace
