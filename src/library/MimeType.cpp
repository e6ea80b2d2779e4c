/*
 * Names the type of a block of bytes by trying signatures in a fixed order and returning at the
 * first that fits. Most tests compare bytes at the start or at a fixed offset, through textAt for
 * plain text and bytesMatchAt for raw values. Where several types share one signature, as
 * TIFF-based pictures and zip packages do, the whole buffer is searched for a telling word, so
 * those answers depend on how much of the file the caller hands in. Nothing is kept between calls
 * but constant tables.
 */
#include "library/MimeType.h"

#include <algorithm>

#include <QList>
#include <QPair>
#include <QStringList>

namespace {

// The length is counted up to the terminating NUL, so a signature that holds a zero byte cannot be
// given as text; those use bytesMatchAt or a QByteArray with an explicit size.
bool textAt(const QByteArray &bytes, const char *text, qsizetype offset = 0)
{
    const qsizetype length = qsizetype(qstrlen(text));
    return bytes.size() >= offset + length && bytes.mid(offset, length) == text;
}

// The elements are char, which may be signed; without the cast 0x89 could compare as a negative
// number. The index is not checked here, so callers test the size first.
unsigned char byteAt(const QByteArray &bytes, qsizetype i)
{
    return static_cast<unsigned char>(bytes[i]);
}

// Finds the DocType element of a Matroska header and reads its text. The element is the id 42 82,
// a length field of one to eight bytes, then the text: in 42 82 84 77 65 62 6D the length byte 84
// means 4 and the text is "webm".
std::optional<QString> matroskaType(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    qsizetype p = -1;
    // Stopping five bytes before the end means the two id bytes and the first length byte can be
    // read without another size test.
    for (qsizetype i = 0; i <= n - 5; ++i) {
        if (byteAt(bytes, i) == 0x42 && byteAt(bytes, i + 1) == 0x82) {
            p = i;
            break;
        }
    }
    if (p < 0) {
        return std::nullopt;
    }
    const qsizetype at = p + 2;
    const unsigned char first = byteAt(bytes, at);
    // A zero byte has no marker bit, so the loop below would find nothing to stop at.
    if (first == 0) {
        return std::nullopt;
    }
    int length = 1;
    // The place of the highest set bit gives the number of length bytes: 0x84 has it in front, so
    // one byte; 0x40 has it second, so two.
    while (!(first & (0x80 >> (length - 1)))) {
        ++length;
    }
    if (length > 8 || at + length > n) {
        return std::nullopt;
    }
    // The marker bit is masked off: 0x84 & 0x7F leaves 4. For 0x40 0x04 the first byte leaves 0
    // and the second makes it 4. Eight length bytes carry 56 bits, so the shifts cannot overflow.
    quint64 size = first & (0xFF >> length);
    for (int i = 1; i < length; ++i) {
        size = (size << 8) | byteAt(bytes, at + i);
    }
    const qsizetype start = at + length;
    // Compared as unsigned 64-bit values before the cast to qsizetype below, since the length
    // field can name far more bytes than the buffer holds.
    if (size > quint64(n - start)) {
        return std::nullopt;
    }
    const QString docType = QString::fromLatin1(bytes.mid(start, qsizetype(size))).toLower();
    if (docType == u"webm") {
        return QStringLiteral("video/webm");
    }
    if (docType == u"matroska") {
        return QStringLiteral("video/x-matroska");
    }
    return QStringLiteral("application/octet-stream");
}

// Expects the brand trimmed and in lower case, as detectMimeType passes it, because both lists are
// compared exactly.
QString brandFamily(const QString &brand)
{
    static const QStringList mp4 = { "isom", "iso2", "mp41", "mp42", "avc1", "mmp4", "dash", "cmfc",
        "heic", "heix", "hev1", "hvc1", "avif", "av01" };
    static const QStringList gpp = { "3gr6", "3gr9", "3g2b", "3gp4", "3gp5", "3g2a" };
    if (brand.size() != 4) {
        return QStringLiteral("Invalid");
    }
    if (mp4.contains(brand)) {
        return QStringLiteral("MP4");
    }
    if (gpp.contains(brand)) {
        return QStringLiteral("3GPP/3GPP2");
    }
    return QStringLiteral("Unknown");
}

// Tells raw camera files built on TIFF apart by a maker's name anywhere in the bytes. The first
// hit in list order decides, so bytes that hold both "Nikon" and "Adobe" give image/x-nikon-nef.
std::optional<QString> tiffType(const QByteArray &bytes)
{
    static const QList<QPair<const char *, const char *>> makers = {
        { "Nikon", "image/x-nikon-nef" },
        { "Sony", "image/x-sony-arw" },
        { "Panasonic", "image/x-panasonic-rw2" },
        { "OLYMPUS", "image/x-olympus-orf" },
        { "LEICA", "image/x-leica-rwl" },
        { "SAMSUNG", "image/x-samsung-srw" },
        { "DNG", "image/x-adobe-dng" },
        { "Adobe", "image/x-adobe-dng" },
    };
    // This is the one maker matched without regard to case; the names in the list must occur
    // exactly as written.
    if (bytesContainText(bytes, QStringLiteral("FUJIFILM"), true)) {
        return QStringLiteral("image/x-fuji-raf");
    }
    for (const auto &[maker, type] : makers) {
        if (bytesContainText(bytes, QLatin1String(maker))) {
            return QLatin1String(type);
        }
    }
    const qsizetype head = std::min<qsizetype>(bytes.size(), 512);
    qsizetype printable = 0;
    for (qsizetype i = 0; i < head; ++i) {
        const unsigned char c = byteAt(bytes, i);
        if (c == 0) {
            return QStringLiteral("image/tiff");
        }
        printable += (c >= 0x20 && c <= 0x7E) ? 1 : 0;
    }
    return printable * 10 > head * 9 ? QStringLiteral("text/plain") : QStringLiteral("image/tiff");
}

} // namespace

