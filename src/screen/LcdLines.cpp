/*
 * Lays out and paints rows of display text. A change of lines, empty text or box size recomputes
 * every row's text, font and size in layout(), and paint() only draws those stored rows. The
 * costly font measuring is thus done on a change and not on each repaint.
 */
#include "screen/LcdLines.h"

#include <QFontMetricsF>
#include <QPainter>

#include "screen/DisplayFonts.h"

namespace {

bool fits(const QString &text, int pixelSize, const QSizeF &row)
{
    const QFontMetricsF metrics(displayFont(lcdFontName, pixelSize));
    return metrics.horizontalAdvance(text) <= row.width() && metrics.height() <= row.height();
}

// The largest whole size that fits; the sizes that fit form one run from the smallest up,
// so a binary search finds its end.
int largestFittingSize(const QString &text, const QSizeF &row)
{
    int low = LcdLines::smallestSize;
    int high = LcdLines::largestSize;
    // Settles the case where nothing fits, reported as 0, and gives the search its invariant: low
    // always fits.
    if (!fits(text, low, row)) {
        return 0;
    }
    while (low < high) {
        // Rounded up so that the range shrinks every time. With low 4 and high 5 the middle is 5;
        // rounding down would give 4 and, as 4 fits, loop forever.
        const int middle = (low + high + 1) / 2;
        if (fits(text, middle, row)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

} // namespace

void LcdLines::setLines(const QStringList &lines)
{
    if (lines == m_lines && lines.size() == m_rows.size()) {
        // QStringList equality ignores null against empty; absent entries must compare too.
        bool same = true;
        for (int i = 0; i < lines.size(); ++i) {
            same = same && lines.at(i).isNull() == m_lines.at(i).isNull();
        }
        if (same) {
            return;
        }
    }
    m_lines = lines;
    layout();
}

void LcdLines::setEmptyText(const QString &text)
{
    if (text != m_emptyText) {
        m_emptyText = text;
        layout();
    }
}

// The colour affects no measurement, so no new layout is needed.
void LcdLines::setFontColor(const QColor &color) { m_color = color; }

void LcdLines::setBoxSize(QSize size)
{
    if (size != m_box) {
        m_box = size;
        layout();
    }
}

QString LcdLines::shownText(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).shown : QString();
}

int LcdLines::fontPixelSize(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).pixelSize : 0;
}

void LcdLines::layout()
{
    m_rows.clear();
    if (m_lines.isEmpty() || !m_box.isValid()) {
        return;
    }
    // The rows share the height equally and in fractions: three lines in 100 pixels get 33.3 each.
    const QSizeF rowSize(m_box.width(), double(m_box.height()) / m_lines.size());
    for (const QString &line : m_lines) {
        Row row;
        const QString text = (line.isNull() ? m_emptyText : line).toUpper();
        const int size = largestFittingSize(text, rowSize);
        row.pixelSize = size > 0 ? size : smallestSize;
        row.font = displayFont(lcdFontName, row.pixelSize);
        // Text is cut only when even the smallest size failed, and only to the row's width.
        row.shown = size > 0
            ? text
            : QFontMetricsF(row.font).elidedText(text, Qt::ElideRight, rowSize.width());
        m_rows.append(row);
    }
}

void LcdLines::paint(QPainter &painter) const
{
    if (m_rows.isEmpty() || m_color.alpha() == 0) {
        return;
    }
    const double rowHeight = double(m_box.height()) / m_rows.size();
    painter.setPen(m_color);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        painter.setFont(row.font);
        painter.drawText(
            QRectF(0, i * rowHeight, m_box.width(), rowHeight), Qt::AlignCenter, row.shown);
    }
}
