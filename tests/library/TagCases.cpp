/*
 * Builds small media files with known tags, covers and lengths, and checks what the library stored
 * for them. The case lists pair a file name and a function that makes the file with the values
 * expected in the database. The makers let FFmpeg write a short tone and, where it can't produce
 * the wanted tags, patch the bytes afterwards; they return false when a step they check fails. The
 * functions in a case run only when called with a path, so they capture what they need by value.
 * expectStored comes last, once the file has been made and imported, and compares the track's row,
 * the log and the cover with the case.
 */
#include "TagCases.h"

#include <QBuffer>

#include "playback/PlayQueue.h"

// Reads four bytes, highest first: 00 00 01 02 gives 258. The bytes are taken as unsigned and
// widened before the shift, so values from 0x80 up neither extend their sign nor overflow an int.
// Nothing is checked here: the caller makes sure that at + 4 lies within the array.
quint32 be32(const QByteArray &bytes, qsizetype at)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData()) + at;
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

// The counterpart of be32: the shifts run 24, 16, 8, 0, so the highest byte lands first. It
// overwrites in place and does not lengthen the array, so the four bytes must exist already.
void setBe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = char(value >> (24 - 8 * i));
    }
}

namespace {

// The offset of the first box of the given type among the boxes from begin to end.
qsizetype findBox(const QByteArray &bytes, qsizetype begin, qsizetype end, const QByteArray &type)
{
    // A box starts with a four-byte size, which counts its own header, and a four-byte type. The
    // loop needs those 8 bytes to lie before end, and it steps from sibling to sibling without
    // looking inside a box.
    for (qsizetype at = begin; at + 8 <= end;) {
        const quint32 size = be32(bytes, at);
        if (bytes.mid(at + 4, 4) == type) {
            return at;
        }
        // A size below 8 can't cover the header. MP4 uses 0 for a box that runs to the end of the
        // file and 1 for a 64-bit size; neither is followed here, and a 0 would keep the loop on
        // the same spot forever.
        if (size < 8) {
            return -1;
        }
        at += size;
    }
    return -1;
}

// FFmpeg wants the option repeated before every "key=value" pair, so two tags become four
// arguments. An empty list gives no arguments.
QStringList metadata(const QStringList &tags)
{
    QStringList args;
    for (const QString &tag : tags) {
        args << "-metadata" << tag;
    }
    return args;
}

} // namespace

// Walks down the path from the outermost box, searching for each type only inside the box found
// before it, then puts the child at the end of the innermost one. The path must name at least one
// box. Both ways to return false come before the first change, so bytes is then as it was.
bool appendToMp4Box(QByteArray &bytes, const QList<QByteArray> &path, const QByteArray &child)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    QList<qsizetype> boxes;
    for (const QByteArray &type : path) {
        const qsizetype at = findBox(bytes, begin, end, type);
        if (at < 0) {
            return false;
        }
        boxes.append(at);
        // The next search starts behind this box's header. A full box has four more bytes, its
        // version and flags, before its children; starting at 8 in meta would read those as a box
        // size.
        begin = at + (type == "meta" ? 12 : 8); // meta is a full box
        end = at + be32(bytes, at);
    }
    // The outermost box has to be the last in the file. The insertion moves everything behind it,
    // and moov holds absolute file offsets of the sound, which would then point to the wrong
    // bytes.
    if (boxes.first() + be32(bytes, boxes.first()) != bytes.size()) {
        return false;
    }
    // The child goes in behind the start of every box on the path, so the offsets collected above
    // still hold. Each of those boxes contains the child and must grow by its size: a child of 24
    // bytes adds 24 to all four sizes of moov, udta, meta and ilst.
    bytes.insert(end, child);
    for (const qsizetype at : boxes) {
        setBe32(bytes, at, be32(bytes, at) + quint32(child.size()));
    }
    return true;
}

