// Path search over a cost grid.
//
// FindPath searches a two-dimensional NumberArray whose element (x, y) is the cost of entering
// cell (x, y): values of 0 or less block the cell, the others are scaled so that every passable
// cell costs more than 1 and at most 2. Steps go along rows and columns only. The weight moves
// the search between path cost (0) and distance to the goal (1); 0.5 weighs both alike.
#pragma once

#include "values/arrays.h"

namespace kestrel {

// Cells from start to goal into path as (n, 2); n, or 0 (path emptied when unreachable).
double FindPath(const NumberArray& grid, NumberArray& path, double weight, double startX,
                double startY, double goalX, double goalY);

}  // namespace kestrel
