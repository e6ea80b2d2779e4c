// Source 1: TagLib, with the pictures of each format's own tag.

#include <memory>

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include "library/MetadataSources.h"
#include "library/NativeTagStream.h"

namespace {

// Goes through the wide form, so characters outside Latin-1 are kept.
QString qtext(const TagLib::String &s) { return QString::fromStdWString(s.toWString()); }

// The explicit size keeps zero bytes inside the data, and the copy outlives the tag that owned it.
QByteArray qbytes(const TagLib::ByteVector &v) { return QByteArray(v.data(), int(v.size())); }

// "3/12" into its two numbers.
std::pair<std::optional<qint64>, std::optional<qint64>> numberPair(
    const TagLib::PropertyMap &map, const char *key)
{
    const auto it = map.find(key);
    // A key can stand in the map with an empty list, and front() needs at least one value.
    if (it == map.end() || it->second.isEmpty()) {
        return {};
    }
    // "3/12" gives 3 and 12, "3" gives 3 and no total; anything after a second slash is ignored.
    const QStringList parts = qtext(it->second.front()).split(u'/');
    std::optional<qint64> total;
    if (parts.size() > 1) {
        total = tagInteger(parts[1]);
    }
    return { tagInteger(parts[0]), total };
}

// The values of a field that a tag may hold several times (two ARTIST comments, an ID3v2
// frame of values separated by NUL). The tag's own text joins them with blanks ("Alpha
// Singer Beta Singer"); the property map keeps them apart. The map's values are taken only
// when joined they give the tag's text, since the map may come from another tag of the file
// (the INFO list of a WAV file beside its ID3 chunk).
QStringList fieldValues(
    const TagLib::PropertyMap &properties, const char *key, const TagLib::String &joined)
{
    // When the tag has no text the map is not consulted at all, and the callers leave their field
    // unset.
    if (joined.isEmpty()) {
        return {};
    }
    const auto it = properties.find(key);
    if (it != properties.end() && it->second.size() > 1) {
        // Both ways of joining are tried: the values "Alpha" and "Beta" match a tag text of "Alpha
        // Beta" as well as "Alpha, Beta".
        for (const char *separator : { " ", ", " }) {
            if (it->second.toString(separator) == joined) {
                QStringList values;
                for (const TagLib::String &value : it->second) {
                    values.append(qtext(value));
                }
                return values;
            }
        }
    }
    // A single value, or several that do not add up to the tag's text, end here with that text as
    // the one value.
    return { qtext(joined) };
}

// Only the first APIC frame is looked at, whatever kind of picture it declares.
std::optional<QByteArray> id3v2Picture(TagLib::ID3v2::Tag *tag)
{
    if (!tag) {
        return std::nullopt;
    }
    const auto &frames = tag->frameListMap()["APIC"];
    if (!frames.isEmpty()) {
        // The list holds base-class pointers; the cast gives null for a frame held as another
        // class, and the tag then counts as having no picture.
        if (auto *apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frames.front())) {
            return qbytes(apic->picture());
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> xiphPicture(TagLib::Ogg::XiphComment *comment)
{
    if (comment && !comment->pictureList().isEmpty()) {
        return qbytes(comment->pictureList().front()->data());
    }
    return std::nullopt;
}

// Chooses by the run-time class of the file, since the formats keep pictures in different kinds of
// tag. A format not named here gives nothing. The result is a copy, so it stays valid after the
// file object is gone.
std::optional<QByteArray> pictureOf(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        return mpeg->hasID3v2Tag() ? id3v2Picture(mpeg->ID3v2Tag()) : std::nullopt;
    } else if (auto *wave = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        return wave->hasID3v2Tag() ? id3v2Picture(wave->ID3v2Tag()) : std::nullopt;
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        return aiff->hasID3v2Tag() ? id3v2Picture(aiff->tag()) : std::nullopt;
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        // FLAC can hold pictures in blocks of its own or inside the Vorbis comment; the blocks
        // come first. The comment may be null, which xiphPicture accepts.
        if (!flac->pictureList().isEmpty()) {
            return qbytes(flac->pictureList().front()->data());
        }
        return xiphPicture(flac->xiphComment());
    } else if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file)) {
        return xiphPicture(vorbis->tag());
    } else if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file)) {
        return xiphPicture(opus->tag());
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (mp4->tag() && mp4->tag()->contains("covr")) {
            // The item can exist and still hold no cover, so the list is tested again before
            // front().
            const auto covers = mp4->tag()->item("covr").toCoverArtList();
            if (!covers.isEmpty()) {
                return qbytes(covers.front().data());
            }
        }
    } else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file)) {
        if (asf->tag() && asf->tag()->contains("WM/Picture")) {
            const auto pictures = asf->tag()->attribute("WM/Picture");
            if (!pictures.isEmpty()) {
                return qbytes(pictures.front().toPicture().picture());
            }
        }
    }
    return std::nullopt;
}