bool bytesMatchAt(
    const QByteArray &bytes, std::initializer_list<unsigned char> pattern, qsizetype offset)
{
    // A negative offset is refused too, since byteAt does not check its index. In 8 bytes, a
    // pattern of 2 fits at offset 6 but not at 7.
    if (offset < 0 || bytes.size() < offset + qsizetype(pattern.size())) {
        return false;
    }
    qsizetype i = offset;
    for (const unsigned char value : pattern) {
        if (byteAt(bytes, i++) != value) {
            return false;
        }
    }
    return true;
}

bool bytesContainText(const QByteArray &bytes, const QString &text, bool ignoreCase)
{
    QByteArray needle = text.toLatin1();
    // Keeps the last start position below from becoming negative.
    if (bytes.size() < needle.size()) {
        return false;
    }
    if (!ignoreCase) {
        return bytes.contains(needle);
    }
    // Only A to Z are shifted, so 'F' (70) becomes 'f' (102) while bytes above 0x7F stay as they
    // are, whatever the locale.
    const auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    // The last place where the needle still fits: 10 bytes and a needle of 8 give the starts 0 to
    // 2.
    const qsizetype last = bytes.size() - needle.size();
    for (qsizetype p = 0; p <= last; ++p) {
        qsizetype i = 0;
        while (i < needle.size()
            && fold(byteAt(bytes, p + i)) == fold(static_cast<unsigned char>(needle[i]))) {
            ++i;
        }
        if (i == needle.size()) {
            return true;
        }
    }
    return false;
}