// Lets FFmpeg encode the tone, then rebuilds the chain of metadata blocks with the given comments
// in place of the encoder's. Comments are passed on as a list, so a key such as ARTIST can occur
// more than once.
bool TagCaseTest::flacWithComments(const QString &file, const QList<QByteArray> &comments)
{
    if (!ffmpegTone(file, { "-c:a", "flac", "-map_metadata", "-1" })) {
        return false;
    }
    const QByteArray bytes = readFileBytes(file);
    QByteArray out = "fLaC";
    qsizetype at = 4;
    // Each block has a four-byte header: the top bit of the first byte marks the last block, the
    // other seven bits are the type, and the next three bytes are the length without the header. A
    // first byte of 0x84 is thus a last block of type 4. When the loop ends behind the last block,
    // at stands on the first sound frame.
    for (bool last = false; !last && at + 4 <= bytes.size();) {
        last = uchar(bytes[at]) & 0x80;
        const int type = uchar(bytes[at]) & 0x7f;
        const qsizetype length = qsizetype(be32(bytes, at) & 0xffffff);
        if (type != 4) { // every block but the encoder's comments, none of them the last now
            // Writing the bare type clears the top bit; the three length bytes and the content are
            // copied as they are. The new comment block is added behind these and carries the mark
            // of the last block instead.
            out += char(type) + bytes.mid(at + 1, 3 + length);
        }
        at += 4 + length;
    }
    out += flacBlock(4, true, vorbisComments("test", comments));
    writeFileBytes(file, out + bytes.mid(at));
    return true;
}

// Puts the tag in front of an MP3 for which FFmpeg was told to write neither an ID3v2 nor an ID3v1
// tag, so the names can only come from the given bytes. The tag is not checked, which lets cases
// pass in malformed ones.
bool TagCaseTest::mp3WithTag(const QString &file, const QByteArray &tag)
{
    if (!ffmpegTone(file,
            { "-c:a", "libmp3lame", "-map_metadata", "-1", "-id3v2_version", "0", "-write_id3v1",
                "0" })) {
        return false;
    }
    writeFileBytes(file, tag + readFileBytes(file));
    return true;
}

// Makes a WAV file with the tag in an "id3 " chunk at its end. With infoTags, FFmpeg also writes
// those into the file's own INFO list, giving two sources of names; without them the list is empty
// and metadata is switched off.
bool TagCaseTest::waveWithTag(
    const QString &file, const QByteArray &tag, const QStringList &infoTags)
{
    const QStringList tagArgs
        = infoTags.isEmpty() ? QStringList { "-map_metadata", "-1" } : metadata(infoTags);
    if (!ffmpegTone(file, QStringList { "-c:a", "pcm_s16le" } + tagArgs)) {
        return false;
    }
    QByteArray bytes = readFileBytes(file) + riffChunk("id3 ", tag);
    // The RIFF size at offset 4 is little-endian and leaves out the first 8 bytes: a file of 1000
    // bytes says 992. It is written after the chunk was appended, as otherwise the chunk would lie
    // outside the size the file claims.
    bytes.replace(4, 4, ByteBuilder().u32le(uint32_t(bytes.size() - 8)).build());
    writeFileBytes(file, bytes);
    return true;
}

// Adds a cover item without picture data to the tags FFmpeg wrote. This relies on FFmpeg having
// made the whole path down to ilst and having put moov last; if either does not hold, the result
// is false and the file stays as FFmpeg left it.
bool TagCaseTest::m4aWithEmptyCover(const QString &file, const QStringList &tagArgs)
{
    if (!ffmpegTone(file, QStringList { "-c:a", "aac" } + tagArgs)) {
        return false;
    }
    QByteArray bytes = readFileBytes(file);
    if (!appendToMp4Box(bytes, { "moov", "udta", "meta", "ilst" }, mp4Item("covr", {}, 13))) {
        return false;
    }
    writeFileBytes(file, bytes);
    return true;
}

// A picture of 64 by 64 pixels in a single colour, so that the middle pixel is enough to recognise
// it. JPEG is lossy, so the colour read back may differ a little from the one given.
QByteArray TagCaseTest::jpegBytes(const QColor &colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return buffer.data();
}

QByteArray TagCaseTest::apicFrame(const QColor &colour, int version)
{
    // The content in order: text encoding 0, the MIME type with its closing zero, picture type 3
    // for the front cover, an empty description that is just its closing zero, then the picture.
    // Leaving out one of the zeros would make a reader take picture bytes for text.
    return id3Frame("APIC",
        ByteBuilder().u8(0).text("image/jpeg").u8(0).u8(3).u8(0).bytes(jpegBytes(colour)), version);
}

