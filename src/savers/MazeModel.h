#pragma once

#include <utility>
#include <vector>

#include <QSizeF>
#include <QString>
#include <QStringView>

#include "savers/SaverRandom.h"

// One cell of a maze grid; all four walls stand at creation.
struct MazeCell
{
    int row = 0;
    int col = 0;
    bool visited = false; // the generator's mark
    bool wallTop = true;
    bool wallRight = true;
    bool wallBottom = true;
    bool wallLeft = true;

    // Cells are the same cell when their row and column are.
    bool operator==(const MazeCell &other) const { return row == other.row && col == other.col; }
};

size_t qHash(const MazeCell &cell, size_t seed = 0);

// grid[r][c] is the cell at row r and column c.
using MazeGrid = std::vector<std::vector<MazeCell>>;

// The smallest maze has this many rows and columns.
constexpr int minMazeSide = 10;

// The solving method; the saver always floods.
enum class MazeSolverType { breadthFirst, depthFirst, aStar, floodfill };
extern MazeSolverType mazeSolverType;
QString mazeSolverTypeText(MazeSolverType type); // "MazeSolverType.floodfill"

struct MazeLimits
{
    int maxRows = 0;
    int maxColumns = 0;
};

// The largest maze the area takes with cells of at least the minimum size. Rows stay at
// least 10; columns at least three quarters of those that fit (so a wide area raises the
// configured maximum), and never below 10.
MazeLimits fitMazeToArea(QSizeF area, MazeLimits configured, int minCellWidth, int minCellHeight);

// A size between 10 and each maximum, both inclusive: rows first, then columns.
std::pair<int, int> drawMazeSize(MazeLimits limits, SaverRandom &random);

// A perfect maze by an iterative recursive backtracker from the top-left cell: the open
// sides form a spanning tree, so exactly one route joins any two cells. The outer wall
// stays closed.
MazeGrid generateMaze(int rows, int columns, SaverRandom &random);

// True when the cell has no wall on the named side ("top", "right", "bottom", "left");
// false for any other name.
bool isMazeSideOpen(const MazeCell &cell, QStringView side);

// Two different border cells (corners included), the first two of the border cells in
// row-major order after a Fisher-Yates shuffle. Row and column of each.
std::pair<MazeCell, MazeCell> chooseMazeEnds(const MazeGrid &grid, SaverRandom &random);

// The route from start to finish inclusive by a breadth-first flood through open sides,
// or an empty list when none reaches finish.
std::vector<MazeCell> solveMazeFloodFill(
    const MazeGrid &grid, int rows, int columns, const MazeCell &start, const MazeCell &finish);
