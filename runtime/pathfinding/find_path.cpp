// FindPath: the path search command over a NumberArray cost grid.
#include <cmath>
#include <new>

#include "pathfinding/pathfinding.h"
#include "pathfinding/pathfinding_c.h"

namespace kestrel {

namespace {

// A coordinate truncated toward zero, when it lies in 0..size-1.
bool CellCoordinate(double value, int size, int& out) {
    double whole = std::trunc(value);
    if (!(whole >= 0 && whole < size)) return false;
    out = static_cast<int>(whole);
    return true;
}

// The weight clamped to 0..1; NaN counts as 0.
float ClampWeight(double weight) {
    if (weight > 1) return 1.0f;
    return weight > 0 ? static_cast<float>(weight) : 0.0f;
}

}  // namespace

// Searches grid from start to goal and writes the cells into path as (n, 2).
double FindPath(const NumberArray& grid, NumberArray& path, double weight, double startX,
                double startY, double goalX, double goalY) {
    CostGrid view;
    if (!ReadCostGrid(grid, view)) return 0;
    GridCell start, goal;
    if (!CellCoordinate(startX, view.width, start.x) ||
        !CellCoordinate(startY, view.height, start.y) ||
        !CellCoordinate(goalX, view.width, goal.x) || !CellCoordinate(goalY, view.height, goal.y))
        return 0;
    if (start.x == goal.x && start.y == goal.y) return 0;

    std::vector<GridCell> cells;
    try {
        AStarPlanner planner(view, ClampWeight(weight), start, goal);
        if (planner.Search()) cells = planner.Path();
    } catch (const std::bad_alloc&) {
        return 0;  // no room to search: treated like a failed set-up
    }
    // The grid is read during the search, so path may be the grid itself.
    int n = static_cast<int>(cells.size());
    DimNumberArray(path, n, n > 0 ? 2 : 0);
    for (int i = 0; i < n; ++i) {
        path.At(i, 0) = cells[i].x;
        path.At(i, 1) = cells[i].y;
    }
    return n;
}

}  // namespace kestrel
