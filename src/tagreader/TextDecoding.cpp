/*
 * Turns the bytes of tag fields into QString for each encoding, and finds where a terminated field
 * ends. The strict decoders return no value for bytes they refuse, which lets callers try another
 * encoding; Latin-1 and lenient UTF-8 always give text. The UTF-16 functions share
 * decodeUtf16Units, and Utf16Codec turns its refusal into a TagReadError.
 */
#include "tagreader/TextDecoding.h"

#include <QStringDecoder>

TextEncoding textEncodingFromId3(int encodingByte)
{
    switch (encodingByte) {
    case 0:
        return TextEncoding::Latin1;
    case 1:
        return TextEncoding::Utf16;
    case 2:
        return TextEncoding::Utf16Be;
    default:
        return TextEncoding::Utf8;
    }
}

int terminatorLength(TextEncoding encoding)
{
    return encoding == TextEncoding::Latin1 || encoding == TextEncoding::Utf8 ? 1 : 2;
}

qint64 findTerminator(ByteView bytes, qint64 start, TextEncoding encoding)
{
    if (start < 0) {
        start = 0;
    }
    if (terminatorLength(encoding) == 1) {
        return bytes.indexOf(0, start);
    }
    const uint8_t *p = bytes.data();
    // Only whole units count: in 41 00 00 42 00 00 searched from 0, the zeros at 1 and 2 belong to
    // different units, so the result is 4. The bound of size - 1 keeps p[i + 1] inside the bytes.
    for (qint64 i = start; i < bytes.size() - 1; i += 2) {
        if (p[i] == 0 && p[i + 1] == 0) {
            return i;
        }
    }
    return -1;
}

QString decodeLatin1(ByteView bytes)
{
    return QString::fromLatin1(
        reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

std::optional<QString> decodeUtf8Strict(ByteView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it for a further
    // call; ConvertInitialBom keeps a leading U+FEFF.
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode() gives a lazy result; storing it as a QString runs the conversion, so this must come
    // before hasError().
    QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

QString decodeUtf8Lenient(ByteView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8,
        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

static std::optional<QString> decodeUtf16Units(ByteView bytes, bool littleEndian)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const uint8_t *p = bytes.data();
    QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
    QChar *out = text.data();
    for (qint64 i = 0; i + 1 < bytes.size(); i += 2) {
        // Bytes 41 00 give U+0041 little-endian and U+4100 big-endian.
        const uint16_t unit
            = littleEndian ? uint16_t(p[i] | (p[i + 1] << 8)) : uint16_t((p[i] << 8) | p[i + 1]);
        *out++ = QChar(unit);
    }
    return text;
}

std::optional<QString> decodeUtf16Le(ByteView bytes) { return decodeUtf16Units(bytes, true); }

std::optional<QString> decodeUtf16Be(ByteView bytes) { return decodeUtf16Units(bytes, false); }

std::optional<QString> decodeUtf16WithBom(ByteView bytes, TextEncoding withoutBom)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    if (bytes.matches(0, "\xFF\xFE")) {
        return decodeUtf16Le(bytes.from(2));
    }
    if (bytes.matches(0, "\xFE\xFF")) {
        return decodeUtf16Be(bytes.from(2));
    }
    // Only Utf16Be selects big-endian here; other values read as little-endian.
    return decodeUtf16Units(bytes, withoutBom != TextEncoding::Utf16Be);
}

std::optional<QString> decodeText(ByteView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Latin1:
        return decodeLatin1(bytes);
    case TextEncoding::Utf16:
        return decodeUtf16WithBom(bytes);
    case TextEncoding::Utf16Be:
        return decodeUtf16Be(bytes);
    case TextEncoding::Utf16Le:
        return decodeUtf16Le(bytes);
    case TextEncoding::Utf8:
        break;
    }
    return decodeUtf8Strict(bytes);
}

QString decodeUtf8OrBase64(ByteView bytes)
{
    if (auto text = decodeUtf8Strict(bytes)) {
        return *text;
    }
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(bytes.toByteArray().toBase64());
}

QString Utf16Codec::decode(ByteView bytes) const
{
    auto text = decodeUtf16Units(bytes, m_littleEndian);
    if (!text) {
        throw TagReadError(m_littleEndian ? "UTF-16LE bytes length must be even"
                                          : "UTF-16BE bytes length must be even");
    }
    return *text;
}

const Utf16Codec &Utf16LeCodec()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const Utf16Codec codec(true);
    return codec;
}

const Utf16Codec &Utf16BeCodec()
{
    static const Utf16Codec codec(false);
    return codec;
}
