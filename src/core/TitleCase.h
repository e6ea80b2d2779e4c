#pragma once

#include <QString>
#include <QStringList>

// The 65 lower-case words that title case leaves in lower case.
const QStringList &smallWords();

// One matched word with its first character upper-cased and the rest lower-cased, or the
// word unchanged when it is one of the small words.
QString titleCaseWord(const QString &word);

// Lower-cases the text, capitalises every run of ASCII letters (with the digits after
// them) and every digit run that is not a small word, and turns each run of "_" or "-"
// into one blank. Any other character, accented letters included, ends a word.
QString toTitleCase(const QString &text);
