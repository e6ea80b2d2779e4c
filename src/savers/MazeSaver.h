#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

#include "models/Snackbar.h"
#include "savers/MazeModel.h"
#include "savers/Saver.h"

class QPainter;

// What the maze painter draws.
struct MazePicture
{
    const MazeGrid *grid = nullptr;
    int rows = 0;
    int columns = 0;
    const std::vector<MazeCell> *displayedPath = nullptr;
    MazeCell start;
    MazeCell finish;
    // Which maze this is: a new number for each maze, so that what was drawn of the last
    // one is not taken for it.
    int round = 0;
};

struct MazeColours
{
    QColor wall;
    QColor solution;
    QColor start;
    QColor finish;
};
// The [ScreenSaver] maze colours; a colour the registry did not know takes the default
// (blue walls and solution, red start, yellow finish).
MazeColours mazeColoursFromSettings();

// The walls of the last maze painted and the steps of its path revealed so far, drawn in the
// device's pixels and copied at every frame after: the walls stay as they are for the whole
// round and each reveal adds one step, so a frame never strokes thousands of walls and steps
// again, however far the path has come.
class MazeWallLayer
{
public:
    // The walls and the revealed steps of picture as paintMaze draws them with painter, or
    // null when the painter cannot take a copy pixel for pixel (it turns, scales or blends
    // otherwise).
    const QImage *walls(const QPainter &painter, QSizeF area, const MazePicture &picture,
        const MazeColours &colours, double cell, QPointF offset);
    // Where the picture's top-left corner goes in the area.
    QPointF origin() const { return m_origin; }

private:
    QImage m_image;
    QPointF m_origin;
    int m_round = -1;
    int m_rows = 0;
    int m_columns = 0;
    MazeCell m_start;
    MazeCell m_finish;
    QSizeF m_area;
    QRgb m_colour = 0;
    QRgb m_pathColour = 0;
    // The steps drawn, and the last cell of them: a path that is no longer the one drawn
    // is drawn again.
    size_t m_steps = 0;
    MazeCell m_lastStep;
};

// The maze centred in an area of size area, with cells of min(W / columns, H / rows):
// the walls (not those of the start and finish cells), the revealed path as arrows, and
// the two end squares on top. Nothing else is filled. With a wall layer the walls and the
// arrows are copied from it where they can be.
void paintMaze(QPainter &painter, QSizeF area, const MazePicture &picture,
    const MazeColours &colours, MazeWallLayer *wallLayer = nullptr);

// The number of frames saved in the current maze round; part of each file name.
extern int mazeFrameCounter;

// How a frame write ended.
struct MazeFrameWrite
{
    enum class Status { Saved, NoBytes, Failed } status = Status::Saved;
    QString error;
};
// Encodes the image as PNG and writes it to path (overwriting), then calls done on the
// event loop with the outcome. The default encodes and writes on a worker thread.
using MazeFrameWriter
    = std::function<void(QImage image, QString path, std::function<void(MazeFrameWrite)> done)>;
MazeFrameWrite writeMazeFrameFile(const QImage &image, const QString &path);

// The maze saver: makes a maze that fits the area, marks two border cells, solves it and
// reveals the route one cell at a time; then holds the solved maze and starts again.
// With [ScreenSaver] MazeExportFrames on it saves the rounds as PNG frames, opaque as the
// maze shows on the screen; the first frame that cannot be written ends the export for
// the run, with one notice and one log line.
class MazeSaver : public Saver
{
    Q_OBJECT
public:
    static constexpr int frameDelayMs = 16;
    static constexpr int restartDelayMs = 300;
    static constexpr qreal exportPixelRatio = 2.0;
    // A round writes at most this many frames (the final frame included): a large maze
    // at one frame a step would otherwise fill the disk.
    static constexpr int maxFramesPerRound = 500;

    MazeSaver(SaverTimers &timers, SaverRandom &random);
    ~MazeSaver() override;

    void setUp(QSizeF size) override;
    void afterFirstFrame() override;
    void paint(QPainter &painter, QSizeF size) override;

    // One maze round: a new maze, its ends and its route, and the start of the reveal.
    void generateAndSolveMaze();
    // The area at the export pixel ratio, as the export writes it.
    QImage renderFrame() const;
    void setFrameWriter(MazeFrameWriter writer) { m_writeFrame = std::move(writer); }
    void setFrameLimit(int framesPerRound) { m_frameLimit = framesPerRound; }
    // Where the round's notifications go; showSnackbar unless replaced.
    void setNotifier(std::function<void(SnackbarRequest)> notify) { m_notify = std::move(notify); }

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    const MazeGrid &grid() const { return m_grid; }
    const MazeCell &start() const { return m_start; }
    const MazeCell &finish() const { return m_finish; }
    const std::vector<MazeCell> &path() const { return m_path; }
    const std::vector<MazeCell> &displayedPath() const { return m_displayedPath; }
    int roundsStarted() const { return m_rounds; }
    // Whether the round is between its last cell and the next maze.
    bool isHolding() const { return m_holding; }

private:
    MazePicture picture() const;
    // The part of the area the step into the last revealed cell is drawn in.
    QRectF lastStepArea() const;
    void after(int delayMs, std::function<void()> step);
    void scheduleNextCell();
    void revealNextCell();
    void finishMazeRound();
    void holdThenRestart();
    // Saves one frame, reports a failure itself, then calls done.
    void exportMazeFrame(std::function<void()> done);
    bool mayExportStepFrame();
    // Export is on and no frame of this run has failed to be written.
    bool exporting() const;
    void reportFrameLimit();
    QString exportFolder() const;

    MazeFrameWriter m_writeFrame;
    std::function<void(SnackbarRequest)> m_notify = showSnackbar;
    int m_rows = 0;
    int m_columns = 0;
    MazeGrid m_grid;
    MazeCell m_start;
    MazeCell m_finish;
    std::vector<MazeCell> m_path;
    std::vector<MazeCell> m_displayedPath;
    size_t m_nextCell = 0;
    int m_rounds = 0;
    SaverTimers::TimerId m_pending = 0;
    int m_frameLimit = maxFramesPerRound;
    int m_exportsThisRound = 0; // attempts: a failing folder must not retry for ever
    bool m_limitReported = false;
    bool m_exportFailed = false;
    bool m_holding = false;
    MazeWallLayer m_wallLayer;
};

std::unique_ptr<Saver> makeMazeSaver(SaverTimers &timers, SaverRandom &random);