// The first hit returns, so a new signature must stand before any shorter one that is also a
// prefix of it.
std::optional<QString> detectMimeType(const QByteArray &b)
{
    const qsizetype n = b.size();
    const auto type = [](const char *text) { return std::optional<QString>(QLatin1String(text)); };
    // This minimum also lets the test on bytes 0 and 1 further down read them without a size
    // check.
    if (n < 3) {
        return std::nullopt;
    }
    if (bytesMatchAt(b, { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A })) {
        return type("image/png");
    }
    if (bytesMatchAt(b, { 0xFF, 0xD8, 0xFF })) {
        return type("image/jpeg");
    }
    if (textAt(b, "GIF87a") || textAt(b, "GIF89a")) {
        return type("image/gif");
    }
    // RIFF is a container shared by WebP, WAV and AVI. The form name at offset 8, behind the four
    // size bytes, tells them apart, which is why "RIFF" is tested three times.
    if (textAt(b, "RIFF") && textAt(b, "WEBP", 8)) {
        return type("image/webp");
    }
    if (bytesMatchAt(b, { 0x42, 0x4D })) {
        return type("image/bmp");
    }
    if (bytesMatchAt(b, { 0, 0, 1, 0 }) || bytesMatchAt(b, { 0, 0, 2, 0 })) {
        return type("image/x-icon");
    }
    // An ISO media file begins with a four-byte box size, then "ftyp", then the brand at offset 8.
    // This test takes only a first box of 0x18 = 24 bytes.
    if (bytesMatchAt(b, { 0, 0, 0, 0x18 }) && textAt(b, "ftyp", 4) && textAt(b, "heic", 8)) {
        return type("image/heif");
    }
    if (textAt(b, "8BPS")) {
        return type("image/vnd.adobe.photoshop");
    }
    if (bytesMatchAt(b, { 0, 0, 0, 0x0C }) && textAt(b, "jP  ", 4)) {
        return type("image/jp2");
    }
    if (bytesMatchAt(b, { 0x49, 0x49, 0x2A, 0x00 })
        || bytesMatchAt(b, { 0x4D, 0x4D, 0x00, 0x2A })) {
        return tiffType(b);
    }
    // This table and the later ones are built on the first call that reaches them and then reused.
    // Entries with a zero byte carry an explicit size, as a plain literal would end at the NUL.
    static const QList<QPair<QByteArray, const char *>> prefixes = {
        { QByteArray("CR2\0", 4), "image/x-canon-cr2" },
        { QByteArray("CR3\0", 4), "image/x-canon-cr3" },
        { QByteArray("NEF\0", 4), "image/x-nikon-nef" },
        { QByteArray("ORF\0", 4), "image/x-olympus-orf" },
        { QByteArray("ID3"), "audio/mpeg" },
    };
    for (const auto &[prefix, name] : prefixes) {
        if (b.startsWith(prefix)) {
            return type(name);
        }
    }
    // The upper four bits of the second byte must all be set, so the data has to start with twelve
    // set bits in a row.
    if (byteAt(b, 0) == 0xFF && byteAt(b, 1) >= 0xF0) {
        return type("audio/aac");
    }
    if (textAt(b, "RIFF") && textAt(b, "WAVE", 8)) {
        return type("audio/wav");
    }
    // The mark 00 00 01 BA shares its first three bytes with the icon mark 00 00 01 00 and differs
    // in the fourth, so neither test can take the other's files.
    static const QList<QPair<QByteArray, const char *>> streams = {
        { "fLaC", "audio/flac" },
        { "OggS", "audio/ogg" },
        { "#!AMR", "audio/amr" },
        { QByteArray("\0\0\1\xBA", 4), "video/mpeg" },
        { "\x47\x40", "video/MP2T" },
        { "FLV", "video/x-flv" },
        { "\x30\x26\xB2\x75", "video/x-ms-wmv" },
    };
    for (const auto &[prefix, name] : streams) {
        if (b.startsWith(prefix)) {
            return type(name);
        }
    }
    if (bytesMatchAt(b, { 0x1A, 0x45, 0xDF, 0xA3 })) {
        return matroskaType(b);
    }
    if (textAt(b, "RIFF") && textAt(b, "AVI ", 8)) {
        return type("video/avi");
    }
    if (bytesMatchAt(b, { 0, 0, 0, 0x18 }) && textAt(b, "ftyp", 4) && textAt(b, "hevc", 8)) {
        return type("video/heif");
    }
    // Twelve bytes cover the box size, "ftyp" and the four-character brand at offsets 8 to 11.
    if (n >= 12 && textAt(b, "ftyp", 4)) {
        const QString brand = QString::fromLatin1(b.mid(8, 4));
        // Brands are padded to four characters, so the blank in "M4A " is part of the comparison.
        static const QStringList mp4Brands
            = { "mp41", "mp42", "isom", "iso2", "avc1", "dash", "M4V ", "M4A ", "M4P " };
        if (mp4Brands.contains(brand)) {
            return brand.trimmed().toLower() == u"m4a" ? type("audio/mp4") : type("video/mp4");
        }
        if (brand == u"qt  ") {
            return type("video/quicktime");
        }
        if (brand == u"3gp4" || brand == u"3gp5" || brand == u"3g2a") {
            return type("video/3gpp");
        }
        return brandFamily(brand.trimmed().toLower());
    }
    if (textAt(b, "FWS") || textAt(b, "CWS")) {
        return type("application/x-shockwave-flash");
    }
    if (n >= 69
        && (textAt(b, "BOOKMOBI", 60) || textAt(b, "TEXtREAd", 60) || textAt(b, "TEXTREAD", 60))) {
        return type("application/x-mobipocket-ebook");
    }
    if (textAt(b, "%PDF")) {
        return type("application/pdf");
    }
    if (textAt(b, "{\\rtf")) {
        return type("application/rtf");
    }
    if (bytesMatchAt(b, { 0x50, 0x4B, 0x03, 0x04 })) {
        // An EPUB starts with an uncompressed entry named mimetype whose content follows the name
        // directly, so the two read as one run of text. It is tested before the markers below
        // because it is a zip package as well.
        if (bytesContainText(b, QStringLiteral("mimetypeapplication/epub+zip"))) {
            return type("application/epub+zip");
        }
        if (n >= 9) {
            static const QList<QPair<const char *, const char *>> office = {
                { "word/",
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
                { "ppt/",
                    "application/vnd.openxmlformats-officedocument.presentationml.presentation" },
                { "xl/", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
                { "META-INF/MANIFEST.MF", "application/java-archive" },
            };
            // Entry names are stored uncompressed in a zip package, so a plain search finds those
            // that lie within the buffer. List order decides when several occur, and a package
            // with none of them stays a plain zip.
            for (const auto &[marker, name] : office) {
                if (bytesContainText(b, QLatin1String(marker))) {
                    return type(name);
                }
            }
        }
        return type("application/zip");
    }
    if (bytesMatchAt(b, { 0xD0, 0xCF, 0x11, 0xE0 })) {
        if (bytesContainText(b, QStringLiteral("WordDocument"))) {
            return type("application/msword");
        }
        if (bytesContainText(b, QStringLiteral("Workbook"))) {
            return type("application/vnd.ms-excel");
        }
        if (bytesContainText(b, QStringLiteral("PowerPoint Document"))) {
            return type("application/vnd.ms-powerpoint");
        }
        return type("application/vnd.ms-office");
    }
    if (textAt(b, "SQLite f")) {
        return type("application/vnd.sqlite3");
    }
    // After six common bytes the two forms of the signature part: one goes on with 00 and needs 8
    // bytes in all, the other with 01 00 and needs 9. Either way at least one byte must follow the
    // signature.
    if (bytesMatchAt(b, { 0x52, 0x61, 0x72, 0x21, 0x1A, 0x07 })
        && (bytesMatchAt(b, { 0x00 }, 6) ? n >= 8 : bytesMatchAt(b, { 0x01, 0x00 }, 6) && n >= 9)) {
        return type("application/x-rar-compressed");
    }
    if (bytesMatchAt(b, { 0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C })) {
        return type("application/x-7z-compressed");
    }
    // The mark stands inside the first header block: offset 257 plus five characters plus one more
    // byte makes 263.
    if (n >= 263 && textAt(b, "ustar", 257)) {
        return type("application/x-tar");
    }
    // Two literals are split because a hex escape swallows the hex digits that follow it: "\xFD7"
    // would take in the 7 and "\x7FE" the E.
    static const QList<QPair<QByteArray, const char *>> archives = {
        { "xar!\x1F", "application/x-xar" },
        { "\x1F\x8B", "application/gzip" },
        { QByteArray("\xFD"
                     "7zXZ\0",
              6),
            "application/x-xz" },
        { QByteArray("\x5D\0\0", 3), "application/x-lzma" },
        { "BZh", "application/x-bzip2" },
        { "\x28\xB5\x2F\xFD", "application/zstd" },
        { "MSCF", "application/vnd.ms-cab-compressed" },
        { "\xCA\xFE\xBA\xBE", "application/java-vm" },
        { QByteArray("\0\1\0\0", 4), "font/ttf" },
        { "ttcf", "font/collection" },
        { "OTTO", "font/otf" },
        { "wOFF", "font/woff" },
        { "wOF2", "font/woff2" },
        { "MZ", "application/x-ms-dos-executable" },
        { "\x7F"
          "ELF",
            "application/x-executable" },
        { "CD001", "application/x-iso9660-image" },
        { "\x78\x01", "application/zlib" },
        { "\x78\x9C", "application/zlib" },
        { "\x78\xDA", "application/zlib" },
    };
    for (const auto &[prefix, name] : archives) {
        if (b.startsWith(prefix)) {
            return type(name);
        }
    }
    // Reached when the fifth byte is not the 0x1F of the table above. The words plist or blkx in
    // the bytes mark a disk image rather than a plain archive.
    if (textAt(b, "xar!")) {
        return bytesContainText(b, QStringLiteral("plist"))
                || bytesContainText(b, QStringLiteral("blkx"))
            ? type("application/x-apple-diskimage")
            : type("application/x-xar");
    }
    return std::nullopt;
}
