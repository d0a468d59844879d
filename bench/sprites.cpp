// Sprite and text drawing: the same scenes drawn by the runtime and by SDL_Renderer (its
// OpenGL driver, batching on) in one process, each in a 640 x 480 window of its own:
// 32 x 32 sprites from one slot, 8 x 8 sprites from one slot, 8 x 8 sprites alternating
// among four slots, the window covered with 16 x 16 tiles from 16 slots (a tile map), and
// 8 x 16 text glyphs. A frame is clear, draw N, glFinish; the cost of
// one more sprite is (frame(N) - frame(0)) / N, from the median of interleaved frames. The
// 8 x 8 scenes are also drawn in plain OpenGL calls (a bind and a quad per sprite), the floor
// this driver sets for any way of drawing them.
// LÖVE (`love`) is the second reference: a Lua program written beside the pictures draws the
// same scenes in a window of its own, once with love.graphics.draw (its automatic batching;
// text with love.graphics.print and an image font made from the same sheet) and once through
// a SpriteBatch refilled every frame; its frames end with love.graphics.present, which waits
// for the software rasteriser as glFinish does. Three rounds, each measuring the runtime and
// SDL_Renderer and then running LÖVE; medians of the rounds are compared.
// Each frame is timed on the clock and in CPU time of the process (every thread, the
// rasteriser's too): the clock is what a player sees, CPU time stays steady while other work
// shares the machine. Prints the costs per scene, the CPU-time ratios, and last
// `sprites: ours/sdl 32px = A, 8px = B, 4 slots = C, tiles = D, text = E, ours/love 32px = F,
// text = G`,
// from the clock, where LÖVE's cost is the cheaper of its two ways.
// Run it under a display (xvfb-run -a).
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"

#include "render/renderer_c.h"
#include "core/runtime_c.h"
#include "gfx2d/drawing.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/images.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"

using namespace kestrel;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSprites = 4000;
constexpr int kGlyphsPerLine = 80;
constexpr int kWarmFrames = 5;
constexpr int kFrames = 25;
constexpr uint32_t kKeyRgb = 0xFF0080;  // the runtime's default sprite key, as 0xRRGGBB
constexpr int kRounds = 3;
constexpr double kLoveTimeoutMs = 120000;
constexpr int kTileSide = 16, kTileSlots = 16, kFirstTileSlot = 20;
constexpr int kTiles = (kWidth / kTileSide) * (kHeight / kTileSide);
constexpr int kScenes = 5;
const char* const kSceneNames[kScenes] = {"32px", "8px", "4 slots", "tiles", "text"};

using bench::Cost;
using bench::Now;

uint32_t state = 12345;
uint32_t Random() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A picture as 0xRRGGBB rows, top first, written as a 24-bit BMP.
struct Picture {
    int width, height;
    std::vector<uint32_t> rgb;
};

bool SaveBmp(const Picture& picture, const std::string& path) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 24,
                                                          SDL_PIXELFORMAT_RGB24);
    if (!surface) return false;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint32_t c = picture.rgb[size_t(y) * picture.width + x];
            uint8_t* p = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch + x * 3;
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    bool ok = SDL_SaveBMP(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// A ball in one colour on the key colour: opaque and transparent texels as in a game sprite.
Picture Ball(int side, uint32_t colour) {
    Picture p{side, side, std::vector<uint32_t>(size_t(side) * side, kKeyRgb)};
    double r = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = x + 0.5 - r, dy = y + 0.5 - r;
            if (dx * dx + dy * dy <= r * r) p.rgb[size_t(y) * side + x] = colour + uint32_t(x + y);
        }
    return p;
}

// An opaque tile: a colour with a lighter diagonal stripe.
Picture Tile(uint32_t colour) {
    Picture p{kTileSide, kTileSide, std::vector<uint32_t>(size_t(kTileSide) * kTileSide, colour)};
    for (int y = 0; y < kTileSide; ++y)
        for (int x = 0; x < kTileSide; ++x)
            if ((x + y) % 8 < 2) p.rgb[size_t(y) * kTileSide + x] = colour | 0x404040;
    return p;
}

