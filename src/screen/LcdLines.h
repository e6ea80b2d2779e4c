#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QSize>
#include <QStringList>

class QPainter;

// The lines of the seven-segment displays (Song Selector, Credits): one row per line
// from the top, each line in upper case in the "PixelLcd7" font, centred, at the largest
// whole size from 4 to 999 pixels at which it fits its row; a text that does not fit even
// at 4 is cut and ended with an ellipsis. An absent line (a null text) shows the empty
// text.
class LcdLines
{
public:
    static constexpr int smallestSize = 4;
    static constexpr int largestSize = 999;

    void setLines(const QStringList &lines);
    void setEmptyText(const QString &text);
    void setFontColor(const QColor &color);
    void setBoxSize(QSize size);

    void paint(QPainter &painter) const;

    int rowCount() const { return int(m_rows.size()); }
    // What a row shows (upper case, cut when it does not fit) and at which pixel size.
    QString shownText(int row) const;
    int fontPixelSize(int row) const;

private:
    struct Row
    {
        QString shown;
        QFont font;
        int pixelSize = smallestSize;
    };
    void layout();

    QStringList m_lines;
    QString m_emptyText = QStringLiteral("--");
    QColor m_color = QColor(0x32, 0xCD, 0x32);
    QSize m_box;
    QList<Row> m_rows;
};
