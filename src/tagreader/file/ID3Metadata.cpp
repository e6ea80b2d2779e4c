/*
 * Answers the general metadata questions from the frames of an ID3v2 tag. The text getters go
 * through text(), which picks the first frame present for a list of frame ids and decodes it at
 * each call, while lyrics and cover look for a frame of a specific class. A missing frame gives an
 * absent value.
 */
#include "tagreader/file/ID3Metadata.h"

#include <QStringList>

const ID3Text *ID3Metadata::findId3TextFrame(std::initializer_list<const char *> ids) const
{
    for (const char *id : ids) {
        if (const ID3Text *frame = findId3Frame<ID3Text>(QLatin1String(id))) {
            return frame;
        }
    }
    return nullptr;
}

// The choice falls on the frame, not on its text: for "TALB" and "TOAL", a TALB frame that is
// empty or cannot be decoded still keeps TOAL from being read.
std::optional<QString> ID3Metadata::text(std::initializer_list<const char *> ids) const
{
    const ID3Text *frame = findId3TextFrame(ids);
    return frame ? frame->value() : std::nullopt;
}

std::optional<QString> ID3Metadata::album() const { return text({ "TALB", "TOAL" }); }

std::optional<QString> ID3Metadata::firstArtists() const { return text({ "TPE1" }); }

std::optional<QString> ID3Metadata::secondArtists() const { return text({ "TPE2" }); }

std::optional<QString> ID3Metadata::composer() const { return text({ "TCOM" }); }

std::optional<QString> ID3Metadata::language() const { return text({ "TLAN" }); }

std::optional<QString> ID3Metadata::trackName() const { return text({ "TIT2" }); }

std::optional<QString> ID3Metadata::trackNo() const { return text({ "TRCK" }); }

// The recording time of version 2.4, else the year of version 2.3. TDAT holds only the day
// and month and TRDA free text; neither gives a year.
std::optional<QString> ID3Metadata::date() const { return text({ "TDRC", "TYER" }); }

std::optional<QString> ID3Metadata::lyrics() const
{
    if (const ID3Comment *lyrics = findId3Frame<ID3Comment>(QStringLiteral("USLT"))) {
        return lyrics->lyrics;
    }
    return text({ "TOLY", "TEXT" });
}

std::optional<QString> ID3Metadata::copyright() const { return text({ "TCOP" }); }

std::optional<QString> ID3Metadata::publisher() const { return text({ "TPUB" }); }

std::optional<QString> ID3Metadata::genres() const { return text({ "TCON" }); }

std::optional<ByteView> ID3Metadata::cover() const
{
    // The first APIC frame in tag order wins, whatever picture type it carries.
    if (const ID3Picture *picture = findId3Frame<ID3Picture>(QStringLiteral("APIC"))) {
        return picture->picture();
    }
    return std::nullopt;
}

QString ID3Metadata::toString() const
{
    QStringList frames;
    for (const auto &tag : tags) {
        frames.append(tag->toString());
    }
    // The last ")" has no partner here, so unifiedText has to leave its parenthesis open for the
    // output to balance.
    return unifiedText(QStringLiteral("ID3Metadata")) + QStringLiteral(", tags: [")
        + frames.join(QStringLiteral(", ")) + QStringLiteral("])");
}
