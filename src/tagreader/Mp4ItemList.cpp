// MP4 user data, meta boxes and item lists (iTunes-style tags).
#include "tagreader/Mp4Box.h"
#include "tagreader/TagText.h"
#include "tagreader/TextDecoding.h"

#include <QHash>
#include <QSet>

namespace {

// Maps an item's four-character type to the key its value is stored under. readIlstItems passes
// the type itself as the fallback, so an item not listed here keeps its own code as key. The
// lookup is exact: case counts, and "xid " needs its trailing space.
const QHash<QString, QString> &itemKeys()
{
    static const QHash<QString, QString> keys = [] {
        // Some literals are split after \xA9 because a hex escape swallows the hex digits that
        // follow it: unsplit, the A of ART would become part of the escape. Names such as nam or
        // gen start with a letter that is not a hex digit and need no split.
        const char *pairs[][2] = { { "\xA9nam", "title" },
            { "\xA9"
              "ART",
                "artist" },
            { "\xA9"
              "alb",
                "album" },
            { "\xA9gen", "genre" }, { "\xA9wrt", "composer" }, { "\xA9too", "encoder" },
            { "desc", "description" },
            { "\xA9"
              "day",
                "year" },
            { "\xA9"
              "cmt",
                "comment" },
            { "aART", "albumArtist" }, { "trkn", "trackNumber" }, { "disk", "discNumber" },
            { "covr", "coverArt" }, { "cpil", "compilation" }, { "tmpo", "tempo" },
            { "purd", "purchaseDate" }, { "pcst", "podcast" }, { "ldes", "longDescription" },
            { "rtng", "rating" }, { "stik", "mediaType" }, { "catg", "category" },
            { "keyw", "keywords" }, { "purl", "podcastUrl" }, { "egid", "episodeGuid" },
            { "tvsh", "tvShow" }, { "tvsn", "tvSeason" }, { "tves", "tvEpisode" },
            { "tvnn", "tvNetwork" }, { "soal", "sortAlbum" }, { "soar", "sortArtist" },
            { "sonm", "sortName" }, { "soco", "sortComposer" }, { "sosn", "sortShow" },
            { "sfID", "storeFrontID" }, { "cnID", "catalogID" }, { "atID", "artistID" },
            { "plID", "playlistID" }, { "geID", "genreID" }, { "xid ", "vendorID" },
            { "cprt", "copyright" }, { "\xA9grp", "grouping" },
            { "\xA9"
              "enc",
                "encodedBy" },
            { "\xA9lyr", "lyrics" }, { "\xA9url", "userURL" }, { "apID", "accountID" },
            { "akID", "accountKind" } };
        QHash<QString, QString> map;
        for (const auto &pair : pairs) {
            // Latin-1 turns the byte A9 into U+00A9, the character that readPlainItem compares
            // with for the genre item. A lone A9 byte is malformed as UTF-8, so decoding it that
            // way would spoil the key.
            map.insert(QString::fromLatin1(pair[0]), QString::fromLatin1(pair[1]));
        }
        return map;
    }();
    return keys;
}

// Keys have the form mean:name, joined as readFreeformItem joins them. An id that is not in the
// table is stored under its own full text.
const QHash<QString, QString> &freeformKeys()
{
    static const QHash<QString, QString> keys = { { QStringLiteral("org.musicbrainz:albumid"),
                                                      QStringLiteral("musicbrainzAlbumID") },
        { QStringLiteral("org.musicbrainz:artistid"), QStringLiteral("musicbrainzArtistID") },
        { QStringLiteral("org.musicbrainz:trackid"), QStringLiteral("musicbrainzTrackID") },
        { QStringLiteral("org.musicbrainz:releasegroupid"),
            QStringLiteral("musicbrainzReleaseGroupID") },
        { QStringLiteral("com.apple.iTunes:iTunNORM"), QStringLiteral("soundCheck") },
        { QStringLiteral("com.apple.iTunes:iTunSMPB"), QStringLiteral("gaplessPlayback") },
        { QStringLiteral("com.apple.iTunes:Encoding Params"), QStringLiteral("encodingParams") } };
    return keys;
}

// The named codes have gaps: 12 and 13, for instance, give Unknown. readPlainItem stores the
// number beside this name, so a code without a name is still kept.
QString mediaKindName(int value)
{
    switch (value) {
    case 0:
        return QStringLiteral("Movie");
    case 1:
        return QStringLiteral("Normal");
    case 2:
        return QStringLiteral("Audiobook");
    case 3:
        return QStringLiteral("Whacked Bookmark");
    case 4:
        return QStringLiteral("Music Video");
    case 5:
        return QStringLiteral("Short Film");
    case 6:
        return QStringLiteral("TV Show");
    case 7:
        return QStringLiteral("Booklet");
    case 8:
        return QStringLiteral("Ringtone");
    case 9:
        return QStringLiteral("Podcast");
    case 10:
        return QStringLiteral("iTunes U");
    case 11:
        return QStringLiteral("eBook");
    case 14:
        return QStringLiteral("Voice Memo");
    case 21:
        return QStringLiteral("Home Video");
    case 36:
        return QStringLiteral("Music");
    default:
        return QStringLiteral("Unknown");
    }
}

// The genre names of the gnre item: codes 1 to 148 name entries 0 to 147 of the ID3v1 list,
// in the spelling that MP4 writers use.
QString codedGenreName(int code)
{
    static const char *names[] = { "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk",
        "Grunge", "Hip-Hop", "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap",
        "Reggae", "Rock", "Techno", "Industrial", "Alternative", "Ska", "Death Metal", "Pranks",
        "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion",
        "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip", "Gospel",
        "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
        "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
        "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
        "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
        "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz",
        "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock",
        "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass",
        "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock",
        "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech",
        "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
        "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
        "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "A capella",
        "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror",
        "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta", "Heavy Metal",
        "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
        "Thrash Metal", "Anime", "JPop", "Synthpop" };
    // Ties the table's length to the range check below; a name added or dropped must change both,
    // or the index could run past the table.
    static_assert(std::size(names) == 148);
    // Codes count from 1 and the array from 0, so code 18 reads names[17], "Rock". Code 0 and
    // codes above 148 fall through to a numbered name such as "Genre 200".
    if (code >= 1 && code <= 148) {
        return QString::fromLatin1(names[code - 1]);
    }
    return QStringLiteral("Genre ") + QString::number(code);
}

// Items listed here are decoded as UTF-8 text whatever type code their data box carries. Items
// that are not listed and have no branch of their own in readPlainItem go by that code instead.
bool isPlainTextItem(const QString &id)
{
    static const QSet<QString> ids = [] {
        QSet<QString> set;
        for (const char *id : { "cprt",
                 "\xA9"
                 "cmt",
                 "purd", "tvsn", "tves", "tvsh", "tvnn", "catg", "desc", "ldes", "keyw", "sonm",
                 "soar", "soal", "soco", "sosn", "\xA9lyr" }) {
            set.insert(QString::fromLatin1(id));
        }
        return set;
    }();
    return ids.contains(id);
}

// Stores value under key; a key met again gathers its values into a list.
void storeGathered(TagMap &map, const QString &key, const QVariant &value)
{
    // A key seen once holds the bare value, the second value turns it into a two-element list, and
    // later ones are appended: a, then [a, b], then [a, b, c]. A first value that was itself a
    // list would be taken for a gathered one.
    QVariant *existing = map.find(key);
    if (!existing) {
        map.insert(key, value);
    } else if (existing->metaType() == QMetaType::fromType<QVariantList>()) {
        valueInPlace<QVariantList>(map, key).append(value);
    } else {
        *existing = QVariantList { *existing, value };
    }
}

// Turns a value into text, a number or raw bytes according to the type code of its data box. An
// invalid QVariant means there is nothing to store, and readPlainItem then leaves the key out.
QVariant decodeByType(uint32_t type, ByteView value)
{
    switch (type) {
    case 1:
        return decodeUtf8OrBase64(value);
    case 2:
        if (auto text = decodeUtf16Be(value)) {
            return *text;
        }
        // Text that does not decode as UTF-16 is kept as Base64, so the entry is a string either
        // way.
        return QString::fromLatin1(value.toByteArray().toBase64());
    case 13:
        return QVariant();
    case 21:
        // Reads the first four bytes as a signed big-endian number; a shorter value yields no
        // entry.
        return value.size() >= 4 ? QVariant(qint64(value.s32be(0))) : QVariant();
    default:
        return value.toByteArray();
    }
}

// Holds both forms of the genre while the items are walked. They may come in either order, so
// readIlstItems chooses between them only after the last item.
struct GenreChoice
{
    std::optional<QString> freeText;
    std::optional<QString> coded;
};

// Collects the mean, name and data children in whatever order they come, then stores one entry. If
// a child is repeated, the last one counts.
void readFreeformItem(MediaTagReader &reader, const Mp4Box &item, TagMap &map)
{
    std::optional<QString> mean;
    std::optional<QString> name;
    std::optional<QString> data;
    const ByteView &view = reader.view;
    qint64 childStart = item.payload;
    while (childStart < item.end()) {
        const Mp4Box child = readBoxHeader(reader, childStart);
        if (!child.valid) {
            // Parts found before the bad child are kept, so an item whose mean and name were
            // already read still gets its entry.
            break;
        }
        if (child.type == u"mean" || child.type == u"name") {
            // The text of mean and name starts four bytes into the payload. That of data starts
            // after eight, the first four being the type code that readPlainItem reads; here the
            // code is ignored and the value is taken as text.
            const QString text = decodeUtf8OrBase64(
                view.clamped(child.payload + 4, child.end() - child.payload - 4));
            (child.type == u"mean" ? mean : name) = text;
        } else if (child.type == u"data") {
            data = decodeUtf8OrBase64(
                view.clamped(child.payload + 8, child.end() - child.payload - 8));
        }
        childStart = child.end();
    }
    // Without both parts there is no id to store under. Missing data does not drop the entry: it
    // is stored with the cleaned form of an empty string.
    if (!mean || !name) {
        return;
    }
    const QString id = *mean + u':' + *name;
    if (id == u"com.apple.iTunes:iTunEXTC" || id == u"com.apple.iTunes:iTunMOVI") {
        return;
    }
    // With mean com.apple.iTunes and name iTunNORM the id is com.apple.iTunes:iTunNORM and the key
    // soundCheck. This bypasses storeGathered, so a repeated id does not build a list.
    map.insert(freeformKeys().value(id, id), cleanTagText(data.value_or(QString())));
}

// Handles each data child of an item in turn. Branches that set entry fall through to the shared
// cleaning and storing at the end; cover, track, disc and genre write their own result and
// continue.
void readPlainItem(
    MediaTagReader &reader, const Mp4Box &item, const QString &key, TagMap &map, GenreChoice &genre)
{
    const ByteView &view = reader.view;
    const QString &id = item.type;
    qint64 childStart = item.payload;
    while (childStart < item.end()) {
        const Mp4Box child = readBoxHeader(reader, childStart);
        if (!child.valid) {
            return;
        }
        // Advanced before any branch, because the continue statements below would otherwise read
        // the same child again.
        childStart = child.end();
        if (child.type != u"data") {
            continue;
        }
        // The payload opens with the type code and four more bytes, so 8 bytes or fewer leave no
        // value. With an 8-byte header, a size of 16 stops here and a size of 17 gives one value
        // byte.
        if (child.size - (child.payload - child.start) <= 8) {
            return;
        }
        const uint32_t type = view.u32be(child.payload);
        const ByteView value = view.sub(child.payload + 8, child.end() - child.payload - 8);
        QVariant entry;
        // The picture goes under "cover" in a map of its own, not under the key passed in, and its
        // type code is not consulted.
        if (id == u"covr") {
            TagMap cover;
            cover.insert(QStringLiteral("bytes"), value.toByteArray());
            map.insert(QStringLiteral("cover"), toVariant(cover));
            continue;
        } else if (id == u"trkn" || id == u"disk") {
            // The number sits in bytes 2 and 3 and the total in bytes 4 and 5: 00 00 00 03 00 0C
            // is number 3 of 12. A value under six bytes stores neither.
            if (value.size() >= 6) {
                const bool track = id == u"trkn";
                map.insert(track ? QStringLiteral("trackNumber") : QStringLiteral("discNumber"),
                    qint64(value.u16be(2)));
                const qint64 total = value.u16be(4); // 0: no total given
                // A total of zero still creates the key, with an invalid QVariant as its value.
                map.insert(track ? QStringLiteral("trackTotal") : QStringLiteral("discTotal"),
                    total ? QVariant(total) : QVariant());
            }
            continue;
        } else if (isPlainTextItem(id)) {
            entry = decodeUtf8OrBase64(value);
        } else if (id == u"tmpo") {
            if (value.size() >= 2) {
                entry = qint64(value.u16be(0));
            }
        } else if (id == u"cpil" || id == u"pgap" || id == u"pcst" || id == u"hdvd"
            || id == u"stik") {
            // Takes the last byte, so a one-byte 01 and a four-byte 00 00 00 01 both give 1. The
            // index needs a non-empty value, which is why the payload check above must come first.
            const int number = value.u8(value.size() - 1);
            TagMap kind;
            kind.insert(QStringLiteral("value"), qint64(number));
            kind.insert(QStringLiteral("description"), mediaKindName(number));
            entry = toVariant(kind);
        } else if (id == u"\u00A9gen") {
            // Only noted here; readIlstItems stores the genre once both forms have had their
            // chance.
            genre.freeText = cleanTagText(decodeUtf8OrBase64(value));
            continue;
        } else if (id == u"gnre") {
            if (value.size() >= 2) {
                // The code is taken from the second byte: 00 12 is 18, "Rock".
                genre.coded = codedGenreName(value.u8(1));
            }
            continue;
        } else {
            entry = decodeByType(type, value);
        }
        // Only strings are cleaned; numbers, maps and raw bytes pass unchanged.
        if (entry.metaType() == QMetaType::fromType<QString>()) {
            entry = cleanTagText(entry.toString());
        }
        // Drops values that gave no result, such as a tempo shorter than two bytes, so they
        // neither create a key nor add an empty element to a gathered list.
        if (entry.isValid()) {
            storeGathered(map, key, entry);
        }
    }
}

} // namespace

