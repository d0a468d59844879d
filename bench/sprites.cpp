// Sprite and text drawing: the same scenes drawn by the runtime and by SDL_Renderer (its
// OpenGL driver, batching on) in one process, each in a 640 x 480 window of its own:
// 32 x 32 sprites from one slot, 8 x 8 sprites from one slot, 8 x 8 sprites alternating
// among four slots, and 8 x 16 text glyphs. A frame is clear, draw N, glFinish; the cost of
// one more sprite is (frame(N) - frame(0)) / N, from the median of interleaved frames.
// Prints both costs per scene and last
// `sprites: ours/sdl 32px = A, 8px = B, 4 slots = C, text = D`.
// Run it under a display (xvfb-run -a).
#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "render/renderer_c.h"
#include "core/runtime_c.h"
#include "gfx2d/drawing.h"
#include "gfx2d/fonts.h"
#include "gfx2d/images.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"

using namespace kestrel;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kSprites = 4000;
constexpr int kGlyphsPerLine = 80;
constexpr int kWarmFrames = 5;
constexpr int kFrames = 25;
constexpr uint32_t kKeyRgb = 0xFF0080;  // the runtime's default sprite key, as 0xRRGGBB

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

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
};

struct Sides {
    SDL_Window* ourWindow = nullptr;
    SDL_GLContext ourContext = nullptr;
    SDL_Renderer* sdl = nullptr;
};

double OurFrame(const Sides& sides, const std::function<void(int)>& draw, int n) {
    SDL_GL_MakeCurrent(sides.ourWindow, sides.ourContext);
    glFinish();
    double start = NowMs();
    glClear(GL_COLOR_BUFFER_BIT);
    draw(n);
    glFinish();
    return NowMs() - start;
}

double SdlFrame(const Sides& sides, const std::function<void(int)>& draw, int n) {
    SDL_RenderFlush(sides.sdl);  // makes its context current
    glFinish();
    double start = NowMs();
    SDL_RenderClear(sides.sdl);
    draw(n);
    SDL_RenderFlush(sides.sdl);
    glFinish();
    return NowMs() - start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per extra sprite for each side; frames of both sides and sizes interleave so
// that load from elsewhere on the machine falls on both alike.
void Measure(const Sides& sides, const Scene& scene, double& ours, double& sdl) {
    std::vector<double> o0, oN, s0, sN;
    for (int i = 0; i < kWarmFrames + kFrames; ++i) {
        double a = OurFrame(sides, scene.ours, 0), b = OurFrame(sides, scene.ours, kSprites);
        double c = SdlFrame(sides, scene.sdl, 0), d = SdlFrame(sides, scene.sdl, kSprites);
        if (i < kWarmFrames) continue;
        o0.push_back(a), oN.push_back(b), s0.push_back(c), sN.push_back(d);
    }
    ours = (Median(oN) - Median(o0)) * 1000 / kSprites;
    sdl = (Median(sN) - Median(s0)) * 1000 / kSprites;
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

    SDL_GL_MakeCurrent(sides.ourWindow, sides.ourContext);
    bool loaded = LoadSprite(file("big.bmp").c_str(), 1) == 1;
    for (int i = 0; i < 4; ++i) loaded &= LoadSprite(file(("small" + std::to_string(i) + ".bmp").c_str()).c_str(), 10 + i) == 1;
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
    if (!big || !small[0] || !small[1] || !small[2] || !small[3] || !font) {
        std::fprintf(stderr, "SDL could not load the bench pictures: %s\n", SDL_GetError());
        return 1;
    }

    std::vector<Placement> bigAt = Positions(kSprites, 32, 32), smallAt = Positions(kSprites, 8, 8);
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
         [&](int n) { sdlSprites(smallAt, 8, 1, n); }},
        {"4 slots",
         [&](int n) { for (int i = 0; i < n; ++i) DrawSprite(10 + i % 4, smallAt[i].x, smallAt[i].y); },
         [&](int n) { sdlSprites(smallAt, 8, 4, n); }},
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

    double ratios[4];
    for (int s = 0; s < 4; ++s) {
        double ours = 0, sdl = 0;
        Measure(sides, scenes[s], ours, sdl);
        ratios[s] = ours / sdl;
        std::printf("%-8s ours %.3f us, SDL_Renderer %.3f us per extra %s (N = %d)\n", scenes[s].name, ours,
                    sdl, s == 3 ? "glyph" : "sprite", kSprites);
    }
    std::printf("sprites: ours/sdl 32px = %.2f, 8px = %.2f, 4 slots = %.2f, text = %.2f\n", ratios[0],
                ratios[1], ratios[2], ratios[3]);

    SDL_DestroyRenderer(sides.sdl);
    SDL_DestroyWindow(window);
    SDL_GL_MakeCurrent(sides.ourWindow, sides.ourContext);
    delete Renderer;
    Renderer = nullptr;
    fs::remove_all(dir);
    return 0;
}
