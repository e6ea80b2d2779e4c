/*
 * Finds the largest font size at which a text fits a box, and breaks the text into lines. fitText
 * searches the sizes with word widths that are measured once and scaled, then has layoutTextAt lay
 * the text out at the size found and checks the outcome; both cache their results. TextSizeGroup
 * stands apart: it collects the fitting sizes of several members and tells them when the smallest
 * changes. The static caches have no lock, so the layout functions must be called from one thread.
 */
#include "screen/FitText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetricsF>
#include <QHash>

#include "skins/ProgramFonts.h"

namespace {

constexpr int cacheLimit = 8192;
// Words are measured once at this size; at other sizes their widths are scaled, which
// keeps the search for a fitting size from shaping the text again and again. The size
// found is checked with the real metrics before it is used.
constexpr int referenceSize = 100;

const QFontMetricsF &metricsFor(const QString &family, int pixelSize)
{
    static QHash<QString, QHash<int, QFontMetricsF>> cache;
    QHash<int, QFontMetricsF> &sizes = cache[family];
    auto found = sizes.find(pixelSize);
    if (found == sizes.end()) {
        found = sizes.insert(pixelSize, QFontMetricsF(fitFont(family, pixelSize)));
    }
    return found.value();
}

// Widths of words at the reference size, a family at a time.
class WordWidths
{
public:
    double width(const QString &family, const QString &word)
    {
        QHash<QString, double> &words = m_widths[family];
        auto found = words.constFind(word);
        if (found != words.constEnd()) {
            return found.value();
        }
        // Only this family's words are dropped, and before the insertion, so a family holds at
        // most 8192 words.
        if (words.size() >= cacheLimit) {
            words.clear();
        }
        const double measured = metricsFor(family, referenceSize).horizontalAdvance(word);
        words.insert(word, measured);
        return measured;
    }

private:
    QHash<QString, QHash<QString, double>> m_widths;
};

WordWidths &wordWidths()
{
    static WordWidths widths;
    return widths;
}

// The words of a text with their widths at the reference size.
struct MeasuredWords
{
    QStringList words;
    std::vector<double> widths;
    double space = 0.0;
};

MeasuredWords measureWords(const QString &text, const QString &family)
{
    MeasuredWords measured;
    // Splits at spaces alone and drops the empty parts, so a run of spaces counts as one. Other
    // white space stays inside its word.
    measured.words = text.split(u' ', Qt::SkipEmptyParts);
    measured.widths.reserve(size_t(measured.words.size()));
    for (const QString &word : measured.words) {
        measured.widths.push_back(wordWidths().width(family, word));
    }
    measured.space = wordWidths().width(family, QStringLiteral(" "));
    return measured;
}

// The lines a greedy wrap by the scaled widths gives, without building them; a word
// wider than the line counts the lines it is broken into by its scaled width.
int estimatedLineCount(const MeasuredWords &measured, int pixelSize, double width)
{
    if (width <= 0) {
        // More lines than any limit allows. The height test in fitText multiplies in floating
        // point, so the value does not overflow there.
        return std::numeric_limits<int>::max();
    }
    const double scale = double(pixelSize) / referenceSize;
    const double space = measured.space * scale;
    int lines = 0;
    // A negative width tells "no line yet" from an open line of width 0.
    double lineWidth = -1.0; // no line open
    for (double unscaled : measured.widths) {
        const double wordWidth = unscaled * scale;
        // At size 50 the scale is 0.5: words measured at 300 and 200 with a space of 28 take 150 +
        // 14 + 100 = 264, so they share a line of 270 but need two lines of 260.
        if (lineWidth >= 0.0 && lineWidth + space + wordWidth <= width) {
            lineWidth += space + wordWidth;
            continue;
        }
        if (wordWidth <= width) {
            ++lines;
            lineWidth = wordWidth;
            continue;
        }
        // A word 250 wide in lines of 100 makes 3 pieces and leaves 50 on the last one, where the
        // next word may still follow.
        const int pieces = int(std::ceil(wordWidth / width));
        lines += pieces;
        lineWidth = wordWidth - (pieces - 1) * width;
    }
    return lines;
}

// Greedy word wrap by the scaled word widths, with each line's estimated width. A word
// wider than the line is broken between characters with the real metrics.
QStringList estimatedWrap(const MeasuredWords &measured, const QString &family, int pixelSize,
    double width, std::vector<double> *lineWidths)
{
    const double scale = double(pixelSize) / referenceSize;
    const double space = measured.space * scale;
    QStringList lines;
    QString line;
    double lineWidth = 0.0;
    // Stores the line and its width together, so the two lists stay parallel as realWidthsFit
    // needs them. It does not empty the line; the code after each call inside the loop puts a new
    // one in its place.
    const auto close = [&] {
        lines.append(line);
        lineWidths->push_back(lineWidth);
    };
    for (qsizetype i = 0; i < measured.words.size(); ++i) {
        const QString &word = measured.words.at(i);
        const double wordWidth = measured.widths[size_t(i)] * scale;
        if (!line.isEmpty() && lineWidth + space + wordWidth <= width) {
            line += u' ' + word;
            lineWidth += space + wordWidth;
            continue;
        }
        if (!line.isEmpty()) {
            close();
        }
        if (wordWidth <= width) {
            line = word;
            lineWidth = wordWidth;
            continue;
        }
        const QFontMetricsF &metrics = metricsFor(family, pixelSize);
        QString rest = word;
        // Each piece takes at least one character, so the loop ends even when the box is narrower
        // than a single character. What remains becomes the open line, which later words may join.
        while (rest.size() > 1 && metrics.horizontalAdvance(rest) > width) {
            int fitting = 1;
            while (fitting < rest.size()
                && metrics.horizontalAdvance(rest.left(fitting + 1)) <= width) {
                ++fitting;
            }
            line = rest.left(fitting);
            lineWidth = metrics.horizontalAdvance(line);
            close();
            rest = rest.mid(fitting);
        }
        line = rest;
        lineWidth = metrics.horizontalAdvance(rest);
    }
    if (!line.isEmpty()) {
        close();
    }
    return lines;
}

bool linesFit(const QStringList &lines, const FitTextStyle &style, const QSizeF &box, int pixelSize)
{
    if (style.maxLines > 0 && lines.size() > style.maxLines) {
        return false;
    }
    // The hundredth of a pixel forgives rounding in the product, so lines that fill the box
    // exactly still count as fitting.
    return lines.size() * metricsFor(style.family, pixelSize).height() <= box.height() + 0.01;
}

// Whether the lines are within the width by the real metrics. Scaled widths are off by
// the hinting only, so a line comfortably inside needs no measuring.
bool realWidthsFit(const QStringList &lines, const std::vector<double> &estimated,
    const QString &family, int pixelSize, double width)
{
    const QFontMetricsF &metrics = metricsFor(family, pixelSize);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // In a box 500 wide, a line estimated below 480 passes unmeasured.
        if (estimated[size_t(i)] < width * 0.96) {
            continue;
        }
        if (metrics.horizontalAdvance(lines.at(i)) > width + 0.01) {
            return false;
        }
    }
    return true;
}

