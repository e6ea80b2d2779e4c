/*
 * Cleans raw tag values and derives numbers and keys from free text. cleanTagText reduces a
 * variant to a string, then strips marks, quotes and blanks in a fixed order. parseDigits builds
 * on keepDigits, while normaliseTagKey works alone.
 */
#include "tagreader/TagText.h"

#include <array>

namespace {

bool isUnusualBlank(char16_t c)
{
    static constexpr std::array<char16_t, 17> blanks
        = { 0x00A0, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009,
              0x200A, 0x202F, 0x205F, 0x3000, 0x180E, 0x200B };
    for (char16_t blank : blanks) {
        if (c == blank) {
            return true;
        }
    }
    return false;
}

bool isTrimmed(QChar c)
{
    // QChar::isSpace covers the Unicode White_Space set; U+FEFF is trimmed as well.
    return c.isSpace() || c.unicode() == 0xFEFF;
}

} // namespace

QString cleanTagText(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    return cleanTagText(value.toString());
}

QString cleanTagText(const QString &input)
{
    QString text = input;
    // Marks and NULs go first, since one before or after a quote would hide the pair from the test
    // below.
    text.remove(QChar(0xFEFF));
    text.remove(QChar(0));
    // A lone quote would be both first and last character, so a pair needs at least two
    // characters.
    if (text.size() >= 2) {
        const QChar first = text.front();
        const QChar last = text.back();
        if ((first == u'"' && last == u'"') || (first == u'\'' && last == u'\'')) {
            text = text.mid(1, text.size() - 2);
        }
    }
    for (QChar &c : text) {
        if (isUnusualBlank(c.unicode())) {
            c = u' ';
        }
    }
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmed(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString keepDigits(const QString &text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
        }
    }
    return digits;
}

std::optional<qint64> parseDigits(const QString &text)
{
    const QString digits = keepDigits(text);
    bool ok = false;
    // toLongLong fails on an empty string as well as on overflow, so ok covers both.
    const qint64 value = digits.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

std::optional<QString> normaliseTagKey(const QString &text)
{
    QStringList words;
    QString word;
    for (QChar c : text) {
        if (c.isSpace() || c == u'-' || c == u'_') {
            words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    // Added even when empty: a trailing separator then shows up as an empty word, and front()
    // below has an element for empty input too.
    words.append(word);
    QString key = words.front().toLower();
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i].isEmpty()) {
            return std::nullopt;
        }
        // Only the first letter is changed, so "album ID" gives albumID and "Album artist_sort"
        // gives albumArtistSort.
        key += words[i].left(1).toUpper() + words[i].mid(1);
    }
    return key;
}
