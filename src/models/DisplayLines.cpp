/*
 * Holds the texts of the four line displays and the line-count records that decide which writes
 * get through. A write looks up the display's count, passes checkedDisplayText, and then a setter
 * changes a copy of the list, which is published with set. While the records are empty, as at
 * start or after clearDisplayLineCounts, updates are dropped, so the counts must be appended
 * first.
 */
#include "models/DisplayLines.h"

#include <array>

#include "core/Log.h"
#include "core/StartValues.h"

int nowPlayingLineCount = 0;
int queueDisplayLineCount = 0;
QString emptySelectorText;

namespace {

const QString creditPlaceholder = QStringLiteral("00");

// The texts the displays show before the first skin is laid out.
QStringList startLines(int display)
{
    switch (display) {
    case 1:
        return { QStringLiteral(" ") };
    case 2:
        return { QStringLiteral("Initialising...") };
    case 3:
        return { QStringLiteral("--") };
    default:
        return { QStringLiteral("88") };
    }
}

// Built on the first call, so it does not depend on the order in which globals of different files
// are initialised. Slot 0 is display 1.
std::array<Observable<QStringList>, 4> &displays()
{
    static std::array<Observable<QStringList>, 4> all { Observable<QStringList>(startLines(1)),
        Observable<QStringList>(startLines(2)), Observable<QStringList>(startLines(3)),
        Observable<QStringList>(startLines(4)) };
    return all;
}

QList<DisplayLineCount> &records()
{
    static QList<DisplayLineCount> all;
    return all;
}

// A present text is never stored as a null QString, which means absent.
QString present(const std::optional<QString> &text)
{
    if (!text || text->isNull()) {
        return QStringLiteral("");
    }
    return *text;
}

QString printable(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

// Displays 1 and 2: the entry at the index, the list grown with empty lines to reach it.
void setListEntry(QStringList &copy, int index, const std::optional<QString> &text)
{
    if (index < copy.size()) {
        if (!text || copy.at(index) != *text) {
            copy[index] = present(text);
        }
    } else {
        // With 2 entries and index 4, two empty lines bring the size to 4, and the text then
        // becomes entry 4.
        while (copy.size() < index) {
            copy.append(QStringLiteral(""));
        }
        copy.append(present(text));
    }
}

void setSelectorEntry(const std::optional<QString> &text)
{
    // An unchanged text returns early without publishing. An absent text skips that comparison,
    // because what it shows depends on the current emptySelectorText.
    Observable<QStringList> &lines = displayLines(3);
    QStringList copy = lines.value();
    if (copy.isEmpty() || (text && copy.first() == *text)) {
        return;
    }
    copy[0] = text ? present(text) : emptySelectorText;
    lines.set(copy);
}

void setCreditEntry(const std::optional<QString> &text)
{
    Observable<QStringList> &lines = displayLines(4);
    QStringList copy = lines.value();
    if (copy.isEmpty() || (text && copy.first() == *text)) {
        return;
    }
    // Taken before the entry is overwritten, since the log line names both texts. For an absent
    // text the log says null while the display shows the placeholder.
    const QString old = copy.first();
    copy[0] = text ? present(text) : creditPlaceholder;
    logAtLevel(QStringLiteral("Credit Display: 🌑 Update Line 0: (was \"") + old
            + QStringLiteral("\", now \"") + printable(text) + QStringLiteral("\")"),
        5);
    lines.set(copy);
}

// Keeps the lines at the top: 3 lines resized to 5 gain two empty ones, resized to 2 they lose the
// last.
QStringList resized(QStringList lines, int count)
{
    while (lines.size() < count) {
        lines.append(QStringLiteral(""));
    }
    while (lines.size() > count) {
        lines.removeLast();
    }
    return lines;
}

} // namespace

Observable<QStringList> &displayLines(int display)
{
    // An out-of-range number is clamped rather than refused: 0 gives the list of display 1, and 9
    // that of display 4.
    return displays()[static_cast<size_t>(qBound(1, display, 4) - 1)];
}

const QList<DisplayLineCount> &displayLineCounts() { return records(); }

void appendDisplayLineCount(int lines)
{
    // Clamped before it is stored, so a count of 0 becomes 1 and 250 becomes 100; a stored record
    // therefore never reads as the 0 that means no record.
    records().append(DisplayLineCount { qBound(1, lines, maxDisplayLines) });
}

void clearDisplayLineCounts() { records().clear(); }

int displayLineCountOf(int display)
{
    if (display < 1 || display > records().size()) {
        return 0;
    }
    return records().at(display - 1).lines;
}

void copyDisplayLineCounts()
{
    // These are copies that do not follow later changes of the records, so this has to run again
    // after the records are rebuilt.
    nowPlayingLineCount = displayLineCountOf(1);
    queueDisplayLineCount = displayLineCountOf(2);
}

std::optional<QString> normaliseDisplayText(std::optional<QString> text)
{
    if (!text) {
        return std::nullopt;
    }
    // The lower-case copy serves only the comparison; a text that passes keeps its own case.
    const QString folded = text->toLower();
    if (folded == QStringLiteral("null") || folded == QStringLiteral("\"null\"")) {
        return std::nullopt;
    }
    return text;
}

namespace {

// The checks and the log lines of one write; the text to write, or nothing when the write
// is dropped.
std::optional<std::optional<QString>> checkedDisplayText(
    int display, int lines, int line, std::optional<QString> text)
{
    // Lines count from 1 here, while the lists count from 0. The check comes before the text is
    // normalised, so the warning shows it as the caller passed it.
    if (line < 1 || line > lines) {
        logAtLevel(5, [&] {
            return QStringLiteral(
                       "WARNING: ⚠️\tInvalid attempt to update display:\tDisplay#:\t\"")
                + QString::number(display) + QStringLiteral("\"\tLine#:\t") + QString::number(line)
                + QStringLiteral("\tValue:\"") + printable(text) + u'"';
        });
        return std::nullopt;
    }
    text = normaliseDisplayText(std::move(text));
    // The scan updates four lines a file: the text is built only when it is logged.
    logAtLevel(5, [&] {
        return QStringLiteral("[DISPLAY]: 📟 Display ") + QString::number(display)
            + QStringLiteral(" line ") + QString::number(line) + QStringLiteral(": \"")
            + text.value_or(QString()) + u'"';
    });
    // Wrapped in the outer optional, so an absent text still counts as a write to carry out; only
    // the nullopt above drops one.
    return text;
}

} // namespace

void updateDisplayLine(int display, int line, std::optional<QString> text)
{
    const int lines = displayLineCountOf(display);
    if (lines == 0) {
        return; // display 0, no such display, or no skin laid out (yet)
    }
    const auto checked = checkedDisplayText(display, lines, line, std::move(text));
    if (!checked) {
        return;
    }
    switch (display) {
    case 1:
    case 2: {
        Observable<QStringList> &shown = displayLines(display);
        QStringList copy = shown.value();
        setListEntry(copy, line - 1, *checked);
        shown.set(copy);
        break;
    }
    case 3:
        setSelectorEntry(*checked);
        break;
    case 4:
        setCreditEntry(*checked);
        break;
    default:
        break; // display 5 shows media, no text
    }
}

void updateDisplayLines(int display, int firstLine, const QList<std::optional<QString>> &texts)
{
    // Only displays 1 and 2 have a list entry per line; the others go through the single-line
    // path, where each text replaces the first entry.
    if (display != 1 && display != 2) {
        for (qsizetype i = 0; i < texts.size(); ++i) {
            updateDisplayLine(display, firstLine + int(i), texts[i]);
        }
        return;
    }
    const int lines = displayLineCountOf(display);
    if (lines == 0) {
        return;
    }
    Observable<QStringList> &shown = displayLines(display);
    QStringList copy = shown.value();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const int line = firstLine + int(i);
        if (const auto checked = checkedDisplayText(display, lines, line, texts[i])) {
            setListEntry(copy, line - 1, *checked);
        }
    }
    shown.set(copy);
}

void setDisplayLineCounts(int nowPlayingLines, int queueLines)
{
    records().clear();
    for (int lines : { nowPlayingLines, queueLines, 1, 1, 1 }) {
        appendDisplayLineCount(lines);
    }
    // Must come before the resizing below, which uses the copied, already clamped counts rather
    // than the raw arguments.
    copyDisplayLineCounts();
    displayLines(1).set(resized(displayLines(1).value(), nowPlayingLineCount));
    displayLines(2).set(resized(displayLines(2).value(), queueDisplayLineCount));
    for (int display = 3; display <= 4; ++display) {
        displayLines(display).set(resized(displayLines(display).value(), 1));
    }
}

namespace {

// Defined after the three globals it captures. The records and the lists are not among them, so
// the reset handles those itself.
const StartValues startValues { nowPlayingLineCount, queueDisplayLineCount, emptySelectorText };

} // namespace

void resetDisplayLinesForTesting()
{
    records().clear();
    startValues.restore();
    for (int display = 1; display <= 4; ++display) {
        displayLines(display).reset(startLines(display));
    }
}