// The cover has to be a file for the encoder, so it is written beside the song for as long as the
// song is being made. It is removed even when that failed, or it would stay in the folder as a
// picture of its own.
bool TagCaseTest::taggedMp3(
    const QString &file, const QStringList &tags, std::optional<QColor> cover)
{
    QString picture;
    if (cover) {
        picture = file + ".cover.jpg";
        writeFileBytes(picture, jpegBytes(*cover));
    }
    const bool made = mp3(file, metadata(tags), picture);
    if (cover) {
        QFile::remove(picture);
    }
    return made;
}

QList<TagCaseTest::Case> TagCaseTest::severalValueAndYearCases()
{
    // The lengths are given because a QByteArray made from a plain literal stops at the first zero
    // byte. They count that separator: 12 + 1 + 11 = 24 for the artists and 4 + 1 + 3 = 8 for the
    // genres.
    const QByteArray twoArtists("Alpha Singer\0Beta Singer", 24);
    const QByteArray twoGenres("Rock\0Pop", 8);
    const auto severalId3 = [=](int version) {
        // Encoding 3, UTF-8, exists only from ID3v2.4 on; a version 2.3 tag gets 0, Latin-1. The
        // texts are plain ASCII, so their bytes are the same in both.
        const int utf8 = version == 4 ? 3 : 0;
        return id3Tag(version,
            id3TextFrame("TIT2", "Two Voices", utf8, version)
                + id3TextFrame("TPE1", twoArtists, utf8, version)
                + id3TextFrame("TCON", twoGenres, utf8, version)
                + id3TextFrame("TALB", "Duets", utf8, version)
                + id3TextFrame("TPE2", "Duet Makers", utf8, version));
    };
    // The inner function copies args and tags, as it runs long after this list has been returned.
    const auto clip = [](const QStringList &args, const QStringList &tags) {
        return [=](const QString &file) { return video(file, args + metadata(tags)); };
    };
    // After the file name and its maker come title, artist, album artist, album, genre, year and
    // length in seconds, then the cover's colour where one is expected. The several-value files
    // must all read alike: artists joined with " / ", genres with ", ". Where the file names no
    // album artist, the track's artist is expected in its place.
    return {
        { "several.flac",
            [](const QString &file) {
                return flacWithComments(file,
                    { "TITLE=Two Voices", "ARTIST=Alpha Singer", "ARTIST=Beta Singer", "GENRE=Rock",
                        "GENRE=Pop", "ALBUM=Duets", "ALBUMARTIST=Duet Makers" });
            },
            "Two Voices", "Alpha Singer / Beta Singer", "Duet Makers", "Duets", "Rock, Pop", {},
            1.0 },
        { "several-v24.mp3", [=](const QString &file) { return mp3WithTag(file, severalId3(4)); },
            "Two Voices", "Alpha Singer / Beta Singer", "Duet Makers", "Duets", "Rock, Pop", {},
            1.0 },
        { "several-v23.mp3", [=](const QString &file) { return mp3WithTag(file, severalId3(3)); },
            "Two Voices", "Alpha Singer / Beta Singer", "Duet Makers", "Duets", "Rock, Pop", {},
            1.0 },
        // One value stays as written.
        { "one-value.mp3",
            [](const QString &file) {
                // The slash is part of a single value here, so it must come back without the
                // spaces that joining two values would add.
                return mp3WithTag(file,
                    id3Tag(3,
                        id3TextFrame("TIT2", "One Voice")
                            + id3TextFrame("TPE1", "Alpha Singer/Beta Singer")
                            + id3TextFrame("TALB", "Solo") + id3TextFrame("TCON", "Jazz")));
            },
            "One Voice", "Alpha Singer/Beta Singer", "Alpha Singer/Beta Singer", "Solo", "Jazz", {},
            1.0 },
        { "spaced.flac",
            [](const QString &file) {
                // The key is spelled with a space, unlike ALBUMARTIST above, and must still be
                // taken as the album artist.
                return flacWithComments(file,
                    { "TITLE=Spaced", "ARTIST=Spacer", "ALBUM=Gaps",
                        "ALBUM ARTIST=The Spaced Band" });
            },
            "Spaced", "Spacer", "The Spaced Band", "Gaps", "", {}, 1.0 },
        { "dated.wav",
            [](const QString &file) {
                // Only the year of the full date is expected: 2017-05-04 gives 2017.
                return ffmpegTone(file,
                    QStringList { "-c:a", "pcm_s16le" }
                        + metadata({ "title=Dated Wave", "artist=Wave Maker", "album=Waves",
                            "date=2017-05-04" }));
            },
            "Dated Wave", "Wave Maker", "Wave Maker", "Waves", "", 2017, 1.0 },
        { "dated.wv",
            [](const QString &file) {
                return ffmpegTone(file,
                    QStringList { "-c:a", "wavpack" }
                        + metadata({ "title=Dated Pack", "artist=Pack Maker", "album=Packs",
                            "date=2016" }));
            },
            "Dated Pack", "Pack Maker", "Pack Maker", "Packs", "", 2016, 1.0 },
        { "clip.mkv", clip({}, { "title=Mkv Clip", "artist=Mkv Artist", "album=Mkv Album" }),
            "Mkv Clip", "Mkv Artist", "Mkv Artist", "Mkv Album", "", {}, 1.0 },
        { "clip.webm",
            clip({ "-c:v", "libvpx" },
                { "title=Webm Clip", "artist=Webm Artist", "album=Webm Album" }),
            "Webm Clip", "Webm Artist", "Webm Artist", "Webm Album", "", {}, 1.0 },
        { "clip.ogg",
            clip({ "-c:v", "libtheora" },
                { "title=Theora Clip", "artist=Theora Artist", "album=Theora Album" }),
            "Theora Clip", "Theora Artist", "Theora Artist", "Theora Album", "", {}, 1.0 },
    };
}

