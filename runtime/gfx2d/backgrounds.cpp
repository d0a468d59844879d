// Background surfaces: tiled pictures loaded from files or copied from the screen. Surface 0
// is drawn at the start of every frame under everything the game draws.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>

#include "base/log.h"
#include "gfx2d/draw_ops_c.h"
#include "render/gl_functions_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/image_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "data/data_files_c.h"
#include "gfx2d/sprite_table_c.h"
#include "render/frame_steps_c.h"
#include "render/renderer_c.h"

namespace kestrel {
namespace {

// Loaded pictures use square tiles of 512, or the GL maximum when it is smaller.
constexpr int kMaxLoadTile = 512;
// Grab tiles start at 128 and double until they cover the screen.
constexpr int kFirstGrabTile = 128;

BackgroundSurface* Surface(int surface) {
    if (surface < 0 || surface >= kBackgroundSurfaces) return nullptr;
    return &Render2D().backgroundSurfaces[surface];
}

// The surface when it has a picture and there is a context to draw it with, else null.
const BackgroundSurface* DrawableSurface(int surface) {
    const BackgroundSurface* b = Surface(surface);
    // A surface with zero columns has no picture.
    return b && b->columns != 0 && HaveGlContext() ? b : nullptr;
}

int MaxTextureSize() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// A texture of side x side with no picture yet, reused when it already has that size.
void PrepareGrabTile(BackgroundSurface& b, int c, int r, int side) {
    // This is a reference into the surface, so a new texture name is stored there directly.
    uint32_t& name = b.tileTexture[c][r];
    // A tile of the same side is reused and its old texels are overwritten by the copy.
    if (name && b.tileTextureWidth[c][r] == side && b.tileTextureHeight[c][r] == side) {
        glBindTexture(GL_TEXTURE_2D, name);
        return;
    }
    if (name) glDeleteTextures(1, &name);
    GLuint created = 0;
    glGenTextures(1, &created);
    name = created;
    glBindTexture(GL_TEXTURE_2D, created);
    // Storage is allocated without data; glCopyTexSubImage2D fills it afterwards.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

void DrawTile(const BackgroundSurface& b, int c, int r) {
    float tw = float(b.tileTextureWidth[c][r]), th = float(b.tileTextureHeight[c][r]);
    // A tile with no texture size is skipped.
    if (tw <= 0 || th <= 0) return;
    float usedW = float(b.tileUsedWidth[c][r]), usedH = float(b.tileUsedHeight[c][r]);
    float x0 = c * tw, y0 = r * th, x1 = x0 + usedW, y1 = y0 + usedH;
    // Only the used part is drawn. On an 800-pixel-wide screen with 1024 tiles, S = 800 / 1024 =
    // 0.78125.
    float S = usedW / tw, T = usedH / th;
    glBindTexture(GL_TEXTURE_2D, b.tileTexture[c][r]);
    // T runs from 0 at y1 to usedH / th at y0, so texture row 0 lands on the tile's y1 edge.
    DrawQuad({{x0, y1, 0, 0}, {x1, y1, S, 0}, {x1, y0, S, T}, {x0, y0, 0, T}});
}

}  // namespace

void ClearColourBuffer() {
    if (!HaveGlContext()) return;
    DrawingImmediately();
    glClear(GL_COLOR_BUFFER_BIT);
}

void ClearBackground(int surface) {
    BackgroundSurface* b = Surface(surface);
    if (!b) return;
    // TexturesChanging is called only when the surface had tiles.
    if (b->columns > 0) TexturesChanging();
    if (HaveGlContext())
        for (auto& column : b->tileTexture)
            for (uint32_t& name : column)
                if (name) glDeleteTextures(1, &name);
    *b = BackgroundSurface{};
}

// Pictures wider or taller than eight tiles keep their top-left eight by eight tiles.
bool LoadBackgroundImage(int surface, const char* path) {
    BackgroundSurface* b = Surface(surface);
    if (!b || !HaveGlContext()) return false;
    ImageBuffer image;
    if (!path || !ReadImageFile(path, kNoColourKey, image) || image.width == 0 || image.height == 0)
        return false;
    TexturesChanging();
    // When GL reports a maximum of 256, the picture is cut into 256-pixel tiles.
    int side = std::min(MaxTextureSize(), kMaxLoadTile);
    // The old tiles are cleared only after the new picture was read, so a file that cannot be read
    // keeps the old picture.
    ClearBackground(surface);
    if (side < 2) return false;
    int rows = 0, columns = 0;
    // A 1300 x 600 picture with 512 tiles gives columns at 0, 512 and 1024 and rows at 0 and 512,
    // so a 3 x 2 grid.
    for (int top = 0, r = 0; top < image.height && r < kBackgroundTiles; top += side, ++r) {
        int c = 0;
        for (int left = 0; left < image.width && c < kBackgroundTiles; left += side, ++c) {
            if (!UploadImage(image, left, top, side, side, &b->tileTexture[c][r], nullptr, false,
                             false)) {
                // One failed tile clears the whole surface, so no partial picture stays.
                ClearBackground(surface);
                return false;
            }
            b->tileTextureWidth[c][r] = b->tileTextureHeight[c][r] = side;
            // Edge tiles are marked fully used, so each one is drawn at the full tile side.
            b->tileUsedWidth[c][r] = b->tileUsedHeight[c][r] = side;
        }
        columns = std::max(columns, c);
        rows = r + 1;
    }
    b->columns = columns;
    b->rows = rows;
    return true;
}

// An empty surface records nothing.
void DrawBackground(int surface) {
    // Only the surface number is recorded. The surface is looked up again when the operation runs.
    if (DrawableSurface(surface)) SubmitDrawOp({DrawOpKind::Background, {double(surface)}});
}

void ExecuteBackground(const DrawOp& op) {
    // The surface may have been cleared between recording and running, so it is checked again.
    const BackgroundSurface* b = DrawableSurface(int(op.numbers[0]));
    if (!b) return;
    // Alpha testing is off while the background draws and is turned back on afterwards.
    glDisable(GL_ALPHA_TEST);
    // When multitexturing is available, unit 1 is disabled so that only the tile texture is
    // sampled.
    if (Gl().glActiveTextureARB) {
        Gl().glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        Gl().glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glEnable(GL_TEXTURE_2D);
    Render2D().currentSlot = 0;
    for (int c = 0; c < b->columns; ++c)
        for (int r = 0; r < b->rows; ++r) DrawTile(*b, c, r);
    glEnable(GL_ALPHA_TEST);
    BindSlot(-1);
}

void GrabScreenToBackground(int surface) {
    BackgroundSurface* b = Surface(surface);
    if (!b || !HaveGlContext()) return;
    TexturesChanging();
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    int maxSize = MaxTextureSize();
    int side = kFirstGrabTile;
    while (side < std::max(screenWidth, screenHeight) && side < maxSize) side *= 2;
    int rows = 0, columns = 0;
    for (int top = 0, r = 0; top < screenHeight && r < kBackgroundTiles; top += side, ++r) {
        int c = 0;
        for (int left = 0; left < screenWidth && c < kBackgroundTiles; left += side, ++c) {
            int w = std::min(side, screenWidth - left), h = std::min(side, screenHeight - top);
            PrepareGrabTile(*b, c, r, side);
            // GL counts window rows from the bottom. For 800 x 600 with 1024 tiles, the copy
            // starts at row 0 with h = 600.
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, left, screenHeight - top - h, w, h);
            b->tileTextureWidth[c][r] = b->tileTextureHeight[c][r] = side;
            b->tileUsedWidth[c][r] = w;
            b->tileUsedHeight[c][r] = h;
        }
        columns = std::max(columns, c);
        rows = r + 1;
    }
    b->columns = columns;
    b->rows = rows;
    BindSlot(-1);
}

// Loads the background picture and draws it at once; a missing or unreadable picture leaves
// no background and a cleared screen.
double LoadBackground(const ValueString& path) {
    AppendErrorLogLine("Loadbmp");
    AppendErrorLogLine("Shoeboxing");
    std::string resolved;
    // When the file is not found, surface 0 and the screen are cleared and 0 is returned.
    if (!ResolveDataFile(ImageShoebox, path.CStr(), resolved)) {
        AppendErrorLogLine("failed");
        ClearBackground(0);
        ClearColourBuffer();
        return 0;
    }
    AppendErrorLogLine("OK?");
    if (LoadBackgroundImage(0, resolved.c_str())) {
        DrawBackground(0);
        return 1;
    }
    ClearBackground(0);
    ClearColourBuffer();
    return 0;
}

// The whole screen becomes the background.
void GrabBackground() { GrabScreenToBackground(0); }

namespace {
constexpr double kFadeMs = 1500;
}  // namespace

// Cross-fades from the current screen to the new background over 1.5 seconds, a presented
// frame at a time.
double LoadBackgroundFaded(const ValueString& path) {
    std::string resolved;
    // Without a context or the file, nothing changes and 0 is returned.
    if (!HaveGlContext() || !ResolveDataFile(ImageShoebox, path.CStr(), resolved)) return 0;
    // Surface 2 holds the current screen and surface 1 the new picture. Surface 0 is cleared so it
    // does not draw under the fade.
    GrabScreenToBackground(2);
    // When this load fails, surface 1 is empty and DrawBackground(1) records nothing.
    LoadBackgroundImage(1, resolved.c_str());
    ClearBackground(0);
    ClearColourBuffer();
    double start = RuntimeClockMs();
    // t is the fraction of the 1.5 seconds still left. At 750 ms it is 0.5, giving equal weight to
    // both pictures. The loop ends when t leaves 0..1.
    for (double t = 0.9; t > 0 && t < 1; t = (start + kFadeMs - RuntimeClockMs()) / kFadeMs) {
        SetAlphaMode(t);
        DrawBackground(2);
        SetAlphaMode(1 - t);
        DrawBackground(1);
        PresentFrameStep();
    }
    // The fade surfaces are freed and the picture is loaded again, this time onto surface 0.
    ClearBackground(1);
    ClearBackground(2);
    bool loaded = LoadBackgroundImage(0, resolved.c_str());
    SetAlphaMode(0);
    DrawBackground(0);
    PresentFrameStep();
    return loaded ? 1 : 0;
}

}  // namespace kestrel