// A 128 x 256 font sheet of 8 x 16 cells with scattered white ink on black.
Picture FontSheet() {
    Picture p{128, 256, std::vector<uint32_t>(128 * 256, 0)};
    for (uint32_t& pixel : p.rgb)
        if (Random() % 3 == 0) pixel = 0xFFFFFF;
    return p;
}

struct Placement {
    float x, y;
};

std::vector<Placement> Positions(int count, int width, int height) {
    std::vector<Placement> out;
    for (int i = 0; i < count; ++i)
        out.push_back({float(Random() % uint32_t(kWidth - width)), float(Random() % uint32_t(kHeight - height))});
    return out;
}

// Text lines of kGlyphsPerLine printable bytes, at staggered whole-pixel positions.
struct TextLine {
    std::string text;
    float x, y;
};

std::vector<TextLine> TextLines(int glyphs) {
    std::vector<TextLine> lines;
    for (int done = 0; done < glyphs; done += kGlyphsPerLine) {
        TextLine line{std::string(), float(Random() % 8), float((lines.size() * 16 + Random() % 8) % (kHeight - 16))};
        for (int i = 0; i < std::min(kGlyphsPerLine, glyphs - done); ++i) line.text += char(32 + Random() % 95);
        lines.push_back(line);
    }
    return lines;
}

struct Scene {
    const char* name;
    std::function<void(int n)> ours;
    std::function<void(int n)> sdl;
    std::function<void(int n)> floor;  // the same in plain OpenGL calls in our context; optional
    int count = kSprites;              // sprites in a full frame
};

struct Sides {
    SDL_Window* ourWindow = nullptr;
    SDL_GLContext ourContext = nullptr;
    SDL_Renderer* sdl = nullptr;
};

Cost OurFrame(const Sides& sides, const std::function<void(int)>& draw, int n) {
    SDL_GL_MakeCurrent(sides.ourWindow, sides.ourContext);
    glFinish();
    Cost start = Now();
    glClear(GL_COLOR_BUFFER_BIT);
    draw(n);
    glFinish();
    return Now() - start;
}

Cost SdlFrame(const Sides& sides, const std::function<void(int)>& draw, int n) {
    SDL_RenderFlush(sides.sdl);  // makes its context current
    glFinish();
    Cost start = Now();
    SDL_RenderClear(sides.sdl);
    draw(n);
    SDL_RenderFlush(sides.sdl);
    glFinish();
    return Now() - start;
}

// Microseconds per extra sprite from frames of none and of `count`.
Cost PerSprite(const std::vector<Cost>& none, const std::vector<Cost>& full, int count) {
    auto median = [](const std::vector<Cost>& costs, double Cost::*part) {
        std::vector<double> values;
        for (const Cost& c : costs) values.push_back(c.*part);
        return bench::Median(values);
    };
    return {(median(full, &Cost::wall) - median(none, &Cost::wall)) * 1000 / count,
            (median(full, &Cost::cpu) - median(none, &Cost::cpu)) * 1000 / count};
}

// Per extra sprite for each side; frames of both sides and sizes interleave so that load from
// elsewhere on the machine falls on both alike.
// The sides take turns frame by frame, each round starting with the next side, so that each
// follows each other side as often: a frame right after another context's costs more.
void Measure(const Sides& sides, const Scene& scene, Cost& ours, Cost& sdl, Cost& floor) {
    struct Side {
        std::function<Cost(int n)> frame;
        Cost* result;
        std::vector<Cost> none, full;
    };
    std::vector<Side> turns = {{[&](int n) { return OurFrame(sides, scene.ours, n); }, &ours, {}, {}},
                               {[&](int n) { return SdlFrame(sides, scene.sdl, n); }, &sdl, {}, {}}};
    if (scene.floor) turns.push_back({[&](int n) { return OurFrame(sides, scene.floor, n); }, &floor, {}, {}});
    for (int i = 0; i < kWarmFrames + kFrames * int(turns.size()); ++i)
        for (size_t k = 0; k < turns.size(); ++k) {
            Side& side = turns[(size_t(i) + k) % turns.size()];
            Cost none = side.frame(0), full = side.frame(scene.count);
            if (i < kWarmFrames) continue;
            side.none.push_back(none), side.full.push_back(full);
        }
    for (Side& side : turns) *side.result = PerSprite(side.none, side.full, scene.count);
}

