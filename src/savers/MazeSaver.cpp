/*
 * Draws a maze with its route and runs the timed loop that makes one maze after another. A round
 * starts in generateAndSolveMaze, alternates between scheduleNextCell and revealNextCell until the
 * route is used up, then passes through finishMazeRound and holdThenRestart into the next round.
 * Each wait is a one-shot timer whose id is kept in m_pending, and the chain ends once a step
 * finds the saver no longer shown. While frames are exported, the next step waits for the writer's
 * callback. Screen and export share paintMaze, but the screen passes a cached layer and the export
 * draws afresh.
 */
#include "savers/MazeSaver.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QDateTime>
#include <QFutureWatcher>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include "colors/Palette.h"
#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "display/ScreenAreas.h"
#include "models/IconGlyphs.h"
#include "models/Notice.h"
#include "savers/DeviceLayer.h"
#include "settings/SaverSettings.h"

// Rises after a successful write, not at the attempt. While it is 0, a solution-only export still
// takes step frames.
int mazeFrameCounter = 0;

namespace {

constexpr char16_t errorIcon = Glyphs::error;
constexpr char16_t savedIcon = Glyphs::framesSaved;
constexpr int maxLinesPerCall = 256;

QColor mazeColour(const std::optional<NamedColor> &setting, const QColor &fallback)
{
    if (!setting) {
        return fallback;
    }
    QColor colour = namedColorToColor(*setting);
    // Forced opaque: neighbouring cells both draw the wall they share, so a translucent colour
    // would come out stronger there.
    colour.setAlpha(255);
    return colour;
}

void drawLinesInChunks(QPainter &painter, const std::vector<QLineF> &lines)
{
    // The last call takes what is left: 600 lines go out as 256, 256 and 88.
    for (size_t i = 0; i < lines.size(); i += maxLinesPerCall) {
        const size_t count = std::min<size_t>(maxLinesPerCall, lines.size() - i);
        painter.drawLines(lines.data() + i, static_cast<int>(count));
    }
}

bool isEnd(const MazeCell &cell, const MazePicture &picture)
{
    return cell == picture.start || cell == picture.finish;
}

} // namespace

MazeColours mazeColoursFromSettings()
{
    return {
        mazeColour(mazeWallColor, QColor(0, 0, 255)),
        mazeColour(mazeSolutionColor, QColor(0, 0, 255)),
        mazeColour(mazeStartColor, QColor(255, 0, 0)),
        mazeColour(mazeFinishColor, QColor(255, 255, 0)),
    };
}