QList<TagCaseTest::Case> TagCaseTest::pictureCases()
{
    return {
        { "picture.wav",
            [](const QString &file) {
                return waveWithTag(file,
                    id3Tag(3,
                        id3TextFrame("TIT2", "Wave Picture") + id3TextFrame("TPE1", "Painter")
                            + id3TextFrame("TALB", "Wave Gallery") + apicFrame(Qt::red)));
            },
            "Wave Picture", "Painter", "Painter", "Wave Gallery", "", {}, 1.0, QColor(Qt::red) },
        { "picture.aiff",
            [](const QString &file) {
                const QString cover = file + ".cover.jpg";
                writeFileBytes(cover, jpegBytes(Qt::blue));
                // The picture is a second input, and both inputs have to be mapped for sound and
                // picture to end up in the file. Copying the video stream keeps the JPEG as it is,
                // and the AIFF muxer writes the ID3v2 tag that holds it only when told to.
                const bool made = ffmpeg(tone() + QStringList { "-i", cover },
                    QStringList { "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v",
                        "attached_pic", "-write_id3v2", "1" }
                        + metadata(
                            { "title=Aiff Picture", "artist=Painter", "album=Aiff Gallery" }),
                    file);
                QFile::remove(cover);
                return made;
            },
            "Aiff Picture", "Painter", "Painter", "Aiff Gallery", "", {}, 1.0, QColor(Qt::blue) },
        // A picture of no bytes is none: the folder's picture is the cover, or there is none.
        { "empty-cover.m4a",
            [](const QString &file) {
                return m4aWithEmptyCover(file,
                    metadata({ "title=Empty Cover", "artist=Painter", "album=Empty Gallery" }));
            },
            "Empty Cover", "Painter", "Painter", "Empty Gallery", "", {}, 1.0, QColor(Qt::green),
            QColor(Qt::green) },
        { "empty-cover-alone.m4a",
            [](const QString &file) {
                // The same kind of file as the one before, but with no colour expected, so
                // expectStored wants no cover to be found.
                return m4aWithEmptyCover(
                    file, metadata({ "title=Alone", "artist=Painter", "album=Bare Gallery" }));
            },
            "Alone", "Painter", "Painter", "Bare Gallery", "", {}, 1.0 },
        { "picture.mp3",
            [](const QString &file) {
                return mp3WithTag(file,
                    id3Tag(3,
                        id3TextFrame("TIT2", "Mpeg Picture") + id3TextFrame("TPE1", "Painter")
                            + id3TextFrame("TALB", "Mpeg Gallery") + apicFrame(Qt::yellow)));
            },
            "Mpeg Picture", "Painter", "Painter", "Mpeg Gallery", "", {}, 1.0, QColor(Qt::yellow) },
    };
}

