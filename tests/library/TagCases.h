#pragma once

#include <functional>

#include "../tagreader/ByteBuilder.h"
#include "LibraryFixture.h"
#include "library/CoverArt.h"

quint32 be32(const QByteArray &bytes, qsizetype at);
void setBe32(QByteArray &bytes, qsizetype at, quint32 value);
// Appends child to the innermost box of the path ("moov", "udta", "meta", "ilst"), growing
// every box on the way. The outermost box must end the file, so no sample offset moves.
bool appendToMp4Box(QByteArray &bytes, const QList<QByteArray> &path, const QByteArray &child);

// Files as a real collection holds them, each with what a tag reader reads from it and so
// what the library must store: several values of one tag, album artists, albums of one
// title, pictures and years of every format, files without tags, files that are no media.
// The import tests store each file alone; the scan test scans a folder of all of them.
class TagCaseTest : public LibraryTest
{
protected:
    struct Case
    {
        QString file {}; // beside no other case file, so a folder picture is its own
        std::function<bool(const QString &path)> make {};
        // What is stored; no title: the file is no title and is not stored.
        const char *title {};
        const char *artist = "";
        const char *albumArtist = "";
        const char *album = "";
        const char *genre = "";
        std::optional<qint64> year {};
        double seconds = 0; // the length of its sound or video
        // The picture the album's cover file shows; nothing: there is no cover file.
        std::optional<QColor> cover {};
        std::optional<QColor> folderPicture {}; // a folder.jpg beside the file
    };

    void SetUp() override
    {
        LibraryTest::SetUp();
        mediaExtensions << "wv"
                        << "aiff"
                        << "webm";
        makeDirectory(albumArtFolder);
    }

    static QList<Case> severalValueAndYearCases();
    static QList<Case> pictureCases();
    static QList<Case> albumCases();
    static QList<Case> untaggedCases();
    static QList<Case> noMediaCases();
    static QList<Case> readsLessCases();
    static QList<Case> allCases()
    {
        return severalValueAndYearCases() + pictureCases() + albumCases() + untaggedCases()
            + noMediaCases() + readsLessCases();
    }

    // Writes the case's file (and its folder picture) at path.
    void make(const Case &c, const QString &path)
    {
        ASSERT_TRUE(c.make(path)) << path.toStdString();
        if (c.folderPicture) {
            picture(QFileInfo(path).path() + "/folder.jpg", *c.folderPicture);
        }
    }
    // Checks what the library stored for the case's file at path.
    void expectStored(const Case &c, const QString &path);

    static bool sameColour(const QColor &a, const QColor &b)
    {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
            && std::abs(a.blue() - b.blue()) < 40;
    }

    // The builders of the files.
    static bool ffmpegTone(const QString &file, const QStringList &args, double seconds = 1.0)
    {
        return ffmpeg(tone(seconds), args, file);
    }
    // A FLAC file whose Vorbis comments are exactly these ("ARTIST=Alpha Singer").
    static bool flacWithComments(const QString &file, const QList<QByteArray> &comments);
    // An untagged mp3 behind the given ID3v2 tag.
    static bool mp3WithTag(const QString &file, const QByteArray &tag);
    // A WAV file with the given ID3v2 tag in an "id3 " chunk, as several taggers write it;
    // with infoTags ("artist=Ann"), ffmpeg's LIST INFO chunk holds those.
    static bool waveWithTag(
        const QString &file, const QByteArray &tag, const QStringList &infoTags = {});
    // A tagged m4a whose covr item holds a picture of no bytes.
    static bool m4aWithEmptyCover(const QString &file, const QStringList &tagArgs);
    // An mp3 tagged by ffmpeg ("artist=Ann"), with a picture of the colour when there is one.
    static bool taggedMp3(
        const QString &file, const QStringList &tags, std::optional<QColor> cover = {});
    static QByteArray apicFrame(const QColor &colour, int version = 3);
    static QByteArray jpegBytes(const QColor &colour);
};
