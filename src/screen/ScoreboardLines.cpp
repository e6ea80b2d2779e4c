/*
 * Turns a list of strings into pre-drawn row pictures and works out, from a time the caller passes
 * in, where each picture sits. A change of lines, colour or box redraws pictures; time and speed
 * only change offsets. No timer runs here: the caller repaints what movingRowRects returns and can
 * sleep until nextMoveStartMs, using the same clock it gave to setLines. Pictures appear once
 * there are both lines and a valid box, whichever is set first.
 */
#include "screen/ScoreboardLines.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "screen/DisplayFonts.h"

void ScoreboardLines::setLines(const QStringList &lines, qint64 nowMs)
{
    QList<Row> rows;
    rows.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString text = lines.at(i);
        // Rows are matched by position, so a text that moves to another index counts as new and
        // starts its wait again.
        if (i < m_rows.size() && m_rows.at(i).text == text) {
            rows.append(m_rows.at(i)); // same text: the row keeps its place in the cycle
            continue;
        }
        Row row;
        row.text = text;
        row.startMs = nowMs;
        rows.append(row);
    }
    const bool heightChanged = rows.size() != m_rows.size();
    m_rows = rows;
    // The row height is the box height divided by the row count, so a new count makes even the
    // kept rows' pictures the wrong size.
    if (heightChanged) {
        renderAll();
        return;
    }
    for (Row &row : m_rows) {
        // Only new rows lack a picture here. Without a valid box they stay blank until setBoxSize
        // draws them.
        if (row.picture.isNull() && m_box.isValid()) {
            render(row);
        }
    }
}

void ScoreboardLines::setFontColor(const QColor &color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    // The colour is drawn into the pictures, so they must be redone; startMs is untouched and the
    // scrolling does not restart.
    renderAll();
}

void ScoreboardLines::setScrollSpeed(double pixelsPerSecond) { m_speed = pixelsPerSecond; }

void ScoreboardLines::setBoxSize(QSize size, qreal devicePixelRatio)
{
    if (size == m_box && devicePixelRatio == m_ratio) {
        return;
    }
    m_box = size;
    m_ratio = devicePixelRatio;
    renderAll();
}

QRect ScoreboardLines::rowRect(int row) const
{
    // Rounds outwards so a repaint covers partly touched pixels: in a box 100 high with 3 rows,
    // row 1 spans 33.3 to 66.7 and gets 33 to 67. Neighbouring rects may overlap by a pixel.
    const int top = int(std::floor(row * m_rowHeight));
    const int bottom = int(std::ceil((row + 1) * m_rowHeight));
    return QRect(0, top, m_box.width(), bottom - top);
}

bool ScoreboardLines::rowScrolls(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).scrolls;
}

// Callers must rule out a speed of 0 or less first. A pass of 600 pixels at 120 pixels a second
// takes 5000 ms.
double ScoreboardLines::passMs(const Row &row) const { return row.passWidth / m_speed * 1000.0; }

double ScoreboardLines::scrollOffset(int index, qint64 nowMs) const
{
    if (!rowScrolls(index) || m_speed <= 0) {
        return 0;
    }
    const Row &row = m_rows.at(index);
    const qint64 elapsed = nowMs - row.startMs - startPauseMs;
    if (elapsed <= 0) {
        return 0;
    }
    const double pass = passMs(row);
    // With a 5000 ms pass the cycle is 10000 ms: 12500 ms after the first move gives 2500, an
    // offset of 300 at speed 120, while 17000 gives 7000, which is in the pause, so 0.
    const double inCycle = std::fmod(double(elapsed), pass + roundPauseMs);
    return inCycle < pass ? inCycle / 1000.0 * m_speed : 0.0;
}

bool ScoreboardLines::anyRowMoving(qint64 nowMs) const { return !movingRowRects(nowMs).isEmpty(); }

QList<QRect> ScoreboardLines::movingRowRects(qint64 nowMs) const
{
    QList<QRect> moving;
    if (m_speed <= 0) {
        return moving;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        if (!row.scrolls) {
            continue;
        }
        const qint64 elapsed = nowMs - row.startMs - startPauseMs;
        if (elapsed < 0) {
            continue;
        }
        const double pass = passMs(row);
        // The frame that ends a pass still moves (to put the text back at its start).
        if (std::fmod(double(elapsed), pass + roundPauseMs) <= pass + 50.0) {
            moving.append(rowRect(i));
        }
    }
    return moving;
}