// Gives at least 1 even for a box lower than one line, which layOut relies on when it cuts at
// limit - 1. A box 100 high with lines of 30 allows 3, or fewer if maxLines says so.
int lineLimit(const FitTextStyle &style, const QSizeF &box, double lineHeight)
{
    int limit = lineHeight > 0 ? std::max(1, int(box.height() / lineHeight)) : 1;
    if (style.maxLines > 0) {
        limit = std::min(limit, style.maxLines);
    }
    return limit;
}

// What a layout depends on; box sizes in hundredths of a pixel.
struct LayoutKey
{
    QString text;
    QString family;
    int maxSize;
    int minSize;
    int maxLines;
    qint64 width;
    qint64 height;
    int pixelSize;
    bool operator==(const LayoutKey &) const = default;
};

// Takes in the same fields the defaulted comparison uses, so equal keys hash alike. Anything else
// a layout comes to depend on must become a field of the key, or the caches would return a layout
// made for other settings.
size_t qHash(const LayoutKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.family, key.maxSize, key.minSize, key.maxLines, key.width,
        key.height, key.pixelSize);
}

LayoutKey layoutKey(
    const QString &text, const FitTextStyle &style, const QSizeF &box, int pixelSize)
{
    // Whole hundredths keep tiny differences from missing the cache: widths of 199.999 and 200.001
    // both become 20000.
    return LayoutKey { text, style.family, style.maxSize, style.minSize, style.maxLines,
        qRound64(box.width() * 100.0), qRound64(box.height() * 100.0), pixelSize };
}

} // namespace

