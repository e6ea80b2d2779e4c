#pragma once

#include <optional>

#include <QString>

#include "tagreader/ByteView.h"

// The unified read-only view of one file's tags, whatever format stored them. Every getter
// decodes on each call from the bytes the model holds; a value that cannot be decoded is
// absent for that getter only. The cover is a window on the model's own bytes, valid while
// the model lives.
class TagMetadata
{
public:
    virtual ~TagMetadata() = default;

    virtual std::optional<QString> album() const = 0;
    virtual std::optional<QString> firstArtists() const = 0;
    virtual std::optional<QString> secondArtists() const = 0;
    virtual std::optional<QString> composer() const = 0;
    virtual std::optional<QString> language() const = 0;
    virtual std::optional<QString> trackName() const = 0;
    virtual std::optional<QString> trackNo() const = 0;
    virtual std::optional<QString> date() const = 0;
    virtual std::optional<QString> lyrics() const = 0;
    virtual std::optional<QString> copyright() const = 0;
    virtual std::optional<QString> publisher() const = 0;
    virtual std::optional<QString> genres() const = 0;
    virtual std::optional<ByteView> cover() const = 0;
    // Whole milliseconds.
    virtual std::optional<qint64> duration() const = 0;

    virtual QString toString() const = 0;

protected:
    // "<name>(album: ..., ..., cover: <bytes>" shared by every model's text form; the model
    // appends its own fields and the closing parenthesis.
    QString unifiedText(const QString &modelName) const;
};

// Text of an optional value in the text forms: the value, or "null".
QString textOrNull(const std::optional<QString> &value);