namespace {

// Each cell adds its own standing walls, so a wall between two cells is added from both sides.
// Skipping the end cells therefore removes their walls on the maze's edge, while a wall shared
// with an ordinary neighbour still comes from that neighbour. With s = 20, the top wall of row 2,
// column 3 runs from (60, 40) to (80, 40).
void drawMazeWalls(QPainter &painter, const MazePicture &picture, const QColor &colour, double s)
{
    std::vector<QLineF> walls;
    for (const auto &row : *picture.grid) {
        for (const MazeCell &cell : row) {
            if (isEnd(cell, picture)) {
                continue;
            }
            const double x = cell.col * s;
            const double y = cell.row * s;
            if (cell.wallTop) {
                walls.emplace_back(x, y, x + s, y);
            }
            if (cell.wallRight) {
                walls.emplace_back(x + s, y, x + s, y + s);
            }
            if (cell.wallBottom) {
                walls.emplace_back(x + s, y + s, x, y + s);
            }
            if (cell.wallLeft) {
                walls.emplace_back(x, y + s, x, y);
            }
        }
    }
    QPen wallPen(colour, 2.0);
    wallPen.setCapStyle(Qt::FlatCap);
    painter.setPen(wallPen);
    drawLinesInChunks(painter, walls);
}

QPointF cellCentre(const MazeCell &cell, double s)
{
    return QPointF(cell.col * s + s / 2, cell.row * s + s / 2);
}

// The steps of the path from step first (the step into cell first) to the one before last,
// each a line from the cell before and an arrowhead at its cell, one after the other: drawn
// a reveal at a time or all at once, the same pixels.
void drawPathSteps(QPainter &painter, const std::vector<MazeCell> &path, size_t first, size_t last,
    const QColor &colour, double s)
{
    // Line width and arrowhead scale with the cell, unlike the walls, whose pen stays 2 wide.
    QPen stepPen(colour, 0.1 * s);
    stepPen.setCapStyle(Qt::FlatCap);
    // Step i needs cell i - 1, so a first of 0, which the layer passes for a fresh drawing, is
    // raised to 1.
    for (size_t i = std::max<size_t>(first, 1); i < last && i < path.size(); ++i) {
        const QPointF a = cellCentre(path[i - 1], s);
        const QPointF tip = cellCentre(path[i], s);
        painter.setPen(stepPen);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(a, tip);
        const double theta = std::atan2(tip.y() - a.y(), tip.x() - a.x());
        const double c = std::cos(theta);
        const double n = std::sin(theta);
        // The head's base lies 0.3 of a cell behind the tip, its corners 0.4 to either side,
        // turned by the direction of travel. With s = 20 and a step to the right ending at (50,
        // 30), the corners are (44, 22) and (44, 38).
        const QPointF left(
            tip.x() - 0.3 * s * c + 0.4 * s * n, tip.y() - 0.3 * s * n - 0.4 * s * c);
        const QPointF right(
            tip.x() - 0.3 * s * c - 0.4 * s * n, tip.y() - 0.3 * s * n + 0.4 * s * c);
        const QPointF head[] = { tip, left, right };
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(head, 3);
    }
}

} // namespace