qint64 ScoreboardLines::nextMoveStartMs(qint64 nowMs) const
{
    qint64 next = -1;
    if (m_speed <= 0) {
        return next;
    }
    for (const Row &row : m_rows) {
        if (!row.scrolls) {
            continue;
        }
        const qint64 firstMove = row.startMs + startPauseMs;
        qint64 start = firstMove;
        if (nowMs > firstMove) {
            const double cycle = passMs(row) + roundPauseMs;
            // Rounds up to a whole cycle, so a row in mid-pass reports its next pass, not the
            // current one. With a first move at 5000 and a cycle of 10000, a call at 12000 gives
            // 15000.
            const double cycles = std::ceil(double(nowMs - firstMove) / cycle);
            start = firstMove + qint64(cycles * cycle);
        }
        if (next < 0 || start < next) {
            next = start;
        }
    }
    return next;
}

void ScoreboardLines::renderAll()
{
    m_rowHeight = m_rows.isEmpty() ? 0.0 : double(m_box.height()) / m_rows.size();
    m_fontPixelSize = qMax(1, int(std::lround(0.9 * m_rowHeight)));
    for (Row &row : m_rows) {
        // Cleared first, so that with no usable box no outdated picture is left for paint to draw.
        row.picture = QImage();
        if (m_box.isValid() && m_rowHeight > 0) {
            render(row);
        }
    }
}

void ScoreboardLines::render(Row &row) const
{
    const QFont font = displayFont(scoreboardFontName, m_fontPixelSize);
    const QFontMetricsF metrics(font);
    const QString blanks(blanksBetweenPasses, u' ');
    QString shown = row.text.toUpper();
    // A text longer than the widest picture runs as far as the picture holds it.
    const double widest = maxPictureWidth / m_ratio;
    if (metrics.horizontalAdvance(shown + blanks) > widest) {
        qsizetype fits = 0;
        qsizetype over = shown.size();
        // Binary search for the longest prefix that fits along with its blanks; fits is the
        // longest length accepted so far, over the shortest one known to be too wide. If 7 of 10
        // characters fit, it tries 5, 7 and 8 and keeps 7.
        while (over - fits > 1) {
            const qsizetype middle = (fits + over) / 2;
            if (metrics.horizontalAdvance(shown.left(middle) + blanks) > widest) {
                over = middle;
            } else {
                fits = middle;
            }
        }
        shown.truncate(fits);
    }
    row.textWidth = metrics.horizontalAdvance(shown);
    // Compared without the blanks, so a text exactly as wide as the box stands still.
    row.scrolls = row.textWidth > m_box.width();
    row.passWidth = row.scrolls ? metrics.horizontalAdvance(shown + blanks) : row.textWidth;
    const int height = int(std::ceil(m_rowHeight));
    const int width = qMax(1, int(std::ceil(row.passWidth)));
    row.picture
        = QImage(QSize(width, qMax(1, height)) * m_ratio, QImage::Format_ARGB32_Premultiplied);
    row.picture.setDevicePixelRatio(m_ratio);
    // A new QImage holds undefined pixels. A blank line returns just after this with a transparent
    // picture, which is not null, so setLines does not draw it again.
    row.picture.fill(Qt::transparent);
    if (shown.isEmpty()) {
        return;
    }
    QPainter painter(&row.picture);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(m_color);
    // Centres the font's full height in the row: row 40, font height 42 and ascent 32 put the
    // baseline at 31.
    const double baseline = (m_rowHeight - metrics.height()) / 2.0 + metrics.ascent();
    painter.drawText(QPointF(0, baseline), shown);
}

void ScoreboardLines::paint(QPainter &painter, qint64 nowMs)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        if (row.picture.isNull()) {
            continue;
        }
        const double top = i * m_rowHeight;
        if (!row.scrolls) {
            painter.drawImage(QPointF(0, top), row.picture);
            continue;
        }
        const double offset = scrollOffset(i, nowMs);
        painter.save();
        painter.setClipRect(QRectF(0, top, m_box.width(), m_rowHeight), Qt::IntersectClip);
        painter.drawImage(QPointF(-offset, top), row.picture);
        // The second copy follows one pass behind and fills the gap. With a pass of 600, a box of
        // 400 and an offset of 500, the first ends at 100, where the second begins. At offset 600
        // the second stands where the first began, so returning to 0 shows no jump.
        painter.drawImage(QPointF(row.passWidth - offset, top), row.picture);
        painter.restore();
    }
}
