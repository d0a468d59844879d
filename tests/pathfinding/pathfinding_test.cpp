// FindPath: results on small grids, failure handling, and agreement with a plain sorted-list
// A* on many random grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "pathfinding/pathfinding.h"

namespace kestrel {
namespace {

using Cells = std::vector<std::pair<int, int>>;

// rows[y][x] into a width x height grid.
void MakeGrid(NumberArray& grid, const std::vector<std::vector<double>>& rows) {
    // Reads the width from the first row, so rows must hold at least one row; width becomes the
    // first dimension and height the second, matching At(x, y).
    int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
    DimNumberArray(grid, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) grid.At(x, y) = rows[y][x];
}

// Turns a path array into (x, y) pairs: one row per cell, x in column 0 and y in column 1, so the
// second dimension must be 2. An array with no dimensions reads as no path.
Cells ReadPath(NumberArray& path) {
    Cells cells;
    if (path.dimensions == 0) return cells;
    EXPECT_EQ(path.size1, 2);
    for (int i = 0; i < path.size0; ++i)
        cells.emplace_back(static_cast<int>(path.At(i, 0)), static_cast<int>(path.At(i, 1)));
    return cells;
}

// The path array as a failed set-up must leave it: one row (7, 9).
void MarkPath(NumberArray& path) {
    DimNumberArray(path, 1, 2);
    path.At(0, 0) = 7;
    path.At(0, 1) = 9;
}

// Checks shape as well as content, so a resized array that still begins with (7, 9) fails.
void ExpectMarked(NumberArray& path) {
    EXPECT_EQ(path.size0, 1);
    EXPECT_EQ(path.size1, 2);
    EXPECT_EQ(ReadPath(path), (Cells{{7, 9}}));
}

// The search as written out step by step: a node pool, an open list sorted by f from the
// largest (front) to the smallest (back) with new nodes in front of equal ones, and a closed
// list searched linearly.
struct LiteralNode {
    LiteralNode* parent;
    int x, y;
    float f, g;
};

// Each passable value v costs v / largest + 1, so step costs lie in (1, 2]; values at or below
// zero become -1 and block the cell. Nodes are ordered by f = g + w(h - g), that is (1 - w)g + wh
// with Manhattan h: w = 0 orders by cost so far alone, w = 1 by distance alone. For example w =
// 0.5, g = 2, h = 4 gives f = 3. Returns the cells from start to goal, or none when the goal is
// never popped.
Cells LiteralFindPath(const std::vector<double>& values, int width, int height, double weight,
                      int sx, int sy, int gx, int gy) {
    // Starts at 0, so only positive values can raise the divisor.
    double largest = 0;
    for (double v : values) largest = std::max(largest, v);
    std::vector<float> cost(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        cost[i] = values[i] <= 0 ? -1.0f : static_cast<float>(values[i] / largest + 1);
    // A NaN weight fails both comparisons and ends as 0; -3 becomes 0 and 5 becomes 1.
    float w = static_cast<float>(std::min(1.0, std::max(0.0, weight)));

    std::vector<LiteralNode> pool;
    // A node is added to the pool only when neither list holds its cell, and each popped node goes
    // back to closed, so each cell has at most one node. One slot per cell therefore keeps the
    // pool from reallocating, which would leave the pointers in open, closed and parent dangling.
    pool.reserve(values.size());
    std::vector<LiteralNode*> open, closed;
    // Binary search for the first slot whose f is not greater than the new one: open stays
    // descending and a new node lands ahead of equal f values, so among ties the earliest queued
    // sits nearest the back and is popped first.
    auto insert = [&](LiteralNode* node) {
        size_t lo = 0, hi = open.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (open[mid]->f > node->f) lo = mid + 1; else hi = mid;
        }
        open.insert(open.begin() + lo, node);
    };
    // Scans from the back; returns the index, or -1 when the cell is absent.
    auto findIn = [](std::vector<LiteralNode*>& list, int x, int y) {
        for (size_t i = list.size(); i-- > 0;)
            if (list[i]->x == x && list[i]->y == y) return static_cast<long>(i);
        return -1L;
    };

    // The start is queued without looking at its value, so a blocked start can still be left.
    pool.push_back({nullptr, sx, sy, 0, 0});
    open.push_back(&pool.back());
    LiteralNode* goalNode = nullptr;
    // Neighbour order: up, right, left, down.
    const int stepX[4] = {0, 1, -1, 0}, stepY[4] = {-1, 0, 0, 1};
    while (!open.empty()) {
        LiteralNode* cur = open.back();
        open.pop_back();
        // The goal is accepted when popped, not when first queued, so a cheaper route found
        // meanwhile can still replace its parent.
        if (cur->x == gx && cur->y == gy) {
            closed.push_back(cur);
            goalNode = cur;
            break;
        }
        for (int k = 0; k < 4; ++k) {
            int nx = cur->x + stepX[k], ny = cur->y + stepY[k];
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            float c = cost[nx + ny * width];
            if (c == -1.0f) continue;
            float g = cur->g + c;
            float h = static_cast<float>(std::abs(gx - nx) + std::abs(gy - ny));
            float f = g + w * (h - g);
            // A cell reached more cheaply is updated in place and moved back into open at its new
            // f, whether it was closed or open; it keeps its pool slot, so pointers to it stay
            // valid.
            long at = findIn(closed, nx, ny);
            if (at >= 0) {
                LiteralNode* node = closed[at];
                if (node->g > g) {
                    closed.erase(closed.begin() + at);
                    *node = {cur, nx, ny, f, g};
                    insert(node);
                }
            } else if ((at = findIn(open, nx, ny)) >= 0) {
                LiteralNode* node = open[at];
                if (node->g > g) {
                    open.erase(open.begin() + at);
                    *node = {cur, nx, ny, f, g};
                    insert(node);
                }
            } else {
                pool.push_back({cur, nx, ny, f, g});
                insert(&pool.back());
            }
        }
        closed.push_back(cur);
    }
    Cells cells;
    // Follows parent links from the goal back to the start; a null goalNode gives an empty list.
    for (LiteralNode* n = goalNode; n; n = n->parent) cells.emplace_back(n->x, n->y);
    std::reverse(cells.begin(), cells.end());
    return cells;
}

TEST(FindPath, WalksARowOfThreeCells) {
    NumberArray grid, path;
    MakeGrid(grid, {{1, 1, 1}});
    // The return value counts the path's cells, both ends included.
    EXPECT_EQ(FindPath(grid, path, 0.5, 0, 0, 2, 0), 3);
    EXPECT_EQ(path.dimensions, 2);
    EXPECT_EQ(ReadPath(path), (Cells{{0, 0}, {1, 0}, {2, 0}}));
}

TEST(FindPath, LeavesABlockedStartButNeverEntersABlockedCell) {
    NumberArray grid, path;
    MakeGrid(grid, {{0, 1, 1}});
    EXPECT_EQ(FindPath(grid, path, 0.5, 0, 0, 2, 0), 3);
    EXPECT_EQ(ReadPath(path), (Cells{{0, 0}, {1, 0}, {2, 0}}));

    // A blocked cell on the straight way is walked around.
    MakeGrid(grid, {{1, -2, 1},
                    {1, 1, 1}});
    // At weight 0 only cost counts: down, across and up, five cells.
    EXPECT_EQ(FindPath(grid, path, 0, 0, 0, 2, 0), 5);
    EXPECT_EQ(ReadPath(path), (Cells{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}}));
}

TEST(FindPath, UnreachableGoalEmptiesThePath) {
    struct Case {
        std::vector<std::vector<double>> rows;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{{1, 1, 0}}},                  // goal itself blocked
        {{{1, 1, -5}}},                 // negative counts as blocked
        {{{1, 0, 1}}},                  // wall between
        {{{1, 1, 1}, {0, 0, 0}, {1, 1, 1}}},  // goal row cut off
        {{{1, nan, 1}}},                // not a number blocks
        {{{1, inf, 1}}},                // neither does infinity make a cell passable
    };
    for (const Case& c : cases) {
        NumberArray grid, path;
        MakeGrid(grid, c.rows);
        MarkPath(path);
        // Every case aims at cell (2, last row).
        int goalY = static_cast<int>(c.rows.size()) - 1;
        // Set-up succeeded but the goal is out of reach: the marked path is emptied to no
        // dimensions, unlike the set-up failures below, which leave it as it was.
        EXPECT_EQ(FindPath(grid, path, 0.5, 0, 0, 2, goalY), 0);
        EXPECT_EQ(path.dimensions, 0);
        EXPECT_EQ(path.size0, 0);
    }
}

