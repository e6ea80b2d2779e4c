#include "models/DisplayLines.h"

#include "core/Log.h"

int nowPlayingLineCount = 0;
int queueDisplayLineCount = 0;

namespace {

bool countsCleared = false;

std::array<Observable<QStringList>, 4> &displays()
{
    static std::array<Observable<QStringList>, 4> all;
    return all;
}

int lineCount(int display)
{
    if (countsCleared) {
        return 0;
    }
    switch (display) {
    case 1: return nowPlayingLineCount;
    case 2: return queueDisplayLineCount;
    case 3:
    case 4: return displays()[display - 1].value().size();
    default: return 0;
    }
}

QStringList resized(QStringList lines, int count)
{
    while (lines.size() < count) {
        lines.append(QString());
    }
    while (lines.size() > count) {
        lines.removeLast();
    }
    return lines;
}

}  // namespace

Observable<QStringList> &displayLines(int display)
{
    return displays()[static_cast<size_t>(qBound(1, display, 4) - 1)];
}

void updateDisplayLine(int display, int line, const QString &text)
{
    if (display == 0) {
        return;
    }
    if (display < 1 || display > 4 || line < 1 || line > lineCount(display)) {
        logAtLevel(QStringLiteral("WARNING: ⚠️\tInvalid attempt to update display:\tDisplay#:\t\"")
                       + QString::number(display) + QStringLiteral("\"\tLine#:\t")
                       + QString::number(line) + QStringLiteral("\tValue:\"") + text + u'"',
                   5);
        return;
    }
    const QString shown = (text == QStringLiteral("null") || text == QStringLiteral("\"null\""))
        ? QString()
        : text;
    Observable<QStringList> &lines = displayLines(display);
    QStringList updated = lines.value();
    updated[line - 1] = shown;
    lines.set(updated);
    // The scan updates four lines a file: the text is built only when it is logged.
    if (debugLevel >= 5) {
        logAtLevel(QStringLiteral("[DISPLAY]: 📟 Display ") + QString::number(display)
                       + QStringLiteral(" line ") + QString::number(line) + QStringLiteral(": \"")
                       + shown + u'"',
                   5);
    }
}

void setDisplayLineCounts(int nowPlayingLines, int queueLines)
{
    countsCleared = false;
    nowPlayingLineCount = qMax(0, nowPlayingLines);
    queueDisplayLineCount = qMax(0, queueLines);
    displayLines(1).set(resized(displayLines(1).value(), nowPlayingLineCount));
    displayLines(2).set(resized(displayLines(2).value(), queueDisplayLineCount));
    for (int display = 3; display <= 4; ++display) {
        displayLines(display).set(resized(displayLines(display).value(), 1));
    }
}

void clearDisplayLineCounts()
{
    countsCleared = true;
    nowPlayingLineCount = 0;
    queueDisplayLineCount = 0;
}

void resetDisplayLinesForTesting()
{
    countsCleared = false;
    nowPlayingLineCount = 0;
    queueDisplayLineCount = 0;
    for (int display = 1; display <= 4; ++display) {
        displayLines(display).reset(QStringList());
    }
}
