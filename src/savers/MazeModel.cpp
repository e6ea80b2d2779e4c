/*
 * Sizes, carves and solves the saver's mazes. fitMazeToArea() sets limits, drawMazeSize() draws a
 * size within them, generateMaze() carves the grid, chooseMazeEnds() picks two border cells and
 * solveMazeFloodFill() finds the path between them. Random choices come from the SaverRandom
 * passed in, so the order of the draws shapes the result. A wall between two cells is stored in
 * both, and the solver relies on the two copies agreeing.
 */
#include "savers/MazeModel.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include <QHash>

MazeSolverType mazeSolverType = MazeSolverType::floodfill;

namespace {

struct Direction
{
    // Must be one of the names isMazeSideOpen() knows; any other counts as closed.
    const char16_t *side;
    int rowStep;
    int colStep;
};

// The order the generator and the solver try the neighbours in.
constexpr Direction directions[] = {
    { u"top", -1, 0 },
    { u"right", 0, 1 },
    { u"bottom", 1, 0 },
    { u"left", 0, -1 },
};

bool inside(int row, int col, int rows, int columns)
{
    return row >= 0 && row < rows && col >= 0 && col < columns;
}

// Clears both copies of the shared wall. The cells must be direct neighbours: whatever is not
// above, below or to the left is taken to be on the right.
void removeWallBetween(MazeCell &current, MazeCell &next)
{
    if (next.row < current.row) {
        current.wallTop = false;
        next.wallBottom = false;
    } else if (next.row > current.row) {
        current.wallBottom = false;
        next.wallTop = false;
    } else if (next.col < current.col) {
        current.wallLeft = false;
        next.wallRight = false;
    } else {
        current.wallRight = false;
        next.wallLeft = false;
    }
}

} // namespace

// Only the position counts, so carving walls does not change a cell's hash.
size_t qHash(const MazeCell &cell, size_t seed)
{
    return (::qHash(cell.row, seed) ^ ::qHash(cell.col, seed));
}

QString mazeSolverTypeText(MazeSolverType type)
{
    switch (type) {
    case MazeSolverType::breadthFirst:
        return QStringLiteral("MazeSolverType.breadthFirst");
    case MazeSolverType::depthFirst:
        return QStringLiteral("MazeSolverType.depthFirst");
    case MazeSolverType::aStar:
        return QStringLiteral("MazeSolverType.aStar");
    case MazeSolverType::floodfill:
        return QStringLiteral("MazeSolverType.floodfill");
    }
    return QString();
}

MazeLimits fitMazeToArea(QSizeF area, MazeLimits configured, int minCellWidth, int minCellHeight)
{
    const double cellWidth = minCellWidth > 0 ? minCellWidth : minMazeSide;
    const double cellHeight = minCellHeight > 0 ? minCellHeight : minMazeSide;
    const int rowsFit = static_cast<int>(std::floor(std::max(0.0, area.height()) / cellHeight));
    const int columnsFit = static_cast<int>(std::floor(std::max(0.0, area.width()) / cellWidth));
    // At least three quarters of the columns that fit, even above the configured limit. For a
    // width of 1920 and cells of 40, 48 fit and the floor is 36: a configured 30 becomes 36, and
    // 100 becomes 48.
    const int columnsFloor
        = static_cast<int>(std::ceil(0.75 * std::max(0.0, area.width()) / cellWidth));
    MazeLimits fitted;
    fitted.maxRows = std::max(std::min(configured.maxRows, rowsFit), minMazeSide);
    // On an area too narrow for ten minimum cells the floor would leave no valid size.
    fitted.maxColumns
        = std::max({ std::min(configured.maxColumns, columnsFit), columnsFloor, minMazeSide });
    return fitted;
}

std::pair<int, int> drawMazeSize(MazeLimits limits, SaverRandom &random)
{
    // The 9 goes with a smallest side of 10: a limit of 30 gives nextInt(21), so 10 to 30 rows,
    // and a limit of 10 gives nextInt(1).
    const int rows = minMazeSide + random.nextInt(std::max(limits.maxRows, minMazeSide) - 9);
    const int columns = minMazeSide + random.nextInt(std::max(limits.maxColumns, minMazeSide) - 9);
    return { rows, columns };
}

