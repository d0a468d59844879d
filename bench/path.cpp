// Path search benchmark: FindPath against a plain A* (std::priority_queue, flat per-cell
// arrays) on the grid maps of the shared folder, same queries, one timed run each.
//
// Usage: path [maps folder]. Without an argument the maps are taken from
// $KESTREL_SHARED_DIR/maps, else from ../shared/maps beside the source tree.
// Map format: a header ending in "map", then rows of characters; "." and "G" are passable
// (cost 1 or 2 drawn from a fixed seed), everything else is blocked. Per map, 100 start/goal
// pairs in its largest connected region are searched with weights 0.5 and 0.75.
// Whole costs keep the run short: with costs spread over 1..2, a weight of 0.75 makes single
// queries re-open closed cells tens of millions of times (in both searches alike).
// "same" counts the queries where both searches return paths of the same length.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "kestrel.h"

namespace fs = std::filesystem;

namespace {

struct Map {
    std::string name;
    int width = 0, height = 0;
    std::vector<double> values;  // x + y * width; 0 = blocked
};

bool LoadMap(const fs::path& file, Map& map) {
    std::ifstream in(file);
    std::string word;
    while (in >> word && word != "map") {
        if (word == "height") in >> map.height;
        else if (word == "width") in >> map.width;
    }
    if (word != "map" || map.width < 1 || map.height < 1) return false;
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> cost(1, 2);
    std::string row;
    std::getline(in, row);
    for (int y = 0; y < map.height; ++y) {
        if (!std::getline(in, row) || static_cast<int>(row.size()) < map.width) return false;
        for (int x = 0; x < map.width; ++x)
            map.values.push_back(row[x] == '.' || row[x] == 'G' ? cost(rng) : 0);
    }
    map.name = file.filename().string();
    return true;
}

// Cells of the largest 4-connected passable region.
std::vector<int> LargestRegion(const Map& map) {
    std::vector<int> label(map.values.size(), -1), best, current, stack;
    for (size_t seed = 0; seed < map.values.size(); ++seed) {
        if (map.values[seed] <= 0 || label[seed] >= 0) continue;
        current.clear();
        stack.assign(1, static_cast<int>(seed));
        label[seed] = static_cast<int>(seed);
        while (!stack.empty()) {
            int cell = stack.back();
            stack.pop_back();
            current.push_back(cell);
            int x = cell % map.width, y = cell / map.width;
            const int nx[4] = {x, x + 1, x - 1, x}, ny[4] = {y - 1, y, y, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= map.width || ny[k] >= map.height) continue;
                int next = nx[k] + ny[k] * map.width;
                if (map.values[next] <= 0 || label[next] >= 0) continue;
                label[next] = static_cast<int>(seed);
                stack.push_back(next);
            }
        }
        if (current.size() > best.size()) best = current;
    }
    return best;
}

// The reference: A* over precomputed float costs, ordered by (f, queue order) so that its
// paths can be compared with FindPath's.
class ReferenceAStar {
public:
    explicit ReferenceAStar(const Map& map) : width_(map.width), height_(map.height) {
        double largest = *std::max_element(map.values.begin(), map.values.end());
        for (double v : map.values)
            cost_.push_back(v > 0 ? static_cast<float>(v / largest + 1) : -1.0f);
    }