// Keeps one image between calls: a change in what the walls depend on redraws it whole, otherwise
// the newly revealed steps are added on top. picture.grid must not be null here. The result points
// at the layer's own image, which the next call may change.
const QImage *MazeWallLayer::walls(const QPainter &painter, QSizeF area, const MazePicture &picture,
    const MazeColours &colours, double cell, QPointF offset)
{
    const QColor &colour = colours.wall;
    static const std::vector<MazeCell> noPath;
    const std::vector<MazeCell> &path = picture.displayedPath ? *picture.displayedPath : noPath;
    const std::optional<qreal> devicePixels = pixelForPixelRatio(painter);
    if (!devicePixels) {
        return nullptr;
    }
    const qreal ratio = *devicePixels;
    // The walls on the area's edges reach half a pen beyond it, which a host may show.
    const int margin = static_cast<int>(std::ceil(2 * ratio));
    // The margin is added on both sides: 800 x 600 at ratio 1.5 has a margin of 3 and gives 1206 x
    // 906 pixels.
    const QSize pixels(static_cast<int>(std::ceil(area.width() * ratio)) + 2 * margin,
        static_cast<int>(std::ceil(area.height() * ratio)) + 2 * margin);
    // The path drawn so far is the beginning of the one to show.
    const bool pathGrew
        = path.size() >= m_steps && (m_steps == 0 || path[m_steps - 1] == m_lastStep);
    // The round number tells apart two mazes that agree in size and ends. Cell size and offset are
    // not compared because paintMaze derives them from the area, rows and columns, which are.
    if (picture.round != m_round || picture.rows != m_rows || picture.columns != m_columns
        || !(picture.start == m_start) || !(picture.finish == m_finish) || area != m_area
        || colour.rgba() != m_colour || colours.solution.rgba() != m_pathColour || !pathGrew
        || m_image.size() != pixels || m_image.devicePixelRatio() != ratio) {
        if (m_image.size() != pixels) {
            m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        // The image could not be allocated; paintMaze then draws straight to its painter.
        if (m_image.isNull()) {
            return nullptr;
        }
        m_image.setDevicePixelRatio(ratio);
        // The image is reused when its size still fits, so the previous maze has to be cleared
        // out.
        m_image.fill(Qt::transparent);
        QPainter layer(&m_image);
        layer.setRenderHint(QPainter::Antialiasing, true);
        // The margin is in device pixels, but the painter works in the area's units once the ratio
        // is set, hence the division.
        layer.translate(QPointF(margin, margin) / ratio + offset);
        drawMazeWalls(layer, picture, colour, cell);
        layer.end();
        m_round = picture.round;
        m_rows = picture.rows;
        m_columns = picture.columns;
        m_start = picture.start;
        m_finish = picture.finish;
        m_area = area;
        m_colour = colour.rgba();
        m_pathColour = colours.solution.rgba();
        // The fresh image holds walls only, so the block below must draw the path from its
        // beginning.
        m_steps = 0;
    }
    // One path of a cell shows as a dot beside the layer, not in it.
    if (path.size() >= 2 && path.size() > m_steps) {
        QPainter layer(&m_image);
        layer.setRenderHint(QPainter::Antialiasing, true);
        layer.translate(QPointF(margin, margin) / ratio + offset);
        // m_steps counts the cells already covered and so is also the index of the next step: with
        // 5 covered and 6 to show, just the step into path[5] is drawn.
        drawPathSteps(layer, path, m_steps, path.size(), colours.solution, cell);
        m_steps = path.size();
        m_lastStep = path.back();
    }
    // The image starts a margin up and left of the area: a margin of 3 at ratio 1.5 gives (-2,
    // -2).
    m_origin = -QPointF(margin, margin) / ratio;
    return &m_image;
}

void paintMaze(QPainter &painter, QSizeF area, const MazePicture &picture,
    const MazeColours &colours, MazeWallLayer *wallLayer)
{
    if (picture.rows <= 0 || picture.columns <= 0) {
        return;
    }
    // The tighter direction sets the square cell: 40 columns by 20 rows in 800 x 600 allow 20 and
    // 30, so s is 20, and the 200 left over in height become 100 above and below.
    const double s = std::min(area.width() / picture.columns, area.height() / picture.rows);
    // Written as a negation so that NaN is turned away too, along with empty areas.
    if (!(s > 0) || !std::isfinite(s)) {
        return;
    }
    const QPointF offset(
        (area.width() - picture.columns * s) / 2, (area.height() - picture.rows * s) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    static const std::vector<MazeCell> noPath;
    const std::vector<MazeCell> &path = picture.displayedPath ? *picture.displayedPath : noPath;
    const QImage *layer = picture.grid && wallLayer
        ? wallLayer->walls(painter, area, picture, colours, s, offset)
        : nullptr;
    if (layer) {
        // Copied before the translation, because the centring offset is already drawn into the
        // layer.
        paintSaverPicture(painter, wallLayer->origin(), *layer);
        painter.translate(offset);
    } else {
        painter.translate(offset);
        if (picture.grid) {
            drawMazeWalls(painter, picture, colours.wall, s);
        }
        // No layer to copy from: the whole path is stroked again, beginning with the step into its
        // second cell.
        drawPathSteps(painter, path, 1, path.size(), colours.solution, s);
    }
    // A single cell has no step to draw, so it gets a dot, unless an end square marks it already.
    if (path.size() == 1 && !isEnd(path.front(), picture)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.solution);
        painter.drawEllipse(cellCentre(path.front(), s), 0.3 * s, 0.3 * s);
    }

    // The ends last, over the path.
    auto square = [s](const MazeCell &cell) {
        return QRectF(cell.col * s + 0.3 * s, cell.row * s + 0.3 * s, 0.4 * s, 0.4 * s);
    };
    painter.fillRect(square(picture.start), colours.start);
    painter.fillRect(square(picture.finish), colours.finish);
    painter.restore();
}

// The PNG is built in memory first, so the target file is not touched when encoding fails. That
// case returns NoBytes, kept apart from Failed because the export goes on after it.
MazeFrameWrite writeMazeFrameFile(const QImage &image, const QString &path)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG")) {
            // A failed encode may have left part of a picture; clearing it lets the one emptiness
            // test below cover both failures.
            bytes.clear();
        }
    }
    if (bytes.isEmpty()) {
        return { MazeFrameWrite::Status::NoBytes, QString() };
    }
    if (const std::optional<QString> why = writeFileSafely(path, bytes)) {
        return { MazeFrameWrite::Status::Failed, *why };
    }
    return { MazeFrameWrite::Status::Saved, QString() };
}