// Walks the items by their box ends, and stops at the first invalid header with what it has
// gathered so far. The genre is inserted last, since it depends on two different items.
TagMap readIlstItems(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap map;
    GenreChoice genre;
    qint64 itemStart = box.payload;
    while (itemStart < box.end()) {
        const Mp4Box item = readBoxHeader(reader, itemStart);
        if (!item.valid) {
            break;
        }
        const QString key = itemKeys().value(item.type, item.type);
        if (item.type == u"----") {
            readFreeformItem(reader, item, map);
        } else {
            readPlainItem(reader, item, key, map, genre);
        }
        itemStart = item.end();
        reader.position = itemStart;
    }
    // Free text wins over the coded genre wherever the two stand in the list. Free text that is
    // empty after cleaning does not count, so the code is used then.
    if (genre.freeText && !genre.freeText->isEmpty()) {
        map.insert(QStringLiteral("genre"), *genre.freeText);
    } else if (genre.coded) {
        map.insert(QStringLiteral("genre"), *genre.coded);
    }
    return map;
}

TagMap readMetaAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap map;
    if (!reader.view.has(box.payload, 4)) {
        return map;
    }
    qint64 childStart = box.payload + 4;
    // The children start after four leading bytes. A child is tried only if more than 8 bytes are
    // left, that is, more than a bare box header.
    while (childStart + 8 < box.end()) {
        const Mp4Box child = readBoxHeader(reader, childStart);
        if (!child.valid) {
            // Step past the header bytes that were read and try again: writers that pad or
            // misplace a child still have their item list found.
            childStart = reader.position + 1;
            continue;
        }
        if (child.type == u"ilst") {
            map.merge(readIlstItems(reader, child));
        }
        childStart = child.end();
    }
    // The position is only ever moved forward here, never back over bytes already read.
    reader.position = qMax(reader.position, childStart);
    return map;
}