    int Search(int start, int goal, float weight) {
        struct Entry {
            float f;
            uint32_t order;
            int cell;
            bool operator<(const Entry& o) const {
                return f != o.f ? f > o.f : order > o.order;
            }
        };
        g_.assign(cost_.size(), std::numeric_limits<float>::infinity());
        queued_.assign(cost_.size(), 0);
        parent_.resize(cost_.size());
        std::priority_queue<Entry> open;
        uint32_t order = 0;
        g_[start] = 0;
        parent_[start] = -1;
        queued_[start] = ++order;
        open.push({0, order, start});
        const int gx = goal % width_, gy = goal / width_;
        while (!open.empty()) {
            Entry e = open.top();
            open.pop();
            if (queued_[e.cell] != e.order) continue;
            if (e.cell == goal) return PathLength(goal);
            int x = e.cell % width_, y = e.cell / width_;
            const int nx[4] = {x, x + 1, x - 1, x}, ny[4] = {y - 1, y, y, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width_ || ny[k] >= height_) continue;
                int next = nx[k] + ny[k] * width_;
                if (cost_[next] < 0) continue;
                float g = g_[e.cell] + cost_[next];
                if (!(g < g_[next])) continue;
                float h = static_cast<float>(std::abs(gx - nx[k]) + std::abs(gy - ny[k]));
                g_[next] = g;
                parent_[next] = e.cell;
                queued_[next] = ++order;
                open.push({g + weight * (h - g), order, next});
            }
        }
        return 0;
    }

private:
    int PathLength(int goal) const {
        int n = 0;
        for (int cell = goal; cell >= 0; cell = parent_[cell]) ++n;
        return n;
    }

    int width_, height_;
    std::vector<float> cost_, g_;
    std::vector<uint32_t> queued_;
    std::vector<int> parent_;
};

fs::path MapsFolder(int argc, char** argv) {
    if (argc > 1) return argv[1];
    if (const char* shared = std::getenv("KESTREL_SHARED_DIR")) return fs::path(shared) / "maps";
    fs::path source(__FILE__);
    if (source.is_absolute()) return source.parent_path().parent_path() / ".." / "shared" / "maps";
    return "../shared/maps";
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    fs::path folder = MapsFolder(argc, argv);
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".map") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no .map files in %s\n", folder.string().c_str());
        return 1;
    }

    const float weights[] = {0.5f, 0.75f};
    double oursTotal = 0, referenceTotal = 0;
    std::printf("%-24s %9s %10s %10s %7s %9s\n", "map", "size", "ours ms", "ref ms", "ratio",
                "same");
    for (const fs::path& file : files) {
        Map map;
        if (!LoadMap(file, map)) {
            std::fprintf(stderr, "skipping unreadable map %s\n", file.string().c_str());
            continue;
        }
        std::vector<int> region = LargestRegion(map);
        if (region.size() < 2) continue;
        std::mt19937 rng(99);
        std::uniform_int_distribution<size_t> pick(0, region.size() - 1);
        std::vector<std::pair<int, int>> queries;
        while (queries.size() < 100) {
            int a = region[pick(rng)], b = region[pick(rng)];
            if (a != b) queries.emplace_back(a, b);
        }

        kestrel::NumberArray grid, path;
        kestrel::DimNumberArray(grid, map.width, map.height);
        std::copy(map.values.begin(), map.values.end(), grid.data);
        std::vector<int> ours, reference;

        auto start = std::chrono::steady_clock::now();
        for (float w : weights)
            for (auto [a, b] : queries)
                ours.push_back(static_cast<int>(kestrel::FindPath(
                    grid, path, w, a % map.width, a / map.width, b % map.width, b / map.width)));
        double oursMs = MsSince(start);

        ReferenceAStar plain(map);
        start = std::chrono::steady_clock::now();
        for (float w : weights)
            for (auto [a, b] : queries) reference.push_back(plain.Search(a, b, w));
        double referenceMs = MsSince(start);

        int same = 0;
        for (size_t i = 0; i < ours.size(); ++i) same += ours[i] == reference[i] && ours[i] > 0;
        std::printf("%-24s %4dx%-4d %10.1f %10.1f %7.2f %5d/%zu\n", map.name.c_str(), map.width,
                    map.height, oursMs, referenceMs, oursMs / referenceMs, same, ours.size());
        oursTotal += oursMs;
        referenceTotal += referenceMs;
    }
    std::printf("path: ours/reference = %.2f\n", oursTotal / referenceTotal);
    return 0;
}