QFont fitFont(const QString &family, int pixelSize)
{
    QFont font = programFont(family);
    // QFont does not accept a pixel size of 0 or less.
    font.setPixelSize(std::max(pixelSize, 1));
    font.setWeight(QFont::Bold);
    return font;
}

namespace {

// Lays the text out at exactly this size and looks for no other. Text that needs too many lines is
// shortened and marked as not fitting, which fitText takes as the sign to try a smaller size.
FittedText layOut(const QString &text, const FitTextStyle &style, const QSizeF &box, int pixelSize)
{
    FittedText fitted;
    fitted.pixelSize = pixelSize;
    const QFontMetricsF &metrics = metricsFor(style.family, pixelSize);
    fitted.lineHeight = metrics.height();
    // Blank text or a box without area gives no lines, but the size and line height are filled in
    // all the same.
    if (text.trimmed().isEmpty() || box.width() <= 0 || box.height() <= 0) {
        return fitted;
    }
    const MeasuredWords measured = measureWords(text, style.family);
    const QStringList &words = measured.words;
    std::vector<double> estimated;
    QStringList lines = estimatedWrap(measured, style.family, pixelSize, box.width(), &estimated);
    if (!realWidthsFit(lines, estimated, style.family, pixelSize, box.width())) {
        // The scaled widths were a little short: wrap by the real widths.
        lines.clear();
        QString line;
        for (const QString &word : words) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= box.width()) {
                line = candidate;
            } else {
                lines.append(line);
                line = word;
            }
        }
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    const int limit = lineLimit(style, box, fitted.lineHeight);
    if (lines.size() > limit) {
        fitted.fits = false;
        const QString rest = lines.mid(limit - 1).join(u' ');
        lines = lines.mid(0, limit - 1);
        lines.append(metrics.elidedText(rest, Qt::ElideRight, box.width()));
    }
    fitted.lines = lines;
    return fitted;
}

} // namespace

FittedText layoutTextAt(
    const QString &text, const FitTextStyle &style, const QSizeF &box, int pixelSize)
{
    static QHash<LayoutKey, FittedText> cache;
    const LayoutKey key = layoutKey(text, style, box, pixelSize);
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return found.value();
    }
    const FittedText fitted = layOut(text, style, box, pixelSize);
    // No order of use is kept: once 8192 layouts are held, all of them go at once.
    if (cache.size() >= cacheLimit) {
        cache.clear();
    }
    cache.insert(key, fitted);
    return fitted;
}

