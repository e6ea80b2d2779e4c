#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include "playback/PlayerControl.h"
#include "savers/SaverRandom.h"
#include "savers/SaverTimers.h"

// The four line texts (artist, album, title, run time) as the last overlay left them; the
// next showing starts with them.
extern QStringList songInfoLines;
void resetSongInfoForTesting();
// The family the lines are written in: the skin's artist font at the first use in the
// process (later skin changes do not alter it).
QString songInfoFontFamily();

// The artist, album, title and run time of the playing track as four coloured lines that
// drift across the saver area and bounce off its edges and off one another, each on its
// own course, so that none is ever drawn over another. The texts are refreshed and the
// lines moved on every frame.
class SongInfoOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int lineCount = 4;
    enum Line { artist = 0, album = 1, title = 2, runTime = 3 };
    static constexpr std::array<double, lineCount> nominalFontSizes = { 50, 30, 124, 40 };
    static constexpr int smallestFontSize = 12;
    static constexpr int frameMs = 16;
    static const std::array<QColor, lineCount> &lineColors();
    static QColor shadowColor();

    // With no timers or random source given it runs on the event loop and an unseeded
    // generator.
    SongInfoOverlay(QRectF area, QWidget *parent = nullptr, SaverTimers *timers = nullptr,
        SaverRandom *random = nullptr);
    ~SongInfoOverlay() override;

    // One frame: the texts refreshed, the lines moved, every line laid out again.
    void songInfoFrame();
    // Stops the overlay's own frame timer: from now on whoever repaints the saver beneath
    // runs songInfoFrame once a frame, so both are painted in one pass.
    void leaveFramesToSaver();
    void refreshSongInfoTexts();
    void moveSongInfoLines();
    // After the first frame: every line laid out, all at the horizontal centre, stacked
    // from an eighth of the height down.
    void placeSongInfoLines();
    // Where a line is drawn; empty for a line without text.
    QRectF lineBox(int line) const;
    // Moves each line that overlaps another to the nearest height where it is alone.
    void keepLinesApart();
    void layoutSongInfoLine(int line);
    // The size a line is measured at: its nominal size, at most a tenth of the height.
    double layoutFontSize(int line) const;
    // The size a line is written at: from its nominal size down in steps of 1 until the
    // text fits its box on one line, not below 12.
    int fittedFontSize(int line) const;

    QSizeF areaSize() const { return m_size; }
    std::array<QPointF, lineCount> positions;
    std::array<QPointF, lineCount> velocities;
    std::array<QSizeF, lineCount> sizes;
    // The texts the lines show.
    std::array<QString, lineCount> shownTexts;
    QString runTimeText;
    QString positionText = QStringLiteral("00:00");
    QString durationText = QStringLiteral("00:00");
    PlayerTimeSpan lastPosition { 0 };
    double lastDuration = 0.0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Rendered
    {
        QString text;
        QSize box;
        QImage picture; // the text with its shadow, margin included
    };
    struct LaidOut
    {
        QString text;
        QSizeF size;
        bool valid = false;
    };
    bool overlapsAnother(int line, const QRectF &box) const;
    QFont lineFont(int line, double size) const;
    const QImage &renderedLine(int line);
    QRect lineRect(int line) const;

    QSizeF m_size;
    std::unique_ptr<SaverTimers> m_ownTimers;
    SaverTimers &m_timers;
    std::unique_ptr<SaverRandom> m_ownRandom;
    SaverTimers::TimerId m_ticker = 0;
    std::array<Rendered, lineCount> m_rendered;
    // The last measure of each line: the texts rarely change, the lines move every frame.
    std::array<LaidOut, lineCount> m_laidOut;
};