// One texture bind and one quad per sprite, nothing else: the least any drawing of these sprites
// through this OpenGL driver costs.
void PlainSprites(const std::vector<Placement>& at, const uint32_t (&textures)[4], float s, float t, int side, int n) {
    glEnable(GL_TEXTURE_2D);
    for (int i = 0; i < n; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures[i % 4]);
        float x = std::ceil(at[i].x), y = std::ceil(at[i].y), w = float(side);
        glBegin(GL_QUADS);
        glTexCoord2f(s, t), glVertex2f(x + w, y);
        glTexCoord2f(0, t), glVertex2f(x, y);
        glTexCoord2f(0, 0), glVertex2f(x, y + w);
        glTexCoord2f(s, 0), glVertex2f(x + w, y + w);
        glEnd();
    }
    BindSlot(-1);
}

SDL_Texture* SdlTexture(SDL_Renderer* renderer, const std::string& path, uint32_t keyRgb) {
    SDL_Surface* surface = SDL_LoadBMP(path.c_str());
    if (!surface) return nullptr;
    SDL_SetColorKey(surface, SDL_TRUE,
                    SDL_MapRGB(surface->format, uint8_t(keyRgb >> 16), uint8_t(keyRgb >> 8), uint8_t(keyRgb)));
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void OurFrameState() {
    ResetRenderState(0, 0, 0, 0);
    SetAlphaMode(-1);
}


// The LÖVE side: conf.lua and main.lua. Pictures, positions and texts come from files the
// benchmark writes beside them; one line "SCENE MODE MICROSECONDS" per scene and way.
const char* const kLoveConf = R"lua(
function love.conf(t)
  t.window.width, t.window.height, t.window.vsync = 640, 480, 0
  t.window.title = "LOVE"
  t.modules.audio, t.modules.sound, t.modules.joystick, t.modules.physics = false, false, false, false
end
)lua";

const char* const kLoveMain = R"lua(
local N, WARM, FRAMES = love.filesystem.read("params.txt"):match("(%d+) (%d+) (%d+)")
N, WARM, FRAMES = tonumber(N), tonumber(WARM), tonumber(FRAMES)

local function keyed(file)
  local data = love.image.newImageData(file)
  data:mapPixel(function(x, y, r, g, b, a)
    if r == 1 and g == 0 and math.abs(b - 128 / 255) < 0.002 then return 0, 0, 0, 0 end
    return r, g, b, a
  end)
  return love.graphics.newImage(data)
end