TEST(FindPath, FailedSetUpLeavesThePathUntouched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double sx, sy, gx, gy;
    };
    // (1.9, 0.2) truncates to (1, 0), the goal's own cell.
    const Case cases[] = {
        {-1, 0, 2, 1}, {3, 0, 2, 1}, {0, -1, 2, 1}, {0, 2, 2, 1},   // start outside
        {0, 0, -1, 1}, {0, 0, 3, 1}, {0, 0, 2, -1}, {0, 0, 2, 2},   // goal outside
        {nan, 0, 2, 1}, {0, 0, 2, nan}, {1e300, 0, 2, 1}, {0, 0, -1e300, 1},
        {1, 1, 1, 1}, {1.9, 0.2, 1, 0},                             // start equals goal
    };
    NumberArray grid;
    MakeGrid(grid, {{1, 1, 1}, {1, 1, 1}});
    for (const Case& c : cases) {
        NumberArray path;
        MarkPath(path);
        EXPECT_EQ(FindPath(grid, path, 0.5, c.sx, c.sy, c.gx, c.gy), 0)
            << c.sx << "," << c.sy << " -> " << c.gx << "," << c.gy;
        ExpectMarked(path);
    }

    // Coordinates are truncated toward zero: -0.5 is cell 0.
    NumberArray path;
    // -0.5 and 0.9 truncate to 0 and 2.7 to 2: from (0, 0) to (2, 0) along the top row, three
    // cells.
    EXPECT_EQ(FindPath(grid, path, 0.5, -0.5, 0.9, 2.7, 0), 3);
    EXPECT_EQ(ReadPath(path).front(), std::make_pair(0, 0));
    EXPECT_EQ(ReadPath(path).back(), std::make_pair(2, 0));
}