// Depth-first carving with an explicit stack, so a large maze needs no deep recursion. Each cell
// is entered once, through one opened wall, which leaves exactly one route between any two cells.
// A size of zero or less gives an empty grid.
MazeGrid generateMaze(int rows, int columns, SaverRandom &random)
{
    MazeGrid grid;
    if (rows <= 0 || columns <= 0) {
        return grid;
    }
    grid.resize(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        grid[r].resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            grid[r][c].row = r;
            grid[r][c].col = c;
        }
    }
    std::vector<std::pair<int, int>> stack;
    stack.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    grid[0][0].visited = true;
    stack.emplace_back(0, 0);
    std::vector<std::pair<int, int>> unvisited;
    while (!stack.empty()) {
        const auto [r, c] = stack.back();
        unvisited.clear();
        for (const Direction &d : directions) {
            const int nr = r + d.rowStep;
            const int nc = c + d.colStep;
            if (inside(nr, nc, rows, columns) && !grid[nr][nc].visited) {
                unvisited.emplace_back(nr, nc);
            }
        }
        // Dead end: step back to the previous cell. The loop ends once it has backed out of the
        // first one.
        if (unvisited.empty()) {
            stack.pop_back();
            continue;
        }
        const auto [nr, nc] = unvisited[random.nextInt(static_cast<int>(unvisited.size()))];
        removeWallBetween(grid[r][c], grid[nr][nc]);
        grid[nr][nc].visited = true;
        stack.emplace_back(nr, nc);
    }
    return grid;
}

bool isMazeSideOpen(const MazeCell &cell, QStringView side)
{
    if (side == u"top") {
        return !cell.wallTop;
    }
    if (side == u"right") {
        return !cell.wallRight;
    }
    if (side == u"bottom") {
        return !cell.wallBottom;
    }
    if (side == u"left") {
        return !cell.wallLeft;
    }
    return false;
}

std::pair<MazeCell, MazeCell> chooseMazeEnds(const MazeGrid &grid, SaverRandom &random)
{
    std::vector<MazeCell> border;
    const int rows = static_cast<int>(grid.size());
    for (int r = 0; r < rows; ++r) {
        const int columns = static_cast<int>(grid[r].size());
        for (int c = 0; c < columns; ++c) {
            if (r == 0 || r == rows - 1 || c == 0 || c == columns - 1) {
                border.push_back(grid[r][c]);
            }
        }
    }
    // A Fisher-Yates shuffle; the first two entries are then two different border cells.
    for (int k = static_cast<int>(border.size()); k >= 2; --k) {
        const int j = random.nextInt(k);
        std::swap(border[k - 1], border[j]);
    }
    if (border.size() < 2) {
        return { MazeCell(), MazeCell() };
    }
    return { border[0], border[1] };
}

// Breadth-first search, so the path has the fewest cells; it includes both ends. Each of the first
// rows entries of grid must hold at least columns cells.
std::vector<MazeCell> solveMazeFloodFill(
    const MazeGrid &grid, int rows, int columns, const MazeCell &start, const MazeCell &finish)
{
    if (!inside(start.row, start.col, rows, columns)
        || !inside(finish.row, finish.col, rows, columns) || static_cast<int>(grid.size()) < rows) {
        return {};
    }
    // Row by row: with 12 columns, cell (2, 3) is 27, and 27 / 12 and 27 % 12 give it back.
    auto index = [columns](int r, int c) { return static_cast<size_t>(r) * columns + c; };
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    // Kept apart from MazeCell::visited, which generateMaze() leaves true everywhere.
    std::vector<bool> visited(cells, false);
    constexpr qsizetype none = -1;
    std::vector<qsizetype> cameFrom(cells, none);
    std::deque<std::pair<int, int>> queue;
    queue.emplace_back(start.row, start.col);
    visited[index(start.row, start.col)] = true;
    while (!queue.empty()) {
        const auto [r, c] = queue.front();
        queue.pop_front();
        if (r == finish.row && c == finish.col) {
            break;
        }
        const MazeCell &p = grid[r][c];
        for (const Direction &d : directions) {
            const int nr = r + d.rowStep;
            const int nc = c + d.colStep;
            if (!inside(nr, nc, rows, columns) || visited[index(nr, nc)]
                || !isMazeSideOpen(p, d.side)) {
                continue;
            }
            queue.emplace_back(nr, nc);
            // Marked when queued, not when taken out, so no cell is queued twice and its first,
            // shortest link stays.
            visited[index(nr, nc)] = true;
            cameFrom[index(nr, nc)] = static_cast<qsizetype>(index(r, c));
        }
    }
    const size_t end = index(finish.row, finish.col);
    // A finish without a link was not reached, unless it is the start itself, whose path is that
    // one cell.
    if (cameFrom[end] == none && !(start == finish)) {
        return {};
    }
    // From the end cell back to the start, which has no entry.
    std::vector<MazeCell> path;
    for (qsizetype at = static_cast<qsizetype>(end); at != none; at = cameFrom[at]) {
        path.push_back(grid[at / columns][at % columns]);
    }
    std::reverse(path.begin(), path.end());
    return path;
}
