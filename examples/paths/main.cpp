// paths: a cost grid drawn as tiles (grass, mud, walls); a click sets the goal and a token walks
// the cheapest path there. Mouse: left button sets the goal; Escape ends.
#include <cmath>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {.hidePointerAtStart = 0, .title = "Kestrel example: paths"};

namespace {

constexpr double kTiles = 1, kToken = 2;        // sprite slots
constexpr int kColumns = 20, kRows = 14;
constexpr double kCell = 32, kTokenSide = 24;
constexpr double kGrassCost = 1, kMudCost = 4, kWall = 0;  // 0 or less blocks a cell
constexpr double kGrassTile = 0, kMudTile = 1, kWallTile = 2;
constexpr double kStepPixels = 4;               // walking speed, a frame
constexpr double kWeight = 0.5;                 // path cost and distance weigh alike
// '.' grass, '~' mud, '#' wall.
const char* const kMap[kRows] = {
    "####################",
    "#.......~~~~.......#",
    "#.#####.~~~~.#####.#",
    "#.#...#......#...#.#",
    "#.#.#.########.#.#.#",
    "#...#....~~....#...#",
    "#####.##.~~.##.#####",
    "#.....#..~~..#.....#",
    "#.###.#.####.#.###.#",
    "#...#.#......#.#...#",
    "###.#.########.#.###",
    "#...#....~~....#...#",
    "#.......#~~#.......#",
    "####################",
};

double CostOf(char c) { return c == '#' ? kWall : c == '~' ? kMudCost : kGrassCost; }
double TileOf(char c) { return c == '#' ? kWallTile : c == '~' ? kMudTile : kGrassTile; }

struct Token {
    double x = 1 * kCell, y = 1 * kCell;   // pixel position of its cell's corner
    int step = 0;                          // the path cell it walks to
};

void DrawGrid() {
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            DrawAnimFrame(kTiles, TileOf(kMap[row][column]), column * kCell, row * kCell);
}

void DrawPath(NumberArray& path, int cells, int from) {
    constexpr double kHalf = kCell / 2;
    for (int i = from; i + 1 < cells; ++i)
        DrawLine(path.At(i, 0) * kCell + kHalf, path.At(i, 1) * kCell + kHalf,
                 path.At(i + 1, 0) * kCell + kHalf, path.At(i + 1, 1) * kCell + kHalf, 0x00FFFF);
    for (int i = from; i < cells; ++i)
        DrawRect(path.At(i, 0) * kCell + kHalf - 2, path.At(i, 1) * kCell + kHalf - 2, 5, 5, 0x00FFFF);
}

// Moves the token toward its next path cell; the path is used up when it arrives.
void Walk(Token& token, NumberArray& path, int& cells) {
    if (token.step >= cells) return;
    double tx = path.At(token.step, 0) * kCell, ty = path.At(token.step, 1) * kCell;
    double dx = tx - token.x, dy = ty - token.y;
    double distance = std::sqrt(dx * dx + dy * dy);
    if (distance <= kStepPixels) {
        token.x = tx;
        token.y = ty;
        if (++token.step >= cells) cells = 0;
        return;
    }
    token.x += dx / distance * kStepPixels;
    token.y += dy / distance * kStepPixels;
}

}  // namespace

void GameMain() {
    LoadAnimation("tiles.bmp", kTiles, kCell, kCell);
    LoadSprite("token.bmp", kToken);
    NumberArray grid, path;
    DimNumberArray(grid, kColumns, kRows);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) grid.At(column, row) = CostOf(kMap[row][column]);
    Token token;
    int cells = 0;
    bool buttonWasDown = false, blocked = false;
    for (;;) {
        double mx = 0, my = 0, left = 0, right = 0;
        MouseState(mx, my, left, right);
        int column = int(mx / kCell), row = int(my / kCell);
        if (left && !buttonWasDown && row < kRows) {
            // The search starts from the cell the token stands on (or last left).
            cells = int(FindPath(grid, path, kWeight, std::round(token.x / kCell), std::round(token.y / kCell),
                                 column, row));
            token.step = 0;
            blocked = cells == 0 && (column != std::round(token.x / kCell) || row != std::round(token.y / kCell));
        }
        buttonWasDown = left != 0;
        Walk(token, path, cells);
        DrawGrid();
        DrawPath(path, cells, token.step);
        DrawSprite(kToken, token.x + (kCell - kTokenSide) / 2, token.y + (kCell - kTokenSide) / 2);
        DrawRect(0, kRows * kCell, 640, 480 - kRows * kCell, 0x202020);
        PrintText(blocked ? "No way there." : "Click a tile: the token walks the cheapest way there.", 8, 456);
        PrintText("Esc: end", 560, 456);
        PresentFrame();
    }
}

}  // namespace kestrel
