// The A* planner behind FindPath and the cost view of a NumberArray grid.
//
// Nodes live in one array indexed by cell and are prepared in chunks on first touch, so a
// short search over a large grid does not pay for clearing every cell. The open list is a
// binary heap keyed by (f, queue order); a node improved while queued gets a fresh entry and
// its old one is skipped when it surfaces. A closed node that is reached more cheaply is
// queued again the same way.
#include "pathfinding/pathfinding_c.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace kestrel {

namespace {

// Largest finite value above 0 among n values; 0 when there is none.
double LargestPassable(const double* values, int n) {
    double m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    auto take = [](double m, double v) {
        double finite = v <= DBL_MAX ? v : 0;  // NaN and +inf count as blocked
        return finite > m ? finite : m;
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        m0 = take(m0, values[i]);
        m1 = take(m1, values[i + 1]);
        m2 = take(m2, values[i + 2]);
        m3 = take(m3, values[i + 3]);
    }
    for (; i < n; ++i) m0 = take(m0, values[i]);
    return std::max(std::max(m0, m1), std::max(m2, m3));
}

}  // namespace

float CostGrid::CostAt(int x, int y) const {
    double v = values[x + static_cast<size_t>(y) * stride];
    if (!(v > 0) || v > DBL_MAX) return -1;
    return static_cast<float>(v / largest + 1.0);
}

bool ReadCostGrid(const NumberArray& grid, CostGrid& view) {
    if (grid.data == nullptr || grid.size0 < 1 || grid.size1 < 1 || grid.stride1 < grid.size0)
        return false;
    int64_t span = static_cast<int64_t>(grid.stride1) * (grid.size1 - 1) + grid.size0;
    if (span > grid.capacity) return false;
    double largest = 0;
    for (int y = 0; y < grid.size1; ++y) {
        const double* row = grid.data + static_cast<size_t>(y) * grid.stride1;
        largest = std::max(largest, LargestPassable(row, grid.size0));
    }
    if (largest <= 0) return false;
    view.values = grid.data;
    view.width = grid.size0;
    view.height = grid.size1;
    view.stride = grid.stride1;
    view.largest = largest;
    return true;
}

AStarPlanner::AStarPlanner(const CostGrid& grid, float weight, GridCell start, GridCell goal)
    : grid_(grid), weight_(weight), start_(start), goal_(goal),
      goalCell_(goal.x + goal.y * grid.width) {
    size_t cells = static_cast<size_t>(grid.width) * grid.height;
    nodes_.reset(new Node[cells]);
    chunkReady_.assign((cells >> kChunkShift) + 1, 0);
    queue_.reserve(std::min<size_t>(cells, 4096));
}

AStarPlanner::Node& AStarPlanner::Touch(int32_t cell) {
    size_t chunk = static_cast<size_t>(cell) >> kChunkShift;
    if (!chunkReady_[chunk]) {
        size_t cells = static_cast<size_t>(grid_.width) * grid_.height;
        size_t first = chunk << kChunkShift;
        size_t last = std::min(cells, first + (size_t{1} << kChunkShift));
        int x = static_cast<int>(first % grid_.width), y = static_cast<int>(first / grid_.width);
        for (size_t i = first; i < last; ++i) {
            nodes_[i].cost = grid_.CostAt(x, y);
            nodes_[i].queued = 0;
            if (++x == grid_.width) x = 0, ++y;
        }
        chunkReady_[chunk] = 1;
    }
    return nodes_[cell];
}

bool AStarPlanner::Queue(int32_t cell, float f) {
    if (lastOrder_ == UINT32_MAX) return false;  // more entries than memory could hold anyway
    if (!(f > 0)) f = 0;                          // keeps -0 from sorting as a huge key
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    nodes_[cell].queued = ++lastOrder_;
    queue_.push_back({(static_cast<uint64_t>(bits) << 32) | lastOrder_, cell});
    // Sift up: non-negative floats order like their bit patterns.
    size_t hole = queue_.size() - 1;
    QueueEntry entry = queue_[hole];
    while (hole > 0) {
        size_t parent = (hole - 1) / 2;
        if (queue_[parent].key <= entry.key) break;
        queue_[hole] = queue_[parent];
        hole = parent;
    }
    queue_[hole] = entry;
    return true;
}

AStarPlanner::QueueEntry AStarPlanner::TakeFirst() {
    QueueEntry first = queue_.front();
    QueueEntry last = queue_.back();
    queue_.pop_back();
    size_t n = queue_.size();
    if (n == 0) return first;
    size_t hole = 0;
    for (;;) {
        size_t child = 2 * hole + 1;
        if (child >= n) break;
        if (child + 1 < n && queue_[child + 1].key < queue_[child].key) ++child;
        if (last.key <= queue_[child].key) break;
        queue_[hole] = queue_[child];
        hole = child;
    }
    queue_[hole] = last;
    return first;
}

void AStarPlanner::Expand(int32_t cell) {
    static const int kStepX[4] = {0, 1, -1, 0};
    static const int kStepY[4] = {-1, 0, 0, 1};
    const int width = grid_.width;
    const int x = cell % width, y = cell / width;
    const float g = nodes_[cell].g;
    for (int k = 0; k < 4; ++k) {
        int nx = x + kStepX[k], ny = y + kStepY[k];
        if (nx < 0 || ny < 0 || nx >= width || ny >= grid_.height) continue;
        int32_t next = nx + ny * width;
        Node& node = Touch(next);
        if (node.cost < 0) continue;
        float g2 = g + node.cost;
        if (node.queued != 0 && !(node.g > g2)) continue;
        int64_t h = std::llabs(static_cast<int64_t>(goal_.x) - nx) +
                    std::llabs(static_cast<int64_t>(goal_.y) - ny);
        float f = g2 + weight_ * (static_cast<float>(h) - g2);
        node.g = g2;
        node.parent = cell;
        if (!Queue(next, f)) return;
    }
}

bool AStarPlanner::Search() {
    int32_t startCell = start_.x + start_.y * grid_.width;
    Node& start = Touch(startCell);
    start.g = 0;
    start.parent = -1;
    Queue(startCell, 0);
    while (!queue_.empty() && lastOrder_ != UINT32_MAX) {
        QueueEntry entry = TakeFirst();
        if (nodes_[entry.cell].queued != static_cast<uint32_t>(entry.key)) continue;  // stale
        if (entry.cell == goalCell_) {
            found_ = true;
            return true;
        }
        Expand(entry.cell);
    }
    return false;
}

std::vector<GridCell> AStarPlanner::Path() const {
    std::vector<GridCell> cells;
    if (!found_) return cells;
    size_t limit = static_cast<size_t>(grid_.width) * grid_.height;
    for (int32_t cell = goalCell_; cell >= 0 && cells.size() < limit;
         cell = nodes_[cell].parent)
        cells.push_back({cell % grid_.width, cell / grid_.width});
    std::reverse(cells.begin(), cells.end());
    return cells;
}

}  // namespace kestrel
