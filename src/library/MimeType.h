#pragma once

#include <initializer_list>
#include <optional>

#include <QByteArray>
#include <QString>

// Whether the bytes from offset on start with the pattern (false when too short).
bool bytesMatchAt(
    const QByteArray &bytes, std::initializer_list<unsigned char> pattern, qsizetype offset = 0);
// Whether the text's characters, as byte values, occur anywhere in the bytes; with
// ignoreCase, A to Z compare as a to z.
bool bytesContainText(const QByteArray &bytes, const QString &text, bool ignoreCase = false);
// The type of a picture (or other file) from its first bytes, or nothing when unknown.
std::optional<QString> detectMimeType(const QByteArray &bytes);