// Uses reader.position itself as the cursor, so each branch has to leave it past the child it
// handled.
TagMap readUdtaAtom(MediaTagReader &reader, const Mp4Box &box)
{
    TagMap map;
    QVariantList chapters;
    reader.position = box.payload;
    while (reader.position < box.end()) {
        const Mp4Box child = readBoxHeader(reader, reader.position);
        if (!child.valid) {
            break;
        }
        if (child.type == u"meta") {
            reader.position = child.payload + 4;
            while (reader.position < child.end()) {
                const Mp4Box inner = readBoxHeader(reader, reader.position);
                if (!inner.valid) {
                    break;
                }
                if (inner.type == u"ilst") {
                    map.merge(readIlstItems(reader, inner));
                }
                // Set from the box end because readIlstItems moves the position while it reads;
                // the next child must start where this one ends, however far that call got.
                reader.position = inner.end();
            }
        } else if (child.type == u"chap" || child.type == u"chpl") {
            chapters.append(toVariant(readChapterAtom(reader, child)));
            // If the chapter reader left the position at or before the start of the box, step over
            // the box; otherwise this loop would read the same chapter box for ever.
            if (reader.position <= child.start) {
                reader.position = child.end();
            }
        } else {
            reader.position = child.end();
        }
    }
    // The chapters key exists only if a chapter box was met; each such box adds one element.
    if (!chapters.isEmpty()) {
        map.insert(QStringLiteral("chapters"), chapters);
    }
    return map;
}
