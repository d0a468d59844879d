// Internals of the path search: the cost grid read from a NumberArray and the A* planner.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "values/arrays.h"

namespace kestrel {

struct GridCell {
    int x = 0, y = 0;
};

// A view of a NumberArray as entry costs. The array is read in place and converted only
// where the search goes.
struct CostGrid {
    const double* values = nullptr;  // element (x, y) at values[x + y * stride]
    int width = 0, height = 0, stride = 0;
    double largest = 0;              // largest passable value

    // Entry cost of a cell: value / largest + 1, or -1 when the cell is blocked.
    float CostAt(int x, int y) const;
};

// A view of a grid of at least one cell with a passable one; false leaves view as it was.
bool ReadCostGrid(const NumberArray& grid, CostGrid& view);

// A* search from start to goal. f = g + weight * (h - g) in single precision with h the row
// plus column distance to the goal; of equal f, the cell queued earliest is expanded first.
// Allocation failures surface as std::bad_alloc.
class AStarPlanner {
public:
    AStarPlanner(const CostGrid& grid, float weight, GridCell start, GridCell goal);

    bool Search();                       // true when the goal was reached
    std::vector<GridCell> Path() const;  // start to goal after a successful search

private:
    struct Node {            // per cell; valid once its chunk is prepared
        float cost;          // entry cost, -1 when blocked
        float g;             // cost of the best known way from the start
        int32_t parent;      // cell index reached from; -1 for the start
        uint32_t queued;     // order number of the node's live queue entry; 0 = never reached
    };
    struct QueueEntry {
        uint64_t key;        // f's bits above the order number: compares as (f, order)
        int32_t cell;
    };

    Node& Touch(int32_t cell);
    bool Queue(int32_t cell, float f);
    QueueEntry TakeFirst();
    void Expand(int32_t cell);

    static constexpr int kChunkShift = 6;  // nodes are prepared 64 at a time on first touch

    const CostGrid& grid_;
    float weight_;
    GridCell start_, goal_;
    int32_t goalCell_;
    std::unique_ptr<Node[]> nodes_;
    std::vector<uint8_t> chunkReady_;
    std::vector<QueueEntry> queue_;  // binary min-heap on key
    uint32_t lastOrder_ = 0;
    bool found_ = false;
};

}  // namespace kestrel