QList<TagCaseTest::Case> TagCaseTest::albumCases()
{
    const auto song = [](QStringList tags, std::optional<QColor> cover) {
        return [=](const QString &file) { return taggedMp3(file, tags, cover); };
    };
    // Two albums called "Best Of" by different artists must keep separate covers. The tracks
    // without an album are both expected under "Singles", yet each with its own picture. In "Hits"
    // only the first file has a picture, and the second must show it too.
    return {
        { "best-of-ann.mp3", song({ "title=Ann's Best", "artist=Ann", "album=Best Of" }, Qt::red),
            "Ann's Best", "Ann", "Ann", "Best Of", "", {}, 1.0, QColor(Qt::red) },
        { "best-of-bob.mp3", song({ "title=Bob's Best", "artist=Bob", "album=Best Of" }, Qt::blue),
            "Bob's Best", "Bob", "Bob", "Best Of", "", {}, 1.0, QColor(Qt::blue) },
        { "single-ann.mp3", song({ "title=Ann Alone", "artist=Ann" }, Qt::yellow), "Ann Alone",
            "Ann", "Ann", "Singles", "", {}, 1.0, QColor(Qt::yellow) },
        { "single-bob.mp3", song({ "title=Bob Alone", "artist=Bob" }, Qt::cyan), "Bob Alone", "Bob",
            "Bob", "Singles", "", {}, 1.0, QColor(Qt::cyan) },
        // An album with an album artist stays one album with one cover.
        { "hits-cy.mp3",
            song({ "title=Cy's Hit", "artist=Cy", "album_artist=Various Artists", "album=Hits" },
                Qt::magenta),
            "Cy's Hit", "Cy", "Various Artists", "Hits", "", {}, 1.0, QColor(Qt::magenta) },
        { "hits-di.mp3",
            song({ "title=Di's Hit", "artist=Di", "album_artist=Various Artists", "album=Hits" },
                {}),
            "Di's Hit", "Di", "Various Artists", "Hits", "", {}, 1.0, QColor(Qt::magenta) },
    };
}

// With no tags, the names come from the file name: "Plain Artist - Plain Title" is split into
// artist and title, while a name without the dash becomes the title and the artist is "Various
// Artists". The length passed to ffmpegTone is the one expected back, 2 and 1.5 seconds.
QList<TagCaseTest::Case> TagCaseTest::untaggedCases()
{
    return {
        { "Plain Artist - Plain Title.wav",
            [](const QString &file) {
                return ffmpegTone(file, { "-c:a", "pcm_s16le", "-map_metadata", "-1" }, 2.0);
            },
            "Plain Title", "Plain Artist", "Plain Artist", "Singles", "", 0, 2.0, QColor(Qt::green),
            QColor(Qt::green) },
        { "Untagged Song.mp3",
            [](const QString &file) {
                return ffmpegTone(file,
                    { "-c:a", "libmp3lame", "-map_metadata", "-1", "-id3v2_version", "0",
                        "-write_id3v1", "0" },
                    1.5);
            },
            "Untagged Song", "Various Artists", "Various Artists", "Singles", "", 0, 1.5,
            QColor(Qt::blue), QColor(Qt::blue) },
    };
}

// Files named like songs whose content is none; the null title tells expectStored that they must
// not be stored. In the AppleDouble file the offsets have to fit the layout: 26 bytes of header
// and two entries of 12 put the first content at 50, its 32 bytes put the second at 82, and the
// last run of zeros fills the file up to 4096 bytes.
QList<TagCaseTest::Case> TagCaseTest::noMediaCases()
{
    const auto bytes = [](QByteArray content) {
        return [=](const QString &file) {
            writeFileBytes(file, content);
            return true;
        };
    };
    // What a Mac leaves beside a copied song: the Finder's information and an empty
    // resource fork, in an AppleDouble file.
    const QByteArray appleDouble = ByteBuilder()
                                       .u32be(0x00051607)
                                       .u32be(0x00020000)
                                       .text("Mac OS X        ")
                                       .u16be(2)
                                       .u32be(9)
                                       .u32be(50)
                                       .u32be(32)
                                       .u32be(2)
                                       .u32be(82)
                                       .u32be(286)
                                       .text("MPG3hook")
                                       .zeros(24 + 256)
                                       .text("This resource fork intentionally left blank   ")
                                       .zeros(4096 - 50 - 32 - 256 - 46);
    const QByteArray damagedId3("ID3\x04\x00\x00\x7f\x7f\x7f\x7f garbage", 20);
    return {
        { "._01 Song.mp3", bytes(appleDouble), nullptr },
        { "liner notes.flac", bytes("These are the liner notes, not a song.\n"), nullptr },
        { "empty.mp3", bytes({}), nullptr },
        { "photo.ogg", bytes(jpegBytes(Qt::gray)), nullptr },
        { "damaged.mp3", bytes(damagedId3), nullptr },
    };
}

