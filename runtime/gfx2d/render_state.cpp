// Render state: the 2D viewport and projection, clearing, the alpha mode, the screen size
// and reading a pixel back. The state lives beside the renderer and is released with its
// window.
#include "gfx2d/render_state.h"

#include <GL/gl.h>

#include <cmath>

#include "base/numbers_c.h"
#include "gfx2d/draw_ops_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/framebuffers_c.h"
#include "gfx2d/render_state_c.h"
#include "platform/window.h"
#include "render/lent_gl_state_c.h"
#include "render/renderer_c.h"

namespace kestrel {

// When glUsable is false the GL objects are not deleted, only the records are reset. Current
// target and slot go to -1 so nothing refers to a surface or slot that has just been emptied.
void ReleaseRenderStateWithWindow(bool glUsable) {
    RenderState& state = Render2D();
    bool deleteGl = glUsable;
    for (int n = 0; n < kBackgroundSurfaces; ++n) {
        if (deleteGl) ClearBackground(n);
        state.backgroundSurfaces[n] = BackgroundSurface{};
    }
    for (RenderTarget& target : state.renderTargets) {
        if (deleteGl) DeleteTargetBuffers(target);
        target = RenderTarget{};
    }
    state.currentTarget = -1;
    state.currentSlot = -1;
}

// Drawing is made immediate and the shown frame invalidated before the state is reset with a zero
// size, which means the full screen.
void ResetRenderStateForWindow() {
    DrawingImmediately();
    InvalidateShownFrame();
    ResetRenderState(0, 0, 0, 0);
}

RenderState& Render2D() {
    // Made on the first call and never destroyed by static teardown, so late calls during shutdown
    // still find the state.
    static RenderState* state = new RenderState();
    return *state;
}

// The renderer's size takes precedence over the window's. With neither of them, both sizes stay 0.
void ScreenSize(int& width, int& height) {
    width = height = 0;
    if (Renderer) {
        width = Renderer->screenWidth;
        height = Renderer->screenHeight;
    } else if (platform::WindowIsOpen()) {
        platform::WindowGetSize(&width, &height);
    }
}

bool HaveGlContext() { return platform::WindowIsOpen(); }

// A zero or negative width or height selects the whole screen. Every call rebuilds the projection
// and the fixed state, and sets smoothing back on.
void ResetRenderState(int x, int y, int width, int height) {
    if (!HaveGlContext()) return;
    ReclaimGlState();
    RenderState& state = Render2D();
    state.secondUnitOff = false;
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    if (width <= 0 || height <= 0) {
        width = screenWidth;
        height = screenHeight;
    }
    state.viewportX = x;
    state.viewportY = y;
    state.viewportWidth = width;
    state.viewportHeight = height;
    // GL counts viewport rows from the bottom. For example, on a 600-high screen, y 10 with height
    // 100 gives GL y 600 - 100 - 10 = 490.
    glViewport(x, screenHeight - height - y, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top 0 and bottom height make y grow downward, matching the top-left coordinates used
    // everywhere.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glEnable(GL_ALPHA_TEST);
    // Fragments with alpha at or below the reference are dropped, including key pixels drawn with
    // alpha 0.
    glAlphaFunc(GL_GREATER, kAlphaTestReference);
    for (GLenum cap : {GL_DEPTH_TEST, GL_FOG, GL_LINE_SMOOTH, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH,
                       GL_STENCIL_TEST, GL_POLYGON_OFFSET_POINT, GL_AUTO_NORMAL, GL_NORMALIZE,
                       GL_LIGHTING, GL_COLOR_MATERIAL, GL_DITHER})
        glDisable(cap);
    glShadeModel(GL_FLAT);
    glColor4f(1, 1, 1, 1);
    glClearColor(0, 0, 0, 1);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
    state.smoothing = true;
    BindSlot(-1);
}

// Empties background 0 and clears the colour buffer of the current drawing target.
void ClearScreen() {
    if (!HaveGlContext()) return;
    // The background is emptied at once, while the colour clear waits in the draw-op queue.
    ClearBackground(0);
    SubmitDrawOp({DrawOpKind::Clear});
}

void ExecuteClear(const DrawOp&) {
    if (HaveGlContext()) glClear(GL_COLOR_BUFFER_BIT);
}

// Blend function and global alpha; NaN counts as 0.
void SetAlphaMode(double mode) {
    if (HaveGlContext()) SubmitDrawOp({DrawOpKind::AlphaMode, {mode}});
}

void ExecuteAlphaMode(const DrawOp& op) {
    if (!HaveGlContext()) return;
    double mode = op.numbers[0];
    // The check mode == mode is false only for NaN, which is treated as 0.
    float m = mode == mode ? float(mode) : 0.0f;
    if (m == 0) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // A positive mode blends additively and a negative one blends normally. For example, -0.5
        // gives normal blending at alpha 0.5, and 3 gives additive blending at alpha 1.
        glBlendFunc(GL_SRC_ALPHA, m > 0 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    RenderState& state = Render2D();
    state.globalAlpha = m == 0 ? 1.0f : std::fmin(std::fabs(m), 1.0f);
    glColor4f(1, 1, 1, state.globalAlpha);
}

// A viewport in top-left based window pixels.
void SetViewport(double x, double y, double width, double height) {
    SubmitDrawOp({DrawOpKind::Viewport, {x, y, width, height}});
}

void ExecuteViewport(const DrawOp& op) {
    double x = op.numbers[0], y = op.numbers[1], width = op.numbers[2], height = op.numbers[3];
    // The values are truncated and clamped. A zero-sized viewport falls back to the full screen in
    // ResetRenderState.
    ResetRenderState(TruncateClampedToInt(x), TruncateClampedToInt(y), TruncateClampedToInt(width), TruncateClampedToInt(height));
}

// The size of the drawing surface.
void GetScreenSize(double& width, double& height) {
    int w = 0, h = 0;
    ScreenSize(w, h);
    width = w;
    height = h;
}

// One pixel of the back buffer; (0, 0) is the top-left corner. Outside the window: 0.
double GetPixel(double x, double y) {
    if (!HaveGlContext()) return 0;
    int screenWidth = 0, screenHeight = 0;
    ScreenSize(screenWidth, screenHeight);
    int px = TruncateClampedToInt(x), py = TruncateClampedToInt(y);
    if (px < 0 || py < 0 || px >= screenWidth || py >= screenHeight) return 0;
    // The pending frame is replayed before the read, as SaveScreen also does.
    ReplayPendingFrame();
    uint8_t rgb[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Rows are flipped: py 0 on a 600-high screen reads GL row 599.
    glReadPixels(px, screenHeight - 1 - py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    // Red is the low byte, so pure blue returns 16711680.
    return rgb[0] + rgb[1] * 256.0 + rgb[2] * 65536.0;
}

}  // namespace kestrel
