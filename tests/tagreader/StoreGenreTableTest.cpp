// The store genre-ID table as the program carries it (assets/data/store-genres.tsv).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tagreader/file/GenreTables.h"

// Walks the whole table once to check its order and to collect a count and an ID range for each
// kind, then compares these with fixed figures, so a row that is lost, added or given another kind
// is noticed.
TEST(StoreGenreTable, KindsCountsAndSpans)
{
    const std::vector<StoreGenre> &table = storeGenreTable();
    // Fatal on a mismatch, because front() and back() below are undefined on an empty table.
    ASSERT_EQ(table.size(), 2641u);
    EXPECT_EQ(storeGenreCount(), 2641);
    EXPECT_EQ(table.front().id, 2u);
    EXPECT_EQ(table.back().id, 50000093u);
    struct Span
    {
        int count = 0;
        // Starts at the largest value so that the first row of a kind always replaces it through
        // std::min; last starts at 0 for the same reason with std::max.
        uint64_t first = UINT64_MAX;
        uint64_t last = 0;
    };
    std::map<AacGenreKind, Span> spans;
    std::set<uint64_t> emptyNames;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            // The strict comparison covers both rules at once: equal neighbours fail just as
            // falling ones do.
            ASSERT_LT(table[i - 1].id, table[i].id) << "ascending and unique at " << i;
        }
        // operator[] creates the entry with the start values above when a kind is first met.
        Span &span = spans[table[i].kind];
        ++span.count;
        span.first = std::min(span.first, table[i].id);
        span.last = std::max(span.last, table[i].id);
        if (table[i].name.isEmpty()) {
            emptyNames.insert(table[i].id);
        }
    }
    using K = AacGenreKind;
    // The counts add up to 2641, the table size, so no row can belong to a kind that is not listed
    // here. The first and last IDs are only outer limits, since kinds interleave: ID 26 is a
    // podcast row inside the music span from 2 to 50000068.
    const struct
    {
        K kind;
        int count;
        uint64_t first, last;
    } expected[] = {
        { K::music, 430, 2, 50000068 },
        { K::musicVideos, 425, 31, 2032 },
        { K::podcasts, 152, 26, 1565 },
        { K::tvShows, 13, 32, 4011 },
        { K::movies, 35, 33, 4434 },
        { K::appStore, 89, 36, 16026 },
        { K::tones, 429, 37, 8449 },
        { K::books, 500, 38, 50000091 },
        { K::macAppStore, 41, 39, 12219 },
        { K::textbooks, 314, 40, 15312 },
        { K::audiobooks, 27, 74, 50000093 },
        { K::fitnessMusic, 11, 500, 510 },
        { K::iTunesU, 175, 40000000, 40000181 },
    };
    for (const auto &e : expected) {
        // A kind without rows gets a fresh Span here and fails on its count of 0.
        const Span &span = spans[e.kind];
        EXPECT_EQ(span.count, e.count) << toString(e.kind).toStdString();
        EXPECT_EQ(span.first, e.first) << toString(e.kind).toStdString();
        EXPECT_EQ(span.last, e.last) << toString(e.kind).toStdString();
    }
    // Eleven of these IDs are the lowest of their kind, such as 26 for podcasts. The other two, 34
    // and 50000024, are not, so an empty name does not by itself mark the start of a kind.
    EXPECT_EQ(emptyNames,
        std::set<uint64_t>({ 26, 31, 32, 33, 34, 36, 37, 38, 39, 40, 500, 40000000, 50000024 }));
}

TEST(StoreGenreTable, ListedRows)
{
    using K = AacGenreKind;
    // A bar inside a name, as in Classical|Opera, is part of the text and is compared as such.
    const struct
    {
        uint64_t id;
        const char *name;
        K kind;
    } rows[] = {
        { 2, "Blues", K::music },
        { 3, "Comedy", K::music },
        { 4, "Children's Music", K::music },
        { 5, "Classical", K::music },
        { 6, "Country", K::music },
        { 7, "Electronic", K::music },
        { 8, "Holiday", K::music },
        { 9, "Classical|Opera", K::music },
        { 10, "Singer/Songwriter", K::music },
        { 11, "Jazz", K::music },
        { 12, "Latino", K::music },
        { 13, "New Age", K::music },
        { 14, "Pop", K::music },
        { 15, "R&B/Soul", K::music },
        { 16, "Soundtrack", K::music },
        { 17, "Dance", K::music },
        { 18, "Hip-Hop/Rap", K::music },
        { 19, "World", K::music },
        { 20, "Alternative", K::music },
        { 21, "Rock", K::music },
        { 22, "Christian & Gospel", K::music },
        { 23, "Vocal", K::music },
        { 24, "Reggae", K::music },
        { 25, "Easy Listening", K::music },
        { 26, "", K::podcasts },
        { 27, "J-Pop", K::music },
        { 28, "Enka", K::music },
        { 29, "Anime", K::music },
        { 30, "Kayokyoku", K::music },
        { 31, "", K::musicVideos },
        { 32, "", K::tvShows },
        { 33, "", K::movies },
        { 34, "", K::music },
        { 36, "", K::appStore },
        { 37, "", K::tones },
        { 38, "", K::books },
        { 39, "", K::macAppStore },
        { 40, "", K::textbooks },
        { 50, "Fitness & Workout", K::music },
        { 51, "Pop|K-Pop", K::music },
        { 52, "Karaoke", K::music },
        { 53, "Instrumental", K::music },
        { 74, "News", K::audiobooks },
        { 75, "Programs & Performances", K::audiobooks },
        { 500, "", K::fitnessMusic },
        { 501, "Pop", K::fitnessMusic },
        { 502, "Dance", K::fitnessMusic },
        { 503, "Hip-Hop", K::fitnessMusic },
        { 504, "Rock", K::fitnessMusic },
        { 505, "Alt/Indie", K::fitnessMusic },
        { 506, "Latino", K::fitnessMusic },
        { 507, "Country", K::fitnessMusic },
        { 508, "World", K::fitnessMusic },
        { 509, "New Age", K::fitnessMusic },
        { 510, "Classical", K::fitnessMusic },
        // Names repeat across kinds.
        { 1602, "Blues", K::musicVideos },
    };
    for (const auto &row : rows) {
        const StoreGenre *genre = findStoreGenre(row.id);
        // Fatal, because the pointer is dereferenced in the next lines; the row ID in the message
        // tells which lookup failed.
        ASSERT_NE(genre, nullptr) << row.id;
        // QString treats a null and an empty string as equal, so the rows with "" accept either
        // form.
        EXPECT_EQ(genre->name, QString::fromUtf8(row.name)) << row.id;
        EXPECT_EQ(genre->kind, row.kind) << row.id;
    }
    // 35 falls in the gap between the rows 34 and 36, and 999 lies inside the music span without
    // being a row. Both must give nullptr and not a neighbouring row.
    EXPECT_EQ(findStoreGenre(35), nullptr);
    EXPECT_EQ(findStoreGenre(999), nullptr);
}