namespace {

// An ID3v2.3 tag whose size is written as a plain number instead of in 7-bit groups, as some
// writers do. Between 128 and 255 bytes its last size byte has the top bit set: the native
// tag library then reads no tag at all, and the byte-buffer reader, which takes the size
// bytes whole, reads this one. Frames shorter than 128 bytes are padded to 200.
QByteArray plainSizedId3Tag(const QByteArray &frames)
{
    // Frames of 90 bytes get 110 of padding, so the size is 200, or 0xC8, with the top bit set.
    // Frames of 128 to 255 bytes need none. From 256 on the last size byte can be anything, so
    // callers keep their frames below that.
    const qsizetype padding = frames.size() < 128 ? 200 - frames.size() : 0;
    QByteArray tag = id3Tag(3, frames, int(padding));
    // Overwrites the size that id3Tag wrote at offset 6, behind "ID3", the version and the flags.
    // The size covers frames and padding but not the 10 bytes of the header.
    setBe32(tag, 6, quint32(frames.size() + padding));
    return tag;
}

// Makes the WAV file one as a recorder that was cut off leaves it: the sizes of the RIFF and
// data chunks never written (all bits set), its tag in an "id3 " chunk before the sound.
bool unsizeWave(const QString &file, const QByteArray &tag)
{
    const QByteArray bytes = readFileBytes(file);
    const auto le32 = [&bytes](qsizetype at) {
        return qsizetype(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8 | uchar(bytes[at + 2]) << 16
            | quint32(uchar(bytes[at + 3])) << 24);
    };
    // The chunks start behind "RIFF", the size and "WAVE". Each step skips the 8-byte header, the
    // content and the pad byte that follows content of odd length: a chunk of 16 bytes at 12 leads
    // to 36. Without a data chunk the file is left alone and the result is false.
    qsizetype at = 12;
    while (at + 8 <= bytes.size() && bytes.mid(at, 4) != "data") {
        at += 8 + le32(at + 4) + le32(at + 4) % 2;
    }
    if (at + 8 > bytes.size()) {
        return false;
    }
    const QByteArray unknown("\xff\xff\xff\xff", 4);
    // Everything before the data chunk is kept, the tag goes in right behind it, and the samples
    // follow the new header unchanged. The tag has to come before the sound: with the data size
    // unknown, a reader can't tell where a chunk behind it would begin.
    writeFileBytes(file,
        "RIFF" + unknown + "WAVE" + bytes.mid(12, at - 12) + riffChunk("id3 ", tag) + "data"
            + unknown + bytes.mid(at + 8));
    return true;
}

} // namespace

