#pragma once

#include "tagreader/ByteView.h"

#include <QString>

#include <optional>

// The text encodings of tag fields, numbered as ID3 numbers its encoding byte.
enum class TextEncoding {
    Latin1 = 0,
    Utf16 = 1, // UTF-16 with an optional byte-order mark (little-endian without one)
    Utf16Be = 2,
    Utf8 = 3,
    Utf16Le = 4, // no ID3 number of its own; MP4 and RIFF texts use it
};

// The encoding an ID3 encoding byte names; values above 3 read as UTF-8.
TextEncoding textEncodingFromId3(int encodingByte);
// Bytes of a terminator: 1 for Latin-1 and UTF-8, 2 for the UTF-16 forms.
int terminatorLength(TextEncoding encoding);
// The first terminator at or after start (a negative start counts as 0), or -1. For the
// UTF-16 forms the search steps 2 bytes at a time from start, so it stays on start's parity.
qint64 findTerminator(ByteView bytes, qint64 start, TextEncoding encoding);

// Each byte one character; never fails.
QString decodeLatin1(ByteView bytes);
// Strict UTF-8: malformed sequences, overlong forms and encoded surrogates give no text. A
// leading byte-order mark stays in the text as U+FEFF.
std::optional<QString> decodeUtf8Strict(ByteView bytes);
// UTF-8 with every malformed sequence turned into U+FFFD; never fails.
QString decodeUtf8Lenient(ByteView bytes);
// Pairs of bytes as UTF-16 code units, taken as they are: no byte-order mark is removed and
// unpaired surrogates pass unchanged. An odd length gives no text.
std::optional<QString> decodeUtf16Le(ByteView bytes);
std::optional<QString> decodeUtf16Be(ByteView bytes);
// FF FE: the rest little-endian; FE FF: the rest big-endian; otherwise all bytes as
// withoutBom. An odd length gives no text.
std::optional<QString> decodeUtf16WithBom(
    ByteView bytes, TextEncoding withoutBom = TextEncoding::Utf16Le);
// Dispatch by encoding; no text when the bytes are not valid in it.
std::optional<QString> decodeText(ByteView bytes, TextEncoding encoding);
// Strict UTF-8, or on failure the standard Base64 text (with padding) of the bytes.
QString decodeUtf8OrBase64(ByteView bytes);

// A UTF-16 decoder of fixed byte order whose failure is an error with a message, for the
// readers that must fall back on an odd length ("UTF-16LE bytes length must be even").
class Utf16Codec
{
public:
    explicit Utf16Codec(bool littleEndian)
        : m_littleEndian(littleEndian)
    {
    }
    // Throws TagReadError on an odd number of bytes.
    QString decode(ByteView bytes) const;

private:
    bool m_littleEndian;
};
const Utf16Codec &Utf16LeCodec();
const Utf16Codec &Utf16BeCodec();