FittedText fitText(const QString &text, const FitTextStyle &style, const QSizeF &box)
{
    static QHash<LayoutKey, FittedText> cache;
    // The size is what is being looked for, so the key holds 0 in its place. This cache is
    // separate from the one in layoutTextAt, whose keys hold the real size.
    const LayoutKey key = layoutKey(text, style, box, 0);
    if (const auto found = cache.constFind(key); found != cache.constEnd()) {
        return found.value();
    }
    const int high = std::max(style.maxSize, 1);
    // high is settled first because std::clamp needs its lower bound not to exceed the upper. A
    // minSize of 40 with a maxSize of 30 gives 30 for both.
    const int low = std::clamp(style.minSize, 1, high);
    const MeasuredWords measured = measureWords(text, style.family);
    // Judges by the scaled widths alone, so trying a size costs no text shaping beyond the font's
    // height.
    const auto fitsAt = [&](int size) {
        const int lines = estimatedLineCount(measured, size, box.width());
        if (style.maxLines > 0 && lines > style.maxLines) {
            return false;
        }
        return lines * metricsFor(style.family, size).height() <= box.height() + 0.01;
    };
    FittedText fitted;
    if (measured.words.isEmpty() || box.width() <= 0 || box.height() <= 0) {
        // There is nothing to wrap, so no search is needed; the result has no lines and carries
        // the largest size.
        fitted = layoutTextAt(text, style, box, high);
    } else {
        // Stays at low when not even that size fits; the text is then laid out there and marked as
        // not fitting.
        int size = low;
        if (fitsAt(high)) {
            size = high;
        } else if (fitsAt(low)) {
            // low fits and high does not: the largest fitting size between them.
            int failing = high;
            // Throughout the search size fits and failing does not. Between 10 and 50, with 33 the
            // largest that fits, it tries 30, 40, 35, 32, 33 and 34 and stops at 33.
            while (failing - size > 1) {
                const int middle = (size + failing) / 2;
                if (fitsAt(middle)) {
                    size = middle;
                } else {
                    failing = middle;
                }
            }
        }
        fitted = layoutTextAt(text, style, box, size);
        // The real widths may wrap a line more than the estimate did.
        while (size > low && (!fitted.fits || !linesFit(fitted.lines, style, box, size))) {
            fitted = layoutTextAt(text, style, box, --size);
        }
        // The loop may have stopped at low without a fit. The lines are returned even so, and the
        // flag tells the caller.
        if (!linesFit(fitted.lines, style, box, size) || !fitsAt(size)) {
            fitted.fits = false;
        }
    }
    if (cache.size() >= cacheLimit) {
        cache.clear();
    }
    cache.insert(key, fitted);
    return fitted;
}

// Ids count upwards and are not given out again, so an old id cannot reach a newer member. The fit
// starts at 0, which commonSize skips, so joining alone does not change the common size.
TextSizeGroup::Member TextSizeGroup::add(std::function<void()> sizeChanged)
{
    const Member id = ++m_lastId;
    m_members.push_back({ id, 0, std::move(sizeChanged) });
    return id;
}

// When the member with the smallest fit leaves, the others may grow, hence the new computation.
void TextSizeGroup::remove(Member member)
{
    std::erase_if(m_members, [member](const Entry &entry) { return entry.id == member; });
    recompute();
}

void TextSizeGroup::setFit(Member member, int pixelSize)
{
    for (Entry &entry : m_members) {
        if (entry.id == member) {
            if (entry.fit == pixelSize) {
                // An unchanged fit cannot change the common size, so the members are left alone.
                return;
            }
            entry.fit = pixelSize;
            break;
        }
    }
    recompute();
}

// A fit of 0 or less means none is known yet and is passed over: 0, 24 and 18 give 18, and no
// known fit at all gives 0.
int TextSizeGroup::commonSize(const std::vector<int> &fits)
{
    int size = 0;
    for (const int fit : fits) {
        if (fit > 0) {
            size = size == 0 ? fit : std::min(size, fit);
        }
    }
    return size;
}

void TextSizeGroup::recompute()
{
    std::vector<int> fits;
    fits.reserve(m_members.size());
    for (const Entry &entry : m_members) {
        fits.push_back(entry.fit);
    }
    const int size = commonSize(fits);
    if (size == m_size) {
        return;
    }
    // Stored before the callbacks run, so that a nested recompute reaching the same size returns
    // at once instead of calling everyone again.
    m_size = size;
    // A callback may add or remove members, which would upset a loop over m_members itself, so the
    // loop runs over a copy.
    const auto members = m_members;
    for (const Entry &entry : members) {
        if (entry.sizeChanged) {
            entry.sizeChanged();
        }
    }
}