QList<TagCaseTest::Case> TagCaseTest::readsLessCases()
{
    const auto text
        = [](const char *id, const QByteArray &value) { return id3TextFrame(id, value); };
    const auto wide = [](const char *id, const QString &value) {
        return id3TextFrame(id, ByteBuilder().utf16le(value), 1); // no byte-order mark
    };
    // The title frame claims the first four bytes of the sound behind the tag.
    const QByteArray gluedTitle("\0Glued Title\0", 13);
    const QByteArray gluedFrame = ByteBuilder()
                                      .text("TIT2")
                                      .u32be(uint32_t(gluedTitle.size() + 4))
                                      .u16be(0)
                                      .bytes(gluedTitle);
    // With its 120 letters this frame alone takes the tag past 128 bytes, so plainSizedId3Tag adds
    // no padding. Padding would put zeros instead of sound behind the title frame.
    const QByteArray filler
        = id3Frame("COMM", ByteBuilder().u8(0).text("eng").u8(0).bytes(QByteArray(120, 'c')));
    return {
        // The native tag library measures no length in these; FFmpeg does.
        { "flac-in.ogg",
            [](const QString &file) {
                return ffmpegTone(file,
                    QStringList { "-c:a", "flac" }
                        + metadata({ "title=Ogg Flac", "artist=Flac Band", "album=Ogg Album" }),
                    2.0);
            },
            "Ogg Flac", "Flac Band", "Flac Band", "Ogg Album", "", {}, 2.0 },
        { "unsized.wav",
            [=](const QString &file) {
                return ffmpegTone(file, { "-c:a", "pcm_s16le", "-map_metadata", "-1" }, 2.0)
                    && unsizeWave(
                        file, id3Tag(3, text("TIT2", "Unsized Wave") + text("TPE1", "Recorder")));
            },
            "Unsized Wave", "Recorder", "Recorder", "Singles", "", {}, 2.0 },
        // Texts read by the byte-buffer reader: no sound bytes glued to a title, the values of
        // a frame kept apart, no empty title.
        { "glued-title.mp3",
            [=](const QString &file) {
                return mp3WithTag(file,
                    plainSizedId3Tag(text("TPE1", "Glue Artist") + text("TALB", "Glue Album")
                        + filler + gluedFrame));
            },
            "Glued Title", "Glue Artist", "Glue Artist", "Glue Album", "", {}, 1.0 },
        { "several-values.mp3",
            [=](const QString &file) {
                // Repeated values count once: two equal genres give "Rock" and two equal years
                // 2009, while different values are joined. The title's 34 bytes include a closing
                // zero, which must not add an empty fourth value. The year's literal is in two
                // parts because "\02009" would be read as an octal escape.
                return mp3WithTag(file,
                    plainSizedId3Tag(
                        text("TIT2", QByteArray("First Song\0Second Song\0Third Song", 34))
                        + text("TPE1", QByteArray("Alpha\0Beta\0Gamma", 16))
                        + text("TALB", "Medley")
                        + text("TYER",
                            QByteArray("2009\0"
                                       "2009",
                                9))
                        + text("TCON", QByteArray("Rock\0Rock", 9))));
            },
            "First Song / Second Song / Third Song", "Alpha / Beta / Gamma", "Alpha / Beta / Gamma",
            "Medley", "Rock", 2009, 1.0 },
        { "untitled.mp3",
            [=](const QString &file) {
                // The title frame holds only its encoding byte, so the title has to come from the
                // file name.
                return mp3WithTag(file,
                    plainSizedId3Tag(id3Frame("TIT2", QByteArray(1, '\0')) + text("TPE1", "Someone")
                        + text("TALB", "Something")));
            },
            "untitled", "Someone", "Someone", "Something", "", {}, 1.0 },
        // Names the first source with a record lacks, filled from the next that has them.
        { "info-artist.wav",
            [=](const QString &file) {
                // The "id3 " chunk has just a title; artist and album must be filled in from the
                // INFO list.
                return waveWithTag(file, id3Tag(3, text("TIT2", "Chunk Title")),
                    { "artist=Info Artist", "album=Info Album" });
            },
            "Chunk Title", "Info Artist", "Info Artist", "Info Album", "", {}, 1.0 },
        { "wide-texts.mp3",
            [=](const QString &file) {
                return mp3WithTag(file,
                    id3Tag(3,
                        wide("TIT2", "Wide Title") + wide("TPE1", "Wide Artist")
                            + wide("TALB", "Wide Album") + wide("TPE2", "Wide Band")));
            },
            "Wide Title", "Wide Artist", "Wide Band", "Wide Album", "", {}, 1.0 },
        // Only FFmpeg reads these; the album and the genre sit on the sound's stream.
        { "stream-tags.webm",
            [](const QString &file) {
                return ffmpegTone(file,
                    QStringList { "-c:a", "libopus" }
                        + metadata({ "title=Web Title", "artist=Web Artist" })
                        + QStringList { "-metadata:s:a:0", "album=Stream Album", "-metadata:s:a:0",
                            "genre=Jazz" });
            },
            "Web Title", "Web Artist", "Web Artist", "Stream Album", "Jazz", {}, 1.0 },
        // Genre byte 255 of an ID3v1 block means none.
        { "no-genre.mp3",
            [](const QString &file) {
                // The ID3v1 block is looked for at the very end of a file, so it is appended after
                // the sound. FFmpeg writes no tag of its own, leaving this block as the only
                // source of names.
                if (!ffmpegTone(file,
                        { "-c:a", "libmp3lame", "-map_metadata", "-1", "-id3v2_version", "0",
                            "-write_id3v1", "0" })) {
                    return false;
                }
                writeFileBytes(file,
                    readFileBytes(file)
                        + id3v1Block("Genreless", "Old Tagger", "Old Tags", "2001", "", 255));
                return true;
            },
            "Genreless", "Old Tagger", "Old Tagger", "Old Tags", "", 2001, 1.0 },
    };
}

