#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Text clean-up shared by every container reader and by the media library.

// The text form of value without byte-order marks and NULs, one pair of matching outer
// quotes removed, the unusual blanks turned into spaces, and trimmed. No value gives "".
QString cleanTagText(const QVariant &value);
QString cleanTagText(const QString &text);
// Only the ASCII digits of text (callers split number pairs at "/" first).
QString keepDigits(const QString &text);
// keepDigits parsed as a decimal integer; no digits (or too many for 64 bits) give no value.
std::optional<qint64> parseDigits(const QString &text);
// A lowerCamelCase key from a free-text description split at blanks, "-" and "_". No value
// when a word after the first is empty (two separators in a row, or one at the end).
std::optional<QString> normaliseTagKey(const QString &text);