// TagLib reports damaged files on stderr; the scan reports them itself.
class QuietListener : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override { }
};

} // namespace

void initNativeTagLibrary()
{
    // TagLib keeps only the pointer, so the listener has to live as long as the library may use
    // it. Being static, it is also the same object on a repeated call.
    static QuietListener listener;
    TagLib::setDebugListener(&listener);
}

// Fills the record from three places: the tag for the plain fields, the property map for repeated
// values and number pairs, and the file object for the picture.
std::optional<CombinedMetadata> readNativeTagMetadata(const QString &path)
{
    try {
        NativeTagStream stream(path);
        if (!stream.isOpen()) {
            return std::nullopt;
        }
        // The reference only borrows the stream. The stream is declared first and therefore
        // destroyed last, an order that must stay.
        const TagLib::FileRef ref(&stream, true, TagLib::AudioProperties::Average);
        if (ref.isNull() || !ref.tag()) {
            return std::nullopt;
        }
        const TagLib::Tag *tag = ref.tag();
        const TagLib::PropertyMap properties = ref.file()->properties();
        CombinedMetadata r;
        const auto text = [](const TagLib::String &s) -> std::optional<QString> {
            return s.isEmpty() ? std::nullopt : std::optional<QString>(qtext(s));
        };
        r.title = text(tag->title());
        if (const QStringList artists = fieldValues(properties, "ARTIST", tag->artist());
            !artists.isEmpty()) {
            // Two artists that the map keeps apart come out as "Alpha Singer, Beta Singer".
            r.artist = artists.join(QStringLiteral(", "));
        }
        r.album = text(tag->album());
        // Several taggers write the Vorbis comment with a blank.
        for (const char *key : { "ALBUMARTIST", "ALBUM ARTIST" }) {
            if (properties.contains(key) && !properties[key].isEmpty()) {
                r.albumArtist = qtext(properties[key].toString(", "));
                break;
            }
        }
        if (ref.audioProperties()) {
            // The length is stored even when it is 0, but only a positive one counts as a stream
            // found.
            r.duration = double(ref.audioProperties()->lengthInMilliseconds());
            r.streamFound = ref.audioProperties()->lengthInMilliseconds() > 0;
        }
        // The map is asked first because it can also give the total. The tag's own number serves
        // only when no number could be read there, and 0 means none.
        std::tie(r.trackNumber, r.trackTotal) = numberPair(properties, "TRACKNUMBER");
        if (!r.trackNumber && tag->track() > 0) {
            r.trackNumber = tag->track();
        }
        std::tie(r.discNumber, r.discTotal) = numberPair(properties, "DISCNUMBER");
        // Here too 0 means that the tag has no year, and the DATE value is tried instead.
        if (tag->year() > 0) {
            r.year = tag->year();
        } else if (const auto date = properties.find("DATE");
                   date != properties.end() && !date->second.isEmpty()) {
            // year() of an APE tag (WavPack, Musepack) reads no DATE item, the map does.
            r.year = tagYear(qtext(date->second.front()));
        }
        QStringList genres;
        for (const QString &value : fieldValues(properties, "GENRE", tag->genre())) {
            // One value may itself name several genres, so each is split and the parts gathered in
            // one list; a value that splits into nothing adds nothing.
            genres.append(splitGenres(value).value_or(QStringList()));
        }
        // An empty list leaves the field unset, so a later source can supply the genres.
        if (!genres.isEmpty()) {
            r.genres = genres;
        }
        r.albumArt = pictureOf(ref.file());
        r.fileSize = stream.fileSize();
        return r;
    } catch (const std::exception &) {
        // A failure here ends this source alone: the caller gets nothing and can ask the next one.
        return std::nullopt;
    }
}