TEST(FindPath, GridWithoutPassableCellsFails) {
    NumberArray path;
    // One marked path is shared by every call below; each failure must leave it unchanged.
    MarkPath(path);
    for (double v : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        NumberArray grid;
        MakeGrid(grid, {{v, v, v}, {v, v, v}});
        // Nothing passable counts as a set-up failure, so the path keeps its mark instead of being
        // emptied.
        EXPECT_EQ(FindPath(grid, path, 0.5, 0, 0, 2, 1), 0);
        ExpectMarked(path);
    }
    NumberArray undimensioned;
    EXPECT_EQ(FindPath(undimensioned, path, 0.5, 0, 0, 0, 0), 0);
    NumberArray oneDimension;  // no second dimension: no row to stand on
    DimNumberArray(oneDimension, 5);
    oneDimension.At(0) = oneDimension.At(4) = 1;
    EXPECT_EQ(FindPath(oneDimension, path, 0.5, 0, 0, 4, 0), 0);
    ExpectMarked(path);
}

// Five by two: the top row is straight but dear, the bottom row a cheap detour.
const std::vector<std::vector<double>> kDearStraight = {{1, 100, 100, 100, 1},
                                                         {1, 1, 1, 1, 1}};
const Cells kStraight = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
// Under costs v / largest + 1 the straight way costs 2 + 2 + 2 + 1.01 = 7.01 and the detour 6 ×
// 1.01 = 6.06: cheaper, though two cells longer.
const Cells kDetour = {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 0}};

TEST(FindPath, WeightTradesCostForDistance) {
    struct Case {
        double weight;
        const Cells& expected;
    };
    // Weights below 0 or NaN act as 0 and weights above 1 as 1.
    const Case cases[] = {
        {0, kDetour}, {0.5, kDetour}, {-3, kDetour},
        {std::numeric_limits<double>::quiet_NaN(), kDetour},
        {1, kStraight}, {5, kStraight},   // distance alone: not the cheapest way
    };
    NumberArray grid;
    MakeGrid(grid, kDearStraight);
    for (const Case& c : cases) {
        NumberArray path;
        EXPECT_EQ(FindPath(grid, path, c.weight, 0, 0, 4, 0), c.expected.size()) << c.weight;
        EXPECT_EQ(ReadPath(path), c.expected) << c.weight;
    }
}

