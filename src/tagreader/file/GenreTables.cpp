/*
 * Maps genre numbers to names through two tables: a built-in array for ID3v1 codes and a sorted
 * vector of store genres loaded from a resource. resolveId3Genre takes apart the text forms of an
 * ID3 genre and looks up its codes in the first; findStoreGenre searches the second by id. The
 * store rows are loaded by the first call that needs them and shared from then on. If the resource
 * cannot be opened, that table is empty and lookups in it find nothing.
 */
#include "tagreader/file/GenreTables.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <QFile>
#include <QList>
#include <QStringList>

namespace {

// The position in the array is the ID3v1 code, so entries must not be reordered or removed: 0 is
// Blues, 17 is Rock. A name too many does not compile, but one too few would leave a null pointer
// at the end.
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

// The store table lives as data in the resource bundle: one "id<tab>kind<tab>name" row a
// line in ascending id order, lines starting with '#' are remarks (its source among them).
const char *const storeGenreAsset = ":/assets/data/store-genres.tsv";

// The index is the numeric value of AacGenreKind: kindNamed casts it to the enum and toString goes
// the other way. The order here must therefore match the enum's.
const char *const kindNames[] = {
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

// The match is exact, including case; a row whose kind is not found here is left out by the
// loader.
std::optional<AacGenreKind> kindNamed(const QByteArray &name)
{
    for (std::size_t i = 0; i < std::size(kindNames); ++i) {
        if (name == kindNames[i]) {
            return AacGenreKind(i);
        }
    }
    return std::nullopt;
}

// Read once, on first use, from whichever thread asks first; read-only afterwards. Rows
// that do not read are left out (tag readers run on workers and do not log).
std::vector<StoreGenre> loadStoreGenres()
{
    std::vector<StoreGenre> rows;
    QFile file(QString::fromLatin1(storeGenreAsset));
    if (!file.open(QIODevice::ReadOnly)) {
        return rows;
    }
    // A newline at the end of the file yields an empty last piece, which the test below drops.
    // Only '\n' is split on, so a carriage return would stay in the name.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QList<QByteArray> fields = line.split('\t');
        bool ok = false;
        // value() gives an empty array for a missing field, so a short row is no out-of-range
        // access. fields[2] is read only after the count has been checked to be 3.
        const uint64_t id = fields.value(0).toULongLong(&ok);
        const std::optional<AacGenreKind> kind = kindNamed(fields.value(1));
        if (!ok || !kind || fields.size() != 3) {
            continue;
        }
        rows.push_back({ id, QString::fromUtf8(fields[2]), *kind });
    }
    // findStoreGenre's binary search needs ascending ids, so the order is not left to the data
    // file. Rows with equal ids all stay, in no fixed order among themselves.
    std::sort(rows.begin(), rows.end(),
        [](const StoreGenre &a, const StoreGenre &b) { return a.id < b.id; });
    return rows;
}

const std::vector<StoreGenre> &storeGenres()
{
    // C++ initialises a static local once and makes other threads wait for it. An empty result is
    // kept as well, so a failed load is not tried again.
    static const std::vector<StoreGenre> rows = loadStoreGenres();
    return rows;
}

} // namespace

QString toString(AacGenreKind kind)
{
    // The index is not checked, so kind must be one of the values named in the table.
    return QStringLiteral("AacGenreKind.") + QLatin1String(kindNames[int(kind)]);
}

std::optional<QString> id3v1GenreName(int64_t code)
{
    if (code < 0 || code >= id3v1GenreCount) {
        return std::nullopt;
    }
    return QString::fromLatin1(id3v1GenreNames[code]);
}

namespace {

// toInt alone would also take signed text such as "+17", so only digits are let through. A number
// too large for int fails in toInt, and one beyond the table in id3v1GenreName.
std::optional<QString> genreOfCode(const QString &code)
{
    bool ok = false;
    const int number = code.toInt(&ok);
    if (!ok || code.isEmpty()
        || !std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    return id3v1GenreName(number);
}

} // namespace

// Takes a bare code, bracketed references with an optional refinement, or plain text. "17" gives
// "Rock", "(17)(8)" gives "Rock, Jazz", and "(4)Eurodisco" gives "Eurodisco", because a refinement
// replaces the names. Text without a known reference comes back as passed in, untrimmed.
QString resolveId3Genre(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const auto name = genreOfCode(trimmed)) {
        return *name;
    }
    QStringList names;
    qsizetype position = 0;
    // ID3v2 writes "((" for a text that itself begins with a bracket, so it ends the run of
    // references.
    while (position < trimmed.size() && trimmed[position] == u'('
        && !trimmed.mid(position).startsWith(u"((")) {
        const qsizetype close = trimmed.indexOf(u')', position + 1);
        if (close < 0) {
            break;
        }
        const QString reference = trimmed.mid(position + 1, close - position - 1);
        std::optional<QString> name = genreOfCode(reference);
        // RX and CR are the ID3v2 letter codes for remix and cover, matched in upper case only.
        if (!name && reference == u"RX") {
            name = QStringLiteral("Remix");
        } else if (!name && reference == u"CR") {
            name = QStringLiteral("Cover");
        }
        if (!name) {
            break; // an ordinary text in brackets
        }
        names.append(*name);
        // Moves on only past a known reference. In "(4)(live)" the loop stops at the second
        // bracket, so "(live)" is left as the refinement and becomes the result.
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

// lower_bound gives the first row whose id is not below the one wanted, so the id must still be
// compared: with rows 2, 5 and 9, looking up 6 lands on 9 and gives null. The pointer stays valid
// because the table does not change after loading.
const StoreGenre *findStoreGenre(uint64_t id)
{
    const std::vector<StoreGenre> &rows = storeGenres();
    const auto it = std::lower_bound(
        rows.begin(), rows.end(), id, [](const StoreGenre &g, uint64_t v) { return g.id < v; });
    return it != rows.end() && it->id == id ? &*it : nullptr;
}

// This may be the call that loads the table.
int storeGenreCount() { return int(storeGenres().size()); }

// Hands out the shared table itself, in ascending id order, not a copy.
const std::vector<StoreGenre> &storeGenreTable() { return storeGenres(); }
