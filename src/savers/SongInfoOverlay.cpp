/*
 * Moves four lines of song information over a saver, each with a blurred shadow, and keeps them
 * from overlapping. A frame, started by the overlay's own ticker or by a caller of songInfoFrame,
 * reads the playing item into the texts, moves the lines, lays them out, separates those that
 * collide and asks for a repaint of the old and new places. Layout gives a line its box, and
 * painting fits the text into that box. positions holds the top left corners, and the arrays share
 * one order of lines.
 */
#include "savers/SongInfoOverlay.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include "core/ImageBlur.h"
#include "core/StartValues.h"
#include "playback/DisplayWriters.h"
#include "playback/TrackPlayer.h"
#include "screen/FirstFrame.h"
#include "skins/FontRegistry.h"
#include "skins/ProgramFonts.h"
#include "skins/SkinModels.h"

namespace {
QStringList startSongInfoLines()
{
    return { QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "),
        QStringLiteral("00:00") };
}
} // namespace

// Outlives any one overlay: the constructor starts from the texts found here and
// refreshSongInfoTexts replaces them, so a new overlay begins with what was last shown.
QStringList songInfoLines = startSongInfoLines();

namespace {

// Has to stand after songInfoLines, because globals in one file are initialised in the order of
// their definitions.
const StartValues startValues { songInfoLines };

} // namespace

void resetSongInfoForTesting() { startValues.restore(); }

namespace {

// A shadow's blur radius as a Gaussian's sigma, the way the look was designed.
constexpr double shadowBlurRadius = 9.0;
constexpr double shadowSigma = blurRadiusToSigma(shadowBlurRadius);
// Beyond three sigmas a Gaussian is close to nothing. The picture in renderedLine, its corner in
// paintEvent and the repaint area in lineRect have to use this same margin.
const int shadowMargin = static_cast<int>(std::ceil(3 * shadowSigma));

} // namespace

// Decided at the first call and then kept, so a later change of the artist font has no effect
// here.
QString songInfoFontFamily()
{
    static const QString family = [] {
        const QString name
            = fontSettings.artistFont.isEmpty() ? QStringLiteral("Arial") : fontSettings.artistFont;
        return drawableFontFamily(name);
    }();
    return family;
}

const std::array<QColor, SongInfoOverlay::lineCount> &SongInfoOverlay::lineColors()
{
    static const std::array<QColor, lineCount> colors = {
        QColor(0, 188, 212), // artist, cyan
        QColor(3, 94, 232), // album, blue
        QColor(255, 235, 59), // title, yellow
        QColor(244, 67, 54), // run time, red
    };
    return colors;
}

QColor SongInfoOverlay::shadowColor() { return QColor(100, 0, 0); }

