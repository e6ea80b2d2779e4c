#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

// The kinds of the store genre table.
enum class AacGenreKind {
    music,
    podcasts,
    musicVideos,
    tvShows,
    movies,
    appStore,
    tones,
    books,
    macAppStore,
    textbooks,
    audiobooks,
    fitnessMusic,
    iTunesU,
};

// "AacGenreKind.<value name>".
QString toString(AacGenreKind kind);

struct StoreGenre
{
    uint64_t id;
    QString name; // category path below the top level, "|" between levels; "" for a top level
    AacGenreKind kind;
};

// The ID3v1 genre name of code 0 to 191, absent outside that range.
std::optional<QString> id3v1GenreName(int64_t code);
inline constexpr int id3v1GenreCount = 192;

// A genre text with ID3v1 references resolved: a bare code ("17"), references in brackets
// ("(17)", "(17)(18)", "(RX)" remix, "(CR)" cover) and references followed by a refinement
// ("(17)Rock", whose refinement wins). Several names are joined with ", "; "((" stands for
// a literal "(". Other texts, and codes outside the list, are returned unchanged.
QString resolveId3Genre(const QString &text);

// The store genre-ID table (assets/data/store-genres.tsv), in ascending id order.
const std::vector<StoreGenre> &storeGenreTable();
// The store genre table entry of an id, absent when the table has none.
const StoreGenre *findStoreGenre(uint64_t id);
int storeGenreCount();