local function positions(file)
  local list = {}
  for line in love.filesystem.lines(file) do
    local x, y = line:match("(%S+) (%S+)")
    list[#list + 1] = {tonumber(x), tonumber(y)}
  end
  return list
end

-- An image font from the 16 x 16 sheet of 8 x 16 cells: printable codes, black transparent,
-- each glyph followed by a separator column.
local function imageFont(file)
  local sheet = love.image.newImageData(file)
  local glyphs = ""
  for code = 32, 126 do glyphs = glyphs .. string.char(code) end
  local data = love.image.newImageData(1 + 95 * 9, 16)
  for y = 0, 15 do data:setPixel(0, y, 1, 0, 1, 1) end
  for i = 0, 94 do
    local code, left = 32 + i, 1 + i * 9
    for y = 0, 15 do
      for x = 0, 7 do
        local r, g, b = sheet:getPixel((code % 16) * 8 + x, math.floor(code / 16) * 16 + y)
        if r + g + b > 0 then data:setPixel(left + x, y, r, g, b, 1) else data:setPixel(left + x, y, 0, 0, 0, 0) end
      end
      data:setPixel(left + 8, y, 1, 0, 1, 1)
    end
  end
  return love.graphics.newImageFont(data, glyphs), love.graphics.newImage(sheet)
end

local function textLines(file)
  local lines, header = {}, nil
  for line in love.filesystem.lines(file) do
    if header then
      lines[#lines + 1] = {header[1], header[2], line}
      header = nil
    else
      local x, y = line:match("(%S+) (%S+)")
      header = {tonumber(x), tonumber(y)}
    end
  end
  return lines
end

local function median(list)
  table.sort(list)
  return list[math.floor(#list / 2) + 1]
end

function love.run()
  local big, small = keyed("big.bmp"), {}
  for i = 0, 3 do small[i] = keyed("small" .. i .. ".bmp") end
  local font, sheet = imageFont("font.bmp")
  love.graphics.setFont(font)
  local bigAt, smallAt, lines = positions("big.txt"), positions("small.txt"), textLines("text.txt")
  local glyphQuads = {}
  for code = 0, 255 do
    glyphQuads[code] = love.graphics.newQuad((code % 16) * 8, math.floor(code / 16) * 16, 8, 16, sheet:getDimensions())
  end
  local bigBatch = love.graphics.newSpriteBatch(big, N, "stream")
  local smallBatches = {}
  for i = 0, 3 do smallBatches[i] = love.graphics.newSpriteBatch(small[i], N, "stream") end
  local textBatch = love.graphics.newSpriteBatch(sheet, N, "stream")

  local function sprites(image, at, n)
    for i = 1, n do love.graphics.draw(image, at[i][1], at[i][2]) end
  end
  local function batched(batch, at, n)
    batch:clear()
    for i = 1, n do batch:add(at[i][1], at[i][2]) end
    love.graphics.draw(batch)
  end
  local scenes = {
    {"32px", function(n) sprites(big, bigAt, n) end, function(n) batched(bigBatch, bigAt, n) end},
    {"8px", function(n) sprites(small[0], smallAt, n) end, function(n) batched(smallBatches[0], smallAt, n) end},
    {"4slots",
     function(n) for i = 1, n do love.graphics.draw(small[(i - 1) % 4], smallAt[i][1], smallAt[i][2]) end end,
     function(n)
       for b = 0, 3 do smallBatches[b]:clear() end
       for i = 1, n do smallBatches[(i - 1) % 4]:add(smallAt[i][1], smallAt[i][2]) end
       for b = 0, 3 do love.graphics.draw(smallBatches[b]) end
     end},
    {"text",
     function(n)
       for i = 1, #lines do
         if n <= 0 then break end
         love.graphics.print(lines[i][3], lines[i][1], lines[i][2])
         n = n - #lines[i][3]
       end
     end,
     function(n)
       textBatch:clear()
       for i = 1, #lines do
         if n <= 0 then break end
         local x, y, text = lines[i][1], lines[i][2], lines[i][3]
         for c = 1, #text do
           textBatch:add(glyphQuads[text:byte(c)], x, y)
           x = x + 8
         end
         n = n - #text
       end
       love.graphics.draw(textBatch)
     end},
  }
  local function frame(draw, n)
    local start, cpu = love.timer.getTime(), os.clock()
    love.graphics.clear(0, 0, 0, 1)
    draw(n)
    love.graphics.present()
    return love.timer.getTime() - start, os.clock() - cpu
  end
  return function()
    love.event.pump()
    for _, scene in ipairs(scenes) do
      for way = 2, 3 do
        local none, full, noneCpu, fullCpu = {}, {}, {}, {}
        for i = 1, WARM + FRAMES do
          local a, aCpu = frame(scene[way], 0)
          local b, bCpu = frame(scene[way], N)
          if i > WARM then
            none[#none + 1], full[#full + 1] = a, b
            noneCpu[#noneCpu + 1], fullCpu[#fullCpu + 1] = aCpu, bCpu
          end
        end
        local cost = (median(full) - median(none)) * 1e6 / N
        local cpu = (median(fullCpu) - median(noneCpu)) * 1e6 / N
        io.write(string.format("%s %s %.4f %.4f\n", scene[1], way == 2 and "draw" or "batch", cost, cpu))
        io.flush()
      end
    end
    return 0
  end
end
)lua";

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// The Lua program and its data beside the pictures; false when LÖVE is not installed.
bool WriteLoveProgram(const std::filesystem::path& dir, const std::vector<Placement>& bigAt,
                      const std::vector<Placement>& smallAt, const std::vector<TextLine>& lines) {
    if (!std::filesystem::exists("/usr/bin/love")) return false;
    auto placements = [](const std::vector<Placement>& at) {
        std::string text;
        for (const Placement& p : at) text += std::to_string(int(p.x)) + " " + std::to_string(int(p.y)) + "\n";
        return text;
    };
    std::string text;
    for (const TextLine& line : lines)
        text += std::to_string(int(line.x)) + " " + std::to_string(int(line.y)) + "\n" + line.text + "\n";
    return WriteText((dir / "conf.lua").string(), kLoveConf) && WriteText((dir / "main.lua").string(), kLoveMain) &&
           WriteText((dir / "big.txt").string(), placements(bigAt)) &&
           WriteText((dir / "small.txt").string(), placements(smallAt)) &&
           WriteText((dir / "text.txt").string(), text) &&
           WriteText((dir / "params.txt").string(), std::to_string(kSprites) + " " + std::to_string(kWarmFrames) +
                                                        " " + std::to_string(kFrames) + "\n");
}

// Runs the LÖVE program once; adds its costs (us per extra sprite) by "SCENE MODE".
bool RunLove(const std::filesystem::path& dir, std::map<std::string, std::vector<Cost>>& costs) {
    bench::Child love({"/usr/bin/love", dir.string()});
    if (!love.Started()) return false;
    int got = 0;
    for (std::string line = love.ReadLine(kLoveTimeoutMs); !line.empty(); line = love.ReadLine(kLoveTimeoutMs)) {
        char scene[32], mode[32];
        Cost cost;
        if (std::sscanf(line.c_str(), "%31s %31s %lf %lf", scene, mode, &cost.wall, &cost.cpu) != 4) continue;
        costs[std::string(scene) + " " + mode].push_back(cost);
        ++got;
    }
    love.Stop(kLoveTimeoutMs);
    return got == 8;
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kestrel_sprites_bench_" + std::to_string(SDL_GetTicks()) + "_" +
                                                std::to_string(std::rand()));
    fs::create_directories(dir);
    auto file = [&](const char* name) { return (dir / name).string(); };

    Renderer = new OpenGLDurudozi();
    if (!Renderer->CreateGLWindow(kWidth, kHeight, 0, 0, 0)) {
        std::fprintf(stderr, "no window for the runtime (run under xvfb-run -a)\n");
        return 1;
    }
    Sides sides;
    sides.ourWindow = SDL_GL_GetCurrentWindow();
    sides.ourContext = SDL_GL_GetCurrentContext();

    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");  // linear, as the runtime smooths sprites
    SDL_Window* window = SDL_CreateWindow("SDL_Renderer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kWidth, kHeight, SDL_WINDOW_OPENGL);
    sides.sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info{};
    if (!sides.sdl || SDL_GetRendererInfo(sides.sdl, &info) != 0 || std::string(info.name) != "opengl") {
        std::fprintf(stderr, "no SDL_Renderer with the opengl driver: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(sides.sdl, 0, 0, 0, 255);

    const uint32_t colours[4] = {0x2040A0, 0xA04020, 0x20A040, 0x808020};
    SaveBmp(Ball(32, colours[0]), file("big.bmp"));
    for (int i = 0; i < 4; ++i) SaveBmp(Ball(8, colours[i]), file(("small" + std::to_string(i) + ".bmp").c_str()));
    SaveBmp(FontSheet(), file("font.bmp"));
    auto tileFile = [&](int i) { return file(("tile" + std::to_string(i) + ".bmp").c_str()); };
    for (int i = 0; i < kTileSlots; ++i) SaveBmp(Tile(0x102030u * uint32_t(i + 1) & 0xBFBFBF), tileFile(i));

    SDL_GL_MakeCurrent(sides.ourWindow, sides.ourContext);
    bool loaded = LoadSprite(file("big.bmp").c_str(), 1) == 1;
    for (int i = 0; i < 4; ++i) loaded &= LoadSprite(file(("small" + std::to_string(i) + ".bmp").c_str()).c_str(), 10 + i) == 1;
    for (int i = 0; i < kTileSlots; ++i) loaded &= LoadSprite(tileFile(i).c_str(), kFirstTileSlot + i) == 1;
    LoadFont(file("font.bmp").c_str(), 1);
    double glyphWidth = 0, glyphHeight = 0;
    GetFontSize(glyphWidth, glyphHeight);
    if (!loaded || glyphWidth != 8 || glyphHeight != 16) {
        std::fprintf(stderr, "runtime could not load the bench pictures\n");
        return 1;
    }
    OurFrameState();

    SDL_Texture* big = SdlTexture(sides.sdl, file("big.bmp"), kKeyRgb);
    SDL_Texture* small[4];
    for (int i = 0; i < 4; ++i) small[i] = SdlTexture(sides.sdl, file(("small" + std::to_string(i) + ".bmp").c_str()), kKeyRgb);
    SDL_Texture* font = SdlTexture(sides.sdl, file("font.bmp"), 0);
    SDL_Texture* tiles[kTileSlots];
    bool haveTiles = true;
    for (int i = 0; i < kTileSlots; ++i) haveTiles &= (tiles[i] = SdlTexture(sides.sdl, tileFile(i), kKeyRgb)) != nullptr;
    if (!big || !small[0] || !small[1] || !small[2] || !small[3] || !font || !haveTiles) {
        std::fprintf(stderr, "SDL could not load the bench pictures: %s\n", SDL_GetError());
        return 1;
    }

    std::vector<Placement> bigAt = Positions(kSprites, 32, 32), smallAt = Positions(kSprites, 8, 8);
    uint32_t smallTextures[4];
    for (int i = 0; i < 4; ++i) smallTextures[i] = Sprites().slots[10 + i].texture;
    const uint32_t oneSmallTexture[4] = {smallTextures[0], smallTextures[0], smallTextures[0], smallTextures[0]};
    const SpriteSlot& smallSlot = Sprites().slots[10];
    float smallS = float(smallSlot.width) / smallSlot.textureWidth, smallT = float(smallSlot.height) / smallSlot.textureHeight;
    // The tile map: row by row over the window, each tile one of the slots.
    std::vector<int> tileMap(kTiles);
    for (int& tile : tileMap) tile = int(Random() % kTileSlots);
    auto tileX = [](int i) { return (i % (kWidth / kTileSide)) * kTileSide; };
    auto tileY = [](int i) { return (i / (kWidth / kTileSide)) * kTileSide; };
    std::vector<TextLine> lines = TextLines(kSprites);
    std::vector<ValueString> lineValues;
    for (const TextLine& line : lines) lineValues.emplace_back(line.text.c_str());

    auto sdlSprites = [&](const std::vector<Placement>& at, int side, int textures, int n) {
        for (int i = 0; i < n; ++i) {
            SDL_Rect dst{int(at[i].x), int(at[i].y), side, side};
            SDL_RenderCopy(sides.sdl, textures == 1 ? (side == 32 ? big : small[0]) : small[i % 4], nullptr, &dst);
        }
    };
    const Scene scenes[] = {
        {"32px",
         [&](int n) { for (int i = 0; i < n; ++i) DrawSprite(1, bigAt[i].x, bigAt[i].y); },
         [&](int n) { sdlSprites(bigAt, 32, 1, n); }},
        {"8px",
         [&](int n) { for (int i = 0; i < n; ++i) DrawSprite(10, smallAt[i].x, smallAt[i].y); },
         [&](int n) { sdlSprites(smallAt, 8, 1, n); },
         [&](int n) { PlainSprites(smallAt, oneSmallTexture, smallS, smallT, 8, n); }},
        {"4 slots",
         [&](int n) { for (int i = 0; i < n; ++i) DrawSprite(10 + i % 4, smallAt[i].x, smallAt[i].y); },
         [&](int n) { sdlSprites(smallAt, 8, 4, n); },
         [&](int n) { PlainSprites(smallAt, smallTextures, smallS, smallT, 8, n); }},
        {"tiles",
         [&](int n) {
             for (int i = 0; i < n; ++i) DrawSprite(kFirstTileSlot + tileMap[i], tileX(i), tileY(i));
         },
         [&](int n) {
             for (int i = 0; i < n; ++i) {
                 SDL_Rect dst{tileX(i), tileY(i), kTileSide, kTileSide};
                 SDL_RenderCopy(sides.sdl, tiles[tileMap[i]], nullptr, &dst);
             }
         },
         nullptr, kTiles},
        {"text",
         [&](int n) {
             for (size_t i = 0; i < lines.size() && n > 0; ++i, n -= kGlyphsPerLine)
                 PrintText(lineValues[i], lines[i].x, lines[i].y);
         },
         [&](int n) {
             for (size_t i = 0; i < lines.size() && n > 0; ++i, n -= kGlyphsPerLine) {
                 int x = int(lines[i].x);
                 for (unsigned char c : lines[i].text) {
                     SDL_Rect src{(c % 16) * 8, (c / 16) * 16, 8, 16}, dst{x, int(lines[i].y), 8, 16};
                     SDL_RenderCopy(sides.sdl, font, &src, &dst);
                     x += 8;
                 }
             }
         }},
    };

    bool haveLove = WriteLoveProgram(dir, bigAt, smallAt, lines);
    std::vector<Cost> ours[kScenes], sdl[kScenes], floors[kScenes];
    std::map<std::string, std::vector<Cost>> love;
    for (int round = 0; round < kRounds; ++round) {
        for (int s = 0; s < kScenes; ++s) {
            Cost o, r, f;
            Measure(sides, scenes[s], o, r, f);
            ours[s].push_back(o);
            sdl[s].push_back(r);
            floors[s].push_back(f);
        }
        if (haveLove) haveLove = RunLove(dir, love);
    }
    auto median = [](const std::vector<Cost>& costs) {
        std::vector<double> wall, cpu;
        for (const Cost& c : costs) wall.push_back(c.wall), cpu.push_back(c.cpu);
        return Cost{bench::Median(wall), bench::Median(cpu)};
    };
    Cost ratios[kScenes], loveRatios[kScenes];
    const char* loveKeys[kScenes] = {"32px", "8px", "4slots", nullptr, "text"};  // LOVE draws no tiles
    for (int s = 0; s < kScenes; ++s) {
        Cost o = median(ours[s]), r = median(sdl[s]);
        ratios[s] = {o.wall / r.wall, o.cpu / r.cpu};
        std::printf("%-8s ours %.3f us (cpu %.3f), SDL_Renderer %.3f us (cpu %.3f)", kSceneNames[s], o.wall, o.cpu,
                    r.wall, r.cpu);
        if (haveLove && loveKeys[s]) {
            Cost drawn = median(love[std::string(loveKeys[s]) + " draw"]);
            Cost batched = median(love[std::string(loveKeys[s]) + " batch"]);
            loveRatios[s] = {o.wall / std::min(drawn.wall, batched.wall), o.cpu / std::min(drawn.cpu, batched.cpu)};
            std::printf(", LOVE draw %.3f us (cpu %.3f), SpriteBatch %.3f us (cpu %.3f)", drawn.wall, drawn.cpu,
                        batched.wall, batched.cpu);
        }
        std::printf(" per extra %s (N = %d)\n", s == kScenes - 1 ? "glyph" : "sprite", scenes[s].count);
        if (scenes[s].floor) {
            Cost f = median(floors[s]);
            std::printf("%-8s plain OpenGL, a bind and a quad per sprite: %.3f us (cpu %.3f); ours/plain = %.2f "
                        "(cpu %.2f), SDL_Renderer/plain = %.2f (cpu %.2f)\n",
                        "", f.wall, f.cpu, o.wall / f.wall, o.cpu / f.cpu, r.wall / f.wall, r.cpu / f.cpu);
        }
    }
    std::printf("cpu time: ours/sdl 32px = %.2f, 8px = %.2f, 4 slots = %.2f, tiles = %.2f, text = %.2f",
                ratios[0].cpu, ratios[1].cpu, ratios[2].cpu, ratios[3].cpu, ratios[4].cpu);
    if (haveLove) std::printf(", ours/love 32px = %.2f, text = %.2f", loveRatios[0].cpu, loveRatios[4].cpu);
    std::printf("\nsprites: ours/sdl 32px = %.2f, 8px = %.2f, 4 slots = %.2f, tiles = %.2f, text = %.2f",
                ratios[0].wall, ratios[1].wall, ratios[2].wall, ratios[3].wall, ratios[4].wall);
    if (haveLove)
        std::printf(", ours/love 32px = %.2f, text = %.2f\n", loveRatios[0].wall, loveRatios[4].wall);
    else
        std::printf(", ours/love 32px = n/a, text = n/a (LOVE did not run: apt-get install love)\n");

    SDL_DestroyRenderer(sides.sdl);
    SDL_DestroyWindow(window);
    SDL_GL_MakeCurrent(sides.ourWindow, sides.ourContext);
    delete Renderer;
    Renderer = nullptr;
    fs::remove_all(dir);
    return 0;
}