// With no timers given the overlay owns a set; m_ownTimers must be declared before m_timers, which
// may refer to it.
SongInfoOverlay::SongInfoOverlay(
    QRectF area, QWidget *parent, SaverTimers *timers, SaverRandom *random)
    : QWidget(parent)
    , m_size(area.width(), area.height())
    , m_ownTimers(timers ? nullptr : std::make_unique<QtSaverTimers>())
    , m_timers(timers ? *timers : *m_ownTimers)
{
    setObjectName(QStringLiteral("songInfoOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(m_size.toSize());
    for (int n = 0; n < lineCount; ++n) {
        shownTexts[n] = n < songInfoLines.size() ? songInfoLines.at(n) : QString();
    }
    SaverRandom unseeded;
    SaverRandom &generator = random ? *random : unseeded;
    for (int n = 0; n < lineCount; ++n) {
        // A draw between 0 and 1 becomes a speed from -1.9 to 2.1 pixels a frame; 0.5 gives 0.1
        // rather than a standstill.
        const double vx = generator.nextDouble() * 4 - 2 + 0.1;
        const double vy = generator.nextDouble() * 4 - 2 + 0.1;
        velocities[n] = QPointF(vx, vy);
    }
    m_ticker = m_timers.repeat(frameMs, [this] { songInfoFrame(); });
    afterFirstFrame(this, [this] { placeSongInfoLines(); });
}

// The ticker's callback holds this, and timers passed in may outlive the overlay.
SongInfoOverlay::~SongInfoOverlay() { m_timers.stop(m_ticker); }

void SongInfoOverlay::leaveFramesToSaver()
{
    m_timers.stop(m_ticker);
    m_ticker = 0;
}

// With four lines the cap is a tenth of the height: 108 on a height of 1080.
double SongInfoOverlay::layoutFontSize(int line) const
{
    const double cap = m_size.height() / (2.0 * (lineCount + 1));
    return std::min(nominalFontSizes[line], cap);
}

QFont SongInfoOverlay::lineFont(int, double size) const
{
    QFont font = programFont(songInfoFontFamily());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

// Sets the box in which the line moves, collides and is drawn. On an area 1920 wide a text 2000
// wide gets a box of 1440, as high as its wrapped lines up to the cap; renderedLine later fits the
// text into it as a single line.
void SongInfoOverlay::layoutSongInfoLine(int line)
{
    // The measure depends on the text alone (the area and the family stay): once a text.
    const LaidOut &memo = m_laidOut[line];
    if (memo.valid && memo.text == shownTexts[line]) {
        sizes[line] = memo.size;
        return;
    }
    const double cap = m_size.height() / (2.0 * (lineCount + 1));
    const double maxWidth = 0.75 * m_size.width();
    const QFontMetricsF metrics(lineFont(line, layoutFontSize(line)));
    const QString &text = shownTexts[line];
    QSizeF laidOut(0, metrics.height());
    if (!text.isEmpty()) {
        // A text that wraps is as wide as the widest it may be; its height is that of all
        // its wrapped lines.
        const double natural
            = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft, text).width();
        const QRectF wrapped = metrics.boundingRect(
            QRectF(0, 0, maxWidth, 1e6), Qt::AlignLeft | Qt::TextWordWrap, text);
        laidOut = QSizeF(natural, wrapped.height());
    }
    sizes[line] = QSizeF(std::min(laidOut.width(), maxWidth), std::min(laidOut.height(), cap));
    m_laidOut[line] = LaidOut { text, sizes[line], true };
}

// Steps down one pixel at a time from the nominal size until the text fits its box on one line. At
// smallestFontSize it stops without a test, so the text may still be too wide, and renderedLine
// then shortens it.
int SongInfoOverlay::fittedFontSize(int line) const
{
    const QSizeF box = sizes[line];
    int size = static_cast<int>(nominalFontSizes[line]);
    for (; size > smallestFontSize; --size) {
        const QFontMetricsF metrics(lineFont(line, size));
        if (metrics.horizontalAdvance(shownTexts[line]) <= box.width() + 0.01
            && metrics.height() <= box.height() + 0.01) {
            break;
        }
    }
    return size;
}

// The boxes are measured first and the places set from the top down, because below reads the
// position and height of the line above. The first line starts at an eighth of the height, 135 of
// 1080.
void SongInfoOverlay::placeSongInfoLines()
{
    for (int n = 0; n < lineCount; ++n) {
        layoutSongInfoLine(n);
    }
    const double w = m_size.width();
    const double h = m_size.height();
    const double top = h / 2 - 0.75 * h / 2;
    const double x = w / 2;
    // Each line below the one before, by that line's nominal size or its measured height
    // when that is more: a line never starts inside the one above it.
    const auto below = [&](int line) {
        return positions[line].y() + std::max(nominalFontSizes[line], sizes[line].height());
    };
    positions[title] = QPointF(x, top);
    positions[artist] = QPointF(x, below(title));
    positions[album] = QPointF(x, below(artist));
    positions[runTime] = QPointF(x, below(album) + 6);
    keepLinesApart();
    update();
}

QRectF SongInfoOverlay::lineBox(int line) const
{
    if (shownTexts[line].trimmed().isEmpty()) {
        return QRectF(); // not drawn: in nobody's way
    }
    return QRectF(positions[line], sizes[line]);
}

bool SongInfoOverlay::overlapsAnother(int line, const QRectF &box) const
{
    for (int other = 0; other < lineCount; ++other) {
        if (other != line && box.intersects(lineBox(other))) {
            return true;
        }
    }
    return false;
}

void SongInfoOverlay::keepLinesApart()
{
    // A line that a new text made larger may reach into another: it moves up or down to
    // the nearest place where it is alone. One always exists: every line is at most a
    // tenth of the height.
    const double h = m_size.height();
    for (int n = 0; n < lineCount; ++n) {
        const QRectF box = lineBox(n);
        if (box.isEmpty() || !overlapsAnother(n, box)) {
            continue;
        }
        const double lowest = std::max(0.0, h - box.height());
        const double from = std::clamp(box.top(), 0.0, lowest);
        // Nearest places come first and, at equal distance, the upper one: from 500 it tests 500,
        // 499, 501, 498. lowest is the last place where the box still fits whole.
        for (double step = 0; step <= h; step += 1) {
            const double up = from - step;
            const double down = from + step;
            if (up >= 0 && !overlapsAnother(n, QRectF(QPointF(box.left(), up), box.size()))) {
                positions[n].setY(up);
                break;
            }
            if (down <= lowest
                && !overlapsAnother(n, QRectF(QPointF(box.left(), down), box.size()))) {
                positions[n].setY(down);
                break;
            }
        }
    }
}

// With an unchanged position the run time stays as it was. With no position, or at a changed
// position with a duration of 0, it becomes blank.
void SongInfoOverlay::refreshSongInfoTexts()
{
    const QueueItem &item = nowPlaying.value();
    if (!item.position) {
        runTimeText.clear();
    } else if (*item.position != lastPosition) {
        trackDurationMs = item.duration.value_or(0.0);
        lastPosition = *item.position;
        if (lastPosition.count() == 0) {
            positionText = QStringLiteral("00:00");
            // Measured again at the next layout.
            sizes.fill(QSizeF(1, 1));
        } else {
            positionText = getAudioDuration(lastPosition);
        }
        if (trackDurationMs != lastDuration) {
            durationText = getAudioDuration(
                PlayerTimeSpan(static_cast<long long>(std::trunc(trackDurationMs * 1000))));
            lastDuration = trackDurationMs;
        }
        runTimeText
            = trackDurationMs == 0 ? QString() : (positionText + u'/' + durationText).trimmed();
    }
    const QString titleText
        = item.title.isEmpty() ? QString() : (u'"' + item.title + u'"').trimmed();
    // This order has to match the line indices, which also pick the colours in lineColors.
    songInfoLines = { item.artist.trimmed(), item.album.trimmed(), titleText, runTimeText };
    for (int n = 0; n < lineCount; ++n) {
        if (songInfoLines.at(n) != shownTexts[n]) {
            shownTexts[n] = songInfoLines.at(n);
            layoutSongInfoLine(n);
            update(lineRect(n));
        }
    }
}

// x is moved and tested before y, so a collision is known to belong to one axis and turns that
// velocity alone.
void SongInfoOverlay::moveSongInfoLines()
{
    const double w = m_size.width();
    const double h = m_size.height();
    for (int n = 0; n < lineCount; ++n) {
        QPointF &p = positions[n];
        QPointF &v = velocities[n];
        const QSizeF s = sizes[n];
        const QPointF from = p;
        const QPointF heading = v;
        // A line bounces off the edges, and off another line as off an edge: it keeps its
        // place for this frame and turns back on that axis, so no two lines ever overlap.
        const bool free = !overlapsAnother(n, lineBox(n));
        p.setX(p.x() + v.x());
        if (p.x() <= 0) {
            p.setX(0);
            v.setX(-v.x());
        } else if (p.x() >= w - s.width()) {
            p.setX(w - s.width());
            v.setX(-v.x());
        }
        // A line that overlapped before the move is let through, since stopping it would hold it
        // inside the other; keepLinesApart separates them later. The turn is taken from heading
        // because an edge may have turned v already: 1.9 becomes -1.9 there, and turning v again
        // would give 1.9 back.
        if (free && overlapsAnother(n, lineBox(n))) {
            p.setX(from.x());
            v.setX(-heading.x());
        }
        p.setY(p.y() + v.y());
        if (p.y() <= 0) {
            p.setY(0);
            v.setY(-v.y());
        } else if (p.y() >= h - s.height()) {
            p.setY(h - s.height());
            v.setY(-v.y());
        }
        if (free && overlapsAnother(n, lineBox(n))) {
            p.setY(from.y());
            v.setY(-heading.y());
        }
    }
}

// The extra pixel covers the rounding of the corner in paintEvent and of the box in renderedLine.
QRect SongInfoOverlay::lineRect(int line) const
{
    const QRectF box(positions[line], sizes[line]);
    return box.toAlignedRect().adjusted(
        -shadowMargin - 1, -shadowMargin - 1, shadowMargin + 1, shadowMargin + 1);
}

// The old places are gathered before texts and positions change, the new ones after
// keepLinesApart; without the old ones the lines would leave traces behind.
void SongInfoOverlay::songInfoFrame()
{
    QRegion dirty;
    for (int n = 0; n < lineCount; ++n) {
        dirty += lineRect(n);
    }
    refreshSongInfoTexts();
    moveSongInfoLines();
    // Also puts back the boxes that refreshSongInfoTexts shrank to 1 by 1 at the start of a track,
    // before keepLinesApart and painting use them.
    for (int n = 0; n < lineCount; ++n) {
        layoutSongInfoLine(n);
    }
    keepLinesApart();
    for (int n = 0; n < lineCount; ++n) {
        dirty += lineRect(n);
    }
    update(dirty);
}

// The kept picture is reused while text and rounded box are the same, so moving a line costs no
// text drawing or blur. Colour and family do not change and need no part in the test.
const QImage &SongInfoOverlay::renderedLine(int line)
{
    Rendered &rendered = m_rendered[line];
    const QSize box = QSizeF(std::ceil(sizes[line].width()), std::ceil(sizes[line].height()))
                          .toSize()
                          .expandedTo(QSize(1, 1));
    if (!rendered.picture.isNull() && rendered.text == shownTexts[line] && rendered.box == box) {
        return rendered.picture;
    }
    rendered.text = shownTexts[line];
    rendered.box = box;
    const QRect area(QPoint(shadowMargin, shadowMargin), box);
    const QFont font = lineFont(line, fittedFontSize(line));
    // Cut only what does not fit even at the smallest size.
    const QFontMetricsF metrics(font);
    // The half pixel keeps a text that fits but for rounding from losing its end to an ellipsis.
    const QString shown = metrics.horizontalAdvance(rendered.text) <= sizes[line].width() + 0.5
        ? rendered.text
        : metrics.elidedText(rendered.text, Qt::ElideRight, sizes[line].width());

    QImage shadow(
        box + QSize(2 * shadowMargin, 2 * shadowMargin), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        painter.setFont(font);
        painter.setPen(shadowColor());
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    blurImage(shadow, shadowSigma);
    {
        // Drawn after the blur and at the same place, so the letters stay sharp over their shadow.
        QPainter painter(&shadow);
        painter.setFont(font);
        painter.setPen(lineColors()[line]);
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    rendered.picture = std::move(shadow);
    return rendered.picture;
}

void SongInfoOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRegion area = event->region() & QRectF(QPointF(0, 0), m_size).toAlignedRect();
    for (int n = 0; n < lineCount; ++n) {
        if (shownTexts[n].trimmed().isEmpty()) {
            continue;
        }
        const QImage &picture = renderedLine(n);
        // Rounded for drawing only: positions keeps the fraction, or a line moving 0.1 pixels a
        // frame would stand still.
        const QPoint corner = (positions[n] - QPointF(shadowMargin, shadowMargin)).toPoint();
        // A rectangle of what is repainted at a time: under a saver that repaints many
        // strips the region has dozens, and over such a clip the raster engine blends the
        // line through spans and its thread pool.
        for (const QRect &rect : area &QRect(corner, picture.size())) {
            painter.setClipRect(rect);
            painter.drawImage(corner, picture);
        }
    }
}