void TagCaseTest::expectStored(const Case &c, const QString &path)
{
    SCOPED_TRACE(path.toStdString());
    // Album, album artist and genre are joined loosely, so a track without them still gives a row
    // with nulls. The artist is joined strictly: a track without one would not be found at all.
    const SqlRows found = rows(
        "SELECT t.TrackID, t.TrackTitle, a.ArtistName, aa.ArtistName AS AlbumArtist, "
        "al.AlbumTitle, "
        "g.Name AS Genre, t.TrackReleaseYear, t.TrackDuration FROM Tracks t "
        "JOIN Artists a ON a.ArtistID = t.ArtistId LEFT JOIN Albums al ON al.AlbumID = t.AlbumId "
        "LEFT JOIN Artists aa ON aa.ArtistID = al.AlbumArtistID "
        "LEFT JOIN Genres g ON g.GenreID = t.GenreId WHERE t.Filename = ? AND t.IsAvailable = 1",
        { normalizePath(path) });
    // A file that is no media must leave no available track, and the log must say why it was
    // passed over.
    if (!c.title) {
        EXPECT_TRUE(found.empty());
        EXPECT_TRUE(logText().contains("No audio or video stream in \"" + normalizePath(path)
            + "\"; not a media file, not added."));
        return;
    }
    // Ends the check here unless there is exactly one row, since front() on an empty result is
    // undefined.
    ASSERT_EQ(found.size(), 1u);
    const SqlRow &row = found.front();
    EXPECT_EQ(optionalText(row, "TrackTitle"), QString::fromUtf8(c.title));
    EXPECT_EQ(optionalText(row, "ArtistName"), QString::fromUtf8(c.artist));
    EXPECT_EQ(optionalText(row, "AlbumArtist"), QString::fromUtf8(c.albumArtist));
    EXPECT_EQ(optionalText(row, "AlbumTitle"), QString::fromUtf8(c.album));
    // A missing genre counts as an empty one, which is how the cases write it. The year below has
    // no such fallback and is compared as it was read.
    EXPECT_EQ(optionalText(row, "Genre").value_or(QString()), QString::fromUtf8(c.genre));
    EXPECT_EQ(optionalInt(row, "TrackReleaseYear"), c.year);
    // Durations are stored in milliseconds, so 1.5 seconds is checked as 1500, give or take 100,
    // because encoders can add a little to the tone. A missing duration counts as 0 and fails.
    EXPECT_NEAR(optionalReal(row, "TrackDuration").value_or(0), c.seconds * 1000, 100);

    // The cover as the play queue finds it for the track.
    const QString cover
        = runTask(coverArtPathForTrack(requiredInt(row, "TrackID"))).value_or(QString());
    // No cover is expected: either no path came back or the path names no file.
    if (!c.cover) {
        EXPECT_FALSE(QFile::exists(cover)) << cover.toStdString();
        return;
    }
    const QImage image(cover);
    // An unreadable picture stops the check before its pixels are read. The pixel at 32, 32 is the
    // middle of the 64 by 64 pictures made by jpegBytes.
    ASSERT_FALSE(image.isNull()) << cover.toStdString();
    EXPECT_TRUE(sameColour(image.pixelColor(32, 32), *c.cover))
        << cover.toStdString() << " shows " << image.pixelColor(32, 32).name().toStdString();
}