MazeSaver::MazeSaver(SaverTimers &timers, SaverRandom &random)
    : Saver(timers, random)
{
    // Encoding a frame twice the area's size takes long: it runs on a worker, and the
    // round goes on when it is done. A write that has started runs to its end.
    m_writeFrame = [this](QImage image, QString path, std::function<void(MazeFrameWrite)> done) {
        // The saver owns the watcher, so if the saver is destroyed during a write, the watcher
        // goes with it and done is not called on a dead object.
        auto *watcher = new QFutureWatcher<MazeFrameWrite>(this);
        // Connected before setFuture, so that a write that finishes at once is not missed.
        connect(watcher, &QFutureWatcher<MazeFrameWrite>::finished, this,
            [watcher, done = std::move(done)] {
                // Deferred, because this runs inside the watcher's own signal.
                watcher->deleteLater();
                done(watcher->result());
            });
        watcher->setFuture(
            QtConcurrent::run(writeMazeFrameFile, std::move(image), std::move(path)));
    };
}

MazeSaver::~MazeSaver()
{
    // The round's steps follow one another, so at most one wait is pending.
    timers().stop(m_pending);
}

// Just the latest id is kept. A step must therefore schedule at most one follow-up, or the
// destructor could not stop the earlier one, whose callback holds this.
void MazeSaver::after(int delayMs, std::function<void()> step)
{
    m_pending = timers().once(delayMs, std::move(step));
}

void MazeSaver::setUp(QSizeF size)
{
    Saver::setUp(size);
    // The configured maxima serve as the size until the first round draws its own.
    m_rows = mazeMaxRows;
    m_columns = mazeMaxCols;
}

void MazeSaver::afterFirstFrame()
{
    const MazeLimits fitted
        = fitMazeToArea(size(), { mazeMaxRows, mazeMaxCols }, mazeMinCellWidth, mazeMinCellHeight);
    // Kept for the rest of the run; the next start fits again from them.
    mazeMaxRows = fitted.maxRows;
    mazeMaxCols = fitted.maxColumns;
    // Comes after the fitting, because the size is drawn from the two maxima just stored.
    generateAndSolveMaze();
    requestRepaint();
}

// Repeats paintMaze's cell size and offset; the two must stay in step, or the repaint would miss
// part of the new arrow.
QRectF MazeSaver::lastStepArea() const
{
    const QSizeF area = size();
    if (m_displayedPath.empty() || m_rows <= 0 || m_columns <= 0) {
        return QRectF();
    }
    const double s = std::min(area.width() / m_columns, area.height() / m_rows);
    const QPointF offset((area.width() - m_columns * s) / 2, (area.height() - m_rows * s) / 2);
    const MazeCell &to = m_displayedPath.back();
    const MazeCell &from
        = m_displayedPath.size() > 1 ? m_displayedPath[m_displayedPath.size() - 2] : to;
    // Covers both cells of the step. From row 2, column 3 to column 4 with s = 20, this is 40 x 20
    // at (60, 40), before the offset. A path of one cell gives that one cell.
    const QRectF cells = QRectF(QPointF(std::min(from.col, to.col), std::min(from.row, to.row)) * s,
        QSizeF(std::abs(to.col - from.col) + 1, std::abs(to.row - from.row) + 1) * s);
    // A pixel more for the smoothing of the arrow's edges.
    return cells.translated(offset).adjusted(-2, -2, 2, 2);
}

// Holds pointers to the grid and the path, not copies, so it is meant for use at once, before
// either changes.
MazePicture MazeSaver::picture() const
{
    MazePicture picture;
    picture.grid = &m_grid;
    picture.rows = m_rows;
    picture.columns = m_columns;
    picture.displayedPath = &m_displayedPath;
    picture.start = m_start;
    picture.finish = m_finish;
    picture.round = m_rounds;
    return picture;
}

void MazeSaver::paint(QPainter &painter, QSizeF size)
{
    paintMaze(painter, size, picture(), mazeColoursFromSettings(), &m_wallLayer);
}

