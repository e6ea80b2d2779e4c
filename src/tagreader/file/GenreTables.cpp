#include "tagreader/file/GenreTables.h"

#include <algorithm>
#include <iterator>

#include <QStringList>

namespace {

const char *const id3v1GenreNames[id3v1GenreCount] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alt. Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta Rap",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native American",
    "Cabaret",
    "New Wave",
    "Psychedelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast-Fusion",
    "Bebop",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhythmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "A Cappella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Afro-Punk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "Synthpop",
    "Abstract",
    "Art Rock",
    "Baroque",
    "Bhangra",
    "Big Beat",
    "Breakbeat",
    "Chillout",
    "Downtempo",
    "Dub",
    "EBM",
    "Eclectic",
    "Electro",
    "Electroclash",
    "Emo",
    "Experimental",
    "Garage",
    "Global",
    "IDM",
    "Illbient",
    "Industro-Goth",
    "Jam Band",
    "Krautrock",
    "Leftfield",
    "Lounge",
    "Math Rock",
    "New Romantic",
    "Nu-Breakz",
    "Post-Punk",
    "Post-Rock",
    "Psytrance",
    "Shoegaze",
    "Space Rock",
    "Trop Rock",
    "World Music",
    "Neoclassical",
    "Audiobook",
    "Audio Theatre",
    "Neue Deutsche Welle",
    "Podcast",
    "Indie Rock",
    "G-Funk",
    "Dubstep",
    "Garage Rock",
    "Psybient",
};

using K = AacGenreKind;

// Ascending by id, so lookups can bisect.
const StoreGenre storeGenres[] = {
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
    { 40000000, "", K::iTunesU },
    { 50000024, "", K::audiobooks },
};

} // namespace

QString toString(AacGenreKind kind)
{
    static const char *const names[] = {
        "music",
        "podcasts",
        "musicVideos",
        "tvShows",
        "movies",
        "appStore",
        "tones",
        "books",
        "macAppStore",
        "textbooks",
        "audiobooks",
        "fitnessMusic",
        "iTunesU",
    };
    return QStringLiteral("AacGenreKind.") + QLatin1String(names[int(kind)]);
}

std::optional<QString> id3v1GenreName(int64_t code)
{
    if (code < 0 || code >= id3v1GenreCount) {
        return std::nullopt;
    }
    return QString::fromLatin1(id3v1GenreNames[code]);
}

namespace {

std::optional<QString> genreOfCode(const QString &code)
{
    bool ok = false;
    const int number = code.toInt(&ok);
    if (!ok || code.isEmpty() || !std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    return id3v1GenreName(number);
}

} // namespace

QString resolveId3Genre(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const auto name = genreOfCode(trimmed)) {
        return *name;
    }
    QStringList names;
    qsizetype position = 0;
    while (position < trimmed.size() && trimmed[position] == u'(' && !trimmed.mid(position).startsWith(u"((")) {
        const qsizetype close = trimmed.indexOf(u')', position + 1);
        if (close < 0) {
            break;
        }
        const QString reference = trimmed.mid(position + 1, close - position - 1);
        std::optional<QString> name = genreOfCode(reference);
        if (!name && reference == u"RX") {
            name = QStringLiteral("Remix");
        } else if (!name && reference == u"CR") {
            name = QStringLiteral("Cover");
        }
        if (!name) {
            break; // an ordinary text in brackets
        }
        names.append(*name);
        position = close + 1;
    }
    if (names.isEmpty()) {
        return text;
    }
    QString refinement = trimmed.mid(position).trimmed();
    if (refinement.startsWith(u"((")) {
        refinement.remove(0, 1);
    }
    return refinement.isEmpty() ? names.join(QStringLiteral(", ")) : refinement;
}

const StoreGenre *findStoreGenre(uint64_t id)
{
    const auto it = std::lower_bound(std::begin(storeGenres), std::end(storeGenres), id,
        [](const StoreGenre &g, uint64_t v) { return g.id < v; });
    return it != std::end(storeGenres) && it->id == id ? &*it : nullptr;
}

int storeGenreCount() { return int(std::size(storeGenres)); }