TEST(FindPath, UnusableValuesDoNotDistortTheScale) {
    // Were infinity the largest value, every other cell would cost the same and the
    // straight row would win.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> rows = kDearStraight;
    // The added third row is all blocked or unusable, so both routes stay as in kDearStraight.
    rows.push_back({inf, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0});
    NumberArray grid, path;
    MakeGrid(grid, rows);
    EXPECT_EQ(FindPath(grid, path, 0, 0, 0, 4, 0), kDetour.size());
    EXPECT_EQ(ReadPath(path), kDetour);
}

TEST(FindPath, EqualEstimatesExpandTheEarliestQueuedCell) {
    // On an open 2 x 2 grid both ways are equal; the first neighbour queued (up, right,
    // left, down) is expanded first and becomes the parent of the goal.
    struct Case {
        int sx, sy, gx, gy;
        Cells expected;
    };
    const Case cases[] = {
        {0, 0, 1, 1, {{0, 0}, {1, 0}, {1, 1}}},
        {1, 1, 0, 0, {{1, 1}, {1, 0}, {0, 0}}},
        {1, 0, 0, 1, {{1, 0}, {0, 0}, {0, 1}}},
        {0, 1, 1, 0, {{0, 1}, {0, 0}, {1, 0}}},
    };
    NumberArray grid;
    MakeGrid(grid, {{1, 1}, {1, 1}});
    for (double weight : {0.0, 0.5}) {
        for (const Case& c : cases) {
            NumberArray path;
            // Tracing the first case at weight 0: every cost is 2, so right (1, 0) and down (0, 1)
            // both get f = 2; (0, 1) is queued in front, (1, 0) is popped first and queues (1, 1)
            // at f = 4, becoming its parent.
            EXPECT_EQ(FindPath(grid, path, weight, c.sx, c.sy, c.gx, c.gy), 3);
            EXPECT_EQ(ReadPath(path), c.expected) << c.sx << "," << c.sy << " w " << weight;
        }
    }
}

TEST(FindPath, PathArrayMayBeTheGridItself) {
    NumberArray grid;
    MakeGrid(grid, kDearStraight);
    // Passing means the whole grid is read before the result overwrites it.
    EXPECT_EQ(FindPath(grid, grid, 0, 0, 0, 4, 0), kDetour.size());
    EXPECT_EQ(ReadPath(grid), kDetour);
}

struct RandomGrid {
    int width, height;
    std::vector<double> values;  // x + y * width
};

// Grids of several kinds: few distinct costs (many ties), spread costs, all equal.
RandomGrid MakeRandomGrid(std::mt19937& rng, int kind, int maxSide) {
    // Sides run from 1 to maxSide, so a grid may be a single cell.
    std::uniform_int_distribution<int> side(1, maxSide);
    RandomGrid g{side(rng), side(rng), {}};
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> small(1, 3);
    for (int i = 0; i < g.width * g.height; ++i) {
        double v;
        // Kind 0: a quarter blocked, the rest 1 to 3, so many equal costs. Kind 1: about 30%
        // negative, the rest spread over [0, 10). Any other kind: 15% blocked, the rest 1.
        switch (kind) {
            case 0: v = unit(rng) < 0.25 ? 0 : small(rng); break;
            case 1: v = unit(rng) < 0.3 ? -unit(rng) * 5 : unit(rng) * 10; break;
            default: v = unit(rng) < 0.15 ? 0 : 1; break;
        }
        g.values.push_back(v);
    }
    return g;
}

// Every value is multiplied, blocked ones too, so a positive scale keeps each cell's passability.
void ToArray(const RandomGrid& g, NumberArray& grid, double scale = 1) {
    DimNumberArray(grid, g.width, g.height);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) grid.At(x, y) = g.values[x + y * g.width] * scale;
}

// Only values above zero can be entered, as in the sorted-list search.
bool Passable(const RandomGrid& g, std::pair<int, int> c) {
    return g.values[c.first + c.second * g.width] > 0;
}