QImage MazeSaver::renderFrame() const
{
    const QSizeF area = size();
    // Opaque, as the maze looks on the screen: on the saver's black.
    QImage image((area * exportPixelRatio).toSize(), QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    // Lets paintMaze work in the area's units while the pixels double: 800 x 600 is saved as 1600
    // x 1200.
    image.setDevicePixelRatio(exportPixelRatio);
    image.fill(Qt::black);
    QPainter painter(&image);
    // No wall layer is passed, so an export leaves the screen's cached image alone.
    paintMaze(painter, area, picture(), mazeColoursFromSettings());
    painter.end();
    return image;
}

QString MazeSaver::exportFolder() const
{
    return mazeExportDir.isEmpty() ? screenshotFolder : mazeExportDir;
}

void MazeSaver::generateAndSolveMaze()
{
    mazeFrameCounter = 0;
    m_exportsThisRound = 0;
    m_limitReported = false;
    m_holding = false;
    // Size, maze and ends draw from the same random source in this order; another order would give
    // a different maze for the same sequence.
    const auto [rows, columns] = drawMazeSize({ mazeMaxRows, mazeMaxCols }, random());
    m_rows = rows;
    m_columns = columns;
    m_grid = generateMaze(rows, columns, random());
    const auto [start, finish] = chooseMazeEnds(m_grid, random());
    m_start = start;
    m_finish = finish;
    m_path = solveMazeFloodFill(m_grid, m_rows, m_columns, m_start, m_finish);
    // The new number makes the wall layer drop the maze it holds, even if size and ends happen to
    // match.
    ++m_rounds;
    if (exporting()) {
        makeDirectory(exportFolder());
    }
    m_displayedPath.clear();
    m_nextCell = 0;
    scheduleNextCell();
}

void MazeSaver::scheduleNextCell()
{
    if (!isShown()) {
        return;
    }
    // The route is fully shown, or was empty from the start; either way the round moves on to its
    // end.
    if (m_nextCell >= m_path.size()) {
        m_holding = true;
        after(frameDelayMs, [this] { finishMazeRound(); });
        return;
    }
    after(mazeSolveSpeed, [this] { revealNextCell(); });
}

void MazeSaver::revealNextCell()
{
    if (!isShown()) {
        return;
    }
    // The index is in range because scheduleNextCell sets up this step only while cells remain.
    m_displayedPath.push_back(m_path[m_nextCell++]);
    requestRepaint(lastStepArea());
    // With solution-only export, step frames are wanted just until the first one is saved; after
    // that the final frame follows.
    const bool wanted = exporting() && !(mazeOnlyExportSolution && mazeFrameCounter != 0);
    // Asked second, because mayExportStepFrame reports the limit, which should not happen for a
    // frame nobody wants.
    if (wanted && mayExportStepFrame()) {
        after(frameDelayMs, [this] {
            if (isShown()) {
                exportMazeFrame([this] { scheduleNextCell(); });
            }
        });
        // The export's callback schedules the next cell. Going on here as well would start a
        // second chain of steps.
        return;
    }
    scheduleNextCell();
}

bool MazeSaver::mayExportStepFrame()
{
    // One place stays free for the final frame.
    if (m_exportsThisRound < m_frameLimit - 1) {
        return true;
    }
    reportFrameLimit();
    return false;
}

void MazeSaver::reportFrameLimit()
{
    if (m_limitReported) {
        return;
    }
    // Set back by generateAndSolveMaze, so the notice comes at most once a round although later
    // steps ask again.
    m_limitReported = true;
    const QString limit = QString::number(m_frameLimit);
    logAtLevel(QStringLiteral("SCREENSAVER_MAZE:\tFrame export stopped: at most ") + limit
            + QStringLiteral(" frames are saved per maze; the final frame follows."),
        2);
    m_notify(infoNotice(QChar(errorIcon), QStringLiteral("Maze frame export stopped."))
                 .titleLook(Palette::amber, 22)
                 .line2(QStringLiteral("At most ") + limit
                         + QStringLiteral(" frames are saved per maze."),
                     Palette::yellow, 14)
                 .slides(200, 2000, 300)
                 .within(primaryArea.value()));
}

// Every early way out calls done as well, because the round's next step hangs on it; without the
// call the saver would stand still.
void MazeSaver::exportMazeFrame(std::function<void()> done)
{
    if (!isShown() || size().isEmpty()) {
        done();
        return;
    }
    const QImage image = renderFrame();
    if (image.isNull()) {
        done();
        return;
    }
    ++m_exportsThisRound;
    // The counter in the name is the value before this save, while the log shows it after: the
    // round's first file ends in _0.png and is logged as Frame#1.
    const QString path = normalizePath(exportFolder() + QStringLiteral("/maze_")
        + QString::number(QDateTime::currentMSecsSinceEpoch()) + u'_'
        + QString::number(mazeFrameCounter) + QStringLiteral(".png"));
    m_writeFrame(image, path, [this, path, done = std::move(done)](MazeFrameWrite result) {
        // NoBytes matches neither branch: the frame is passed over without a notice and exporting
        // stays on.
        if (result.status == MazeFrameWrite::Status::Saved) {
            ++mazeFrameCounter;
            logAtLevel(4, [&] {
                return QStringLiteral("SCREENSAVER_MAZE:\tSaved Frame#")
                    + QString::number(mazeFrameCounter) + QStringLiteral("\tas PNG file: \"") + path
                    + u'"';
            });
        } else if (result.status == MazeFrameWrite::Status::Failed) {
            // A folder that takes no frame takes none of the next either: the run stops
            // exporting instead of rendering, encoding and reporting one at every step.
            m_exportFailed = true;
            logAtLevel(QStringLiteral("SCREENSAVER_MAZE:\tERROR:\tFrame export stopped: cannot "
                                      "write \"")
                    + path + QStringLiteral("\": ") + result.error,
                1);
            m_notify(errorNotice(QChar(errorIcon), QStringLiteral("Error saving maze:"))
                         .titleLook(Palette::amber, 30)
                         .line2(u'"' + result.error + u'"', Palette::yellow, 16)
                         .slides(1200, 3000, 500)
                         .within(primaryArea.value()));
        }
        // Last, because the next step reads the counter and the failure flag set above.
        done();
    });
}

bool MazeSaver::exporting() const { return mazeExportFrames && !m_exportFailed; }

void MazeSaver::finishMazeRound()
{
    if (!exporting()) {
        holdThenRestart();
        return;
    }
    after(frameDelayMs, [this] {
        auto afterFinalFrame = [this] {
            const QString size = QStringLiteral("Maze size: ") + QString::number(m_rows)
                + QStringLiteral(" x ") + QString::number(m_columns);
            m_notify(infoNotice(QChar(savedIcon), QStringLiteral("Maze solution saved."))
                         .titleLook(Palette::amber, 22)
                         .line2(size, Palette::greenAccent, 14)
                         .slides(200, 2000, 300)
                         .within(primaryArea.value()));
            holdThenRestart();
        };
        // With a limit of at least 1 the steps have left a place, so the other branch is for a
        // limit of 0 or less, or one lowered during the round.
        if (m_exportsThisRound < m_frameLimit) {
            exportMazeFrame(afterFinalFrame);
        } else {
            reportFrameLimit();
            afterFinalFrame();
        }
    });
}

// Two waits in a row, the final delay in seconds and then a short one. The solved maze stays up
// through both, and each wait checks again that the saver is still shown.
void MazeSaver::holdThenRestart()
{
    if (!isShown()) {
        return;
    }
    after(mazeFinalDelay * 1000, [this] {
        if (!isShown()) {
            return;
        }
        requestRepaint();
        after(restartDelayMs, [this] {
            if (!isShown()) {
                return;
            }
            // Also ends the holding state, which has lasted since the route's last cell.
            generateAndSolveMaze();
            requestRepaint();
        });
    });
}

std::unique_ptr<Saver> makeMazeSaver(SaverTimers &timers, SaverRandom &random)
{
    return std::make_unique<MazeSaver>(timers, random);
}
