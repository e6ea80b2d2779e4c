/*
 * Turns a text such as tom_at-the__zoo2 into a title, here Tom at The Zoo2: toTitleCase() finds
 * the words, titleCaseWord() sets the case of each one, and smallWords() lists those left alone.
 */
#include "core/TitleCase.h"

#include <QRegularExpression>

const QStringList &smallWords()
{
    static const QStringList words = {
        "abaft",
        "about",
        "above",
        "afore",
        "after",
        "along",
        "amid",
        "among",
        "an",
        "apud",
        "as",
        "aside",
        "at",
        "atop",
        "below",
        "but",
        "by",
        "circa",
        "down",
        "for",
        "from",
        "given",
        "in",
        "into",
        "lest",
        "like",
        "mid",
        "midst",
        "minus",
        "near",
        "next",
        "of",
        "off",
        "on",
        "onto",
        "out",
        "over",
        "pace",
        "past",
        "per",
        "plus",
        "pro",
        "qua",
        "round",
        "sans",
        "save",
        "since",
        "than",
        "thru",
        "till",
        "times",
        "to",
        "under",
        "until",
        "unto",
        "up",
        "upon",
        "via",
        "vice",
        "with",
        "worth",
        "nor",
        "or",
        "yet",
        "so",
    };
    return words;
}

QString titleCaseWord(const QString &word)
{
    // The comparison is case-sensitive, so a small word is recognised only in lower case;
    // toTitleCase() lower-cases the whole text first.
    if (word.isEmpty() || smallWords().contains(word)) {
        return word;
    }
    return word.left(1).toUpper() + word.mid(1).toLower();
}

QString toTitleCase(const QString &text)
{
    // Without Unicode mode [a-z] and \b are ASCII-only, which is what splits words at
    // accented letters.
    static const QRegularExpression wordPattern(
        QStringLiteral("[A-Z]{2,}(?=[A-Z][a-z]+[0-9]*|\\b)|[A-Z]?[a-z]+[0-9]*|[A-Z]|[0-9]+"));
    static const QRegularExpression joiners(QStringLiteral("(_|-)+"));

    const QString lower = text.toLower();
    QString result;
    result.reserve(lower.size());
    // End of the part already copied. The text between two matches is added as it stands, so
    // accented letters and punctuation stay in the result.
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = wordPattern.globalMatch(lower);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(lower).mid(copied, match.capturedStart() - copied);
        result += titleCaseWord(match.captured());
        copied = match.capturedEnd();
    }
    result += QStringView(lower).mid(copied);
    // The joiners go last, after they have kept the words apart: the two underscores before zoo2
    // become a single blank.
    return result.replace(joiners, QStringLiteral(" "));
}