TEST(FindPath, AgreesWithSortedListSearchOnRandomGrids) {
    // A fixed seed makes each round reproducible, so the round number in a failure message
    // identifies the grid.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    const double weights[] = {0, 0.25, 0.5, 0.75, 1};
    int found = 0, total = 0;
    for (int round = 0; round < 6000; ++round) {
        // Kinds cycle 0, 1, 2; one round in ten allows sides up to 40.
        RandomGrid g = MakeRandomGrid(rng, round % 3, round % 10 == 0 ? 40 : 16);
        if (g.width * g.height < 2) continue;
        std::uniform_int_distribution<int> xs(0, g.width - 1), ys(0, g.height - 1);
        int sx = xs(rng), sy = ys(rng), gx = xs(rng), gy = ys(rng);
        // A single cell or equal start and goal is a set-up failure, which leaves the path as it
        // was rather than emptying it like the sorted-list search, so these rounds are skipped.
        if (sx == gx && sy == gy) continue;
        // Rounds 0 to 4 mod 6 take the fixed weights; round 5 mod 6 draws one from [0, 1).
        double weight = round % 6 == 5 ? unit(rng) : weights[round % 6];
        bool anyPositive = std::any_of(g.values.begin(), g.values.end(),
                                       [](double v) { return v > 0; });
        // Nothing passable is also a set-up failure; skipping it keeps largest above zero in the
        // sorted-list search.
        if (!anyPositive) continue;

        NumberArray grid, path;
        ToArray(g, grid);
        Cells expected = LiteralFindPath(g.values, g.width, g.height, weight, sx, sy, gx, gy);
        double n = FindPath(grid, path, weight, sx, sy, gx, gy);
        Cells got = ReadPath(path);
        ASSERT_EQ(got, expected) << "round " << round << " " << g.width << "x" << g.height
                                 << " weight " << weight;
        ASSERT_EQ(n, static_cast<double>(expected.size()));
        ++total;
        if (got.empty()) continue;
        ++found;
        // Each step moves to one of four neighbours and enters only passable cells; the start
        // alone may be blocked, so checks begin at index 1.
        for (size_t i = 1; i < got.size(); ++i) {
            int step = std::abs(got[i].first - got[i - 1].first) +
                       std::abs(got[i].second - got[i - 1].second);
            ASSERT_EQ(step, 1) << "round " << round;
            ASSERT_TRUE(Passable(g, got[i])) << "round " << round;
        }
    }
    // Both outcomes must have been exercised in earnest.
    EXPECT_GT(found, total / 4);
    EXPECT_LT(found, total);
}

TEST(FindPath, ScalingEveryCostKeepsThePath) {
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        // Start and goal are not filtered here, so set-up failures are compared too.
        RandomGrid g = MakeRandomGrid(rng, round % 2, 20);
        if (g.width * g.height < 2) continue;
        std::uniform_int_distribution<int> xs(0, g.width - 1), ys(0, g.height - 1);
        int sx = xs(rng), sy = ys(rng), gx = xs(rng), gy = ys(rng);
        NumberArray grid, path;
        ToArray(g, grid);
        // Both paths are marked first, so a set-up failure leaves (7, 9) in each and they still
        // compare equal.
        MarkPath(path);
        // Weights cycle 0, 0.25, 0.5, 0.75, 1.
        double n = FindPath(grid, path, 0.25 * (round % 5), sx, sy, gx, gy);
        Cells base = ReadPath(path);
        // Integer costs scale exactly by any whole factor, spread ones by powers of two.
        const std::vector<double> scales =
            round % 2 == 0 ? std::vector<double>{3, 1000, 1.0 / 1024}
                           : std::vector<double>{64, 1.0 / 1024};
        // Costs depend on value / largest, which these exact scalings leave unchanged, so path and
        // count must match.
        for (double scale : scales) {
            NumberArray scaled, scaledPath;
            ToArray(g, scaled, scale);
            MarkPath(scaledPath);
            EXPECT_EQ(FindPath(scaled, scaledPath, 0.25 * (round % 5), sx, sy, gx, gy), n);
            EXPECT_EQ(ReadPath(scaledPath), base) << "round " << round << " scale " << scale;
        }
    }
}

}  // namespace
}  // namespace kestrel
