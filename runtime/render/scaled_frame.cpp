// Showing the frame enlarged: the fit, the copy of the drawn frame into a texture and its
// enlarged picture over the window, and the pointer mapping.
#include "render/scaled_frame_c.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <string>

#include "platform/system.h"
#include "platform/window.h"
#include "render/gl_functions_c.h"
#include "render/renderer_c.h"

namespace kestrel {

namespace {

constexpr int kMaxScaleSetting = 8;
// FitFrame leaves larger frames unscaled, and ScaledWindowSide keeps scaled sides within it.
constexpr int kMaxWindowSide = 16384;

// One texture, reused while the frame's sides round up to the same powers of two.
struct FrameTexture {
    GLuint name = 0;
    int width = 0, height = 0;   // power-of-two sides
};
FrameTexture frameTexture;

// 320 gives 512, and sides of 0 or less give 1.
int PowerOfTwoAtLeast(int side) {
    int p = 1;
    while (p < side) p *= 2;
    return p;
}

// The fit of the renderer's frame in its window right now.
FrameFit CurrentFit() {
    // The default fit's Moved() is false, so callers then do nothing.
    if (!Renderer || !Renderer->OwnsWindow()) return FrameFit{};
    int windowWidth = 0, windowHeight = 0;
    platform::WindowGetSize(&windowWidth, &windowHeight);
    return FitFrame(Renderer->screenWidth, Renderer->screenHeight, windowWidth, windowHeight);
}

// A texture the frame fits in, bound.
void BindFrameTexture(int frameWidth, int frameHeight) {
    int width = PowerOfTwoAtLeast(frameWidth), height = PowerOfTwoAtLeast(frameHeight);
    if (!frameTexture.name) glGenTextures(1, &frameTexture.name);
    glBindTexture(GL_TEXTURE_2D, frameTexture.name);
    // Storage is reallocated only when the rounded size changes; with null data it stays undefined
    // until the copy fills the frame's part.
    if (frameTexture.width != width || frameTexture.height != height) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        frameTexture.width = width;
        frameTexture.height = height;
    }
    // Whole factors: every frame pixel becomes a square of window pixels, untouched by filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Everything that could alter the texels is turned off, and GL_REPLACE with white is set, so the
// quad shows the frame's colours unchanged.
void PlainTexturingState() {
    for (GLenum cap : {GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                       GL_CULL_FACE, GL_LIGHTING, GL_FOG, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        glDisable(cap);
    if (Gl().glActiveTextureARB) {
        Gl().glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        Gl().glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
}

// The matrices are pushed in the reverse of the order RestoreMatrices pops them; the projection
// runs y downward from the top-left, as FrameFit does.
void LoadPixelProjection(int windowWidth, int windowHeight) {
    for (GLenum matrix : {GL_PROJECTION, GL_MODELVIEW, GL_TEXTURE}) {
        glMatrixMode(matrix);
        glPushMatrix();
        glLoadIdentity();
    }
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, windowWidth, windowHeight, 0, -1, 1);
    glViewport(0, 0, windowWidth, windowHeight);
}

void RestoreMatrices() {
    for (GLenum matrix : {GL_TEXTURE, GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(matrix);
        glPopMatrix();
    }
}

// The frame's texture as a quad; texture row 0 holds the frame's bottom row.
void DrawFitted(const FrameFit& fit, int frameWidth, int frameHeight) {
    // A 640 by 480 frame in a 1024 by 512 texture gives s 0.625 and t 0.9375.
    const float s = float(frameWidth) / float(frameTexture.width);
    const float t = float(frameHeight) / float(frameTexture.height);
    const float left = float(fit.x), top = float(fit.y);
    const float right = float(fit.x + fit.width), bottom = float(fit.y + fit.height);
    glBegin(GL_QUADS);
    // The copied rows run bottom-up, so the top edge takes t, which turns the picture upright.
    glTexCoord2f(0, t);
    glVertex2f(left, top);
    glTexCoord2f(0, 0);
    glVertex2f(left, bottom);
    glTexCoord2f(s, 0);
    glVertex2f(right, bottom);
    glTexCoord2f(s, t);
    glVertex2f(right, top);
    glEnd();
}

}  // namespace

// For a 640 by 480 frame in a 1920 by 1080 window the factors are 3 and 2, so 2, giving 1280 by
// 960 at x 320, y 60.
FrameFit FitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
    FrameFit fit;
    fit.width = frameWidth;
    fit.height = frameHeight;
    if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > kMaxWindowSide || frameHeight > kMaxWindowSide ||
        windowWidth < frameWidth || windowHeight < frameHeight)
        return fit;
    // The window is at least the frame's size here, so the factor is at least 1.
    fit.factor = std::min(windowWidth / frameWidth, windowHeight / frameHeight);
    fit.width = frameWidth * fit.factor;
    fit.height = frameHeight * fit.factor;
    fit.x = (windowWidth - fit.width) / 2;
    fit.y = (windowHeight - fit.height) / 2;
    return fit;
}

// An empty value, "10" or "2x" gives 1.
int WindowScaleSetting() {
    const std::string text = platform::EnvironmentValue("KESTREL_SCALE");
    if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxScaleSetting) return 1;
    return text[0] - '0';
}

// Dividing the maximum avoids overflowing the product: side 3000 at factor 8 steps down to 5,
// giving 15000.
int ScaledWindowSide(int frameSide, int factor) {
    while (factor > 1 && frameSide > kMaxWindowSide / factor) --factor;
    return frameSide * factor;
}

// Without a usable context the name is only forgotten, and the next bind makes a new texture.
void ReleaseScaledFrame(bool glUsable) {
    if (glUsable && frameTexture.name) glDeleteTextures(1, &frameTexture.name);
    frameTexture = FrameTexture{};
}

void ShowFrameScaled() {
    const FrameFit fit = CurrentFit();
    // Unmoved means factor 1 at the top-left corner, where the back buffer already shows the frame
    // as drawn.
    if (!fit.Moved()) return;
    int windowWidth = 0, windowHeight = 0;
    platform::WindowGetSize(&windowWidth, &windowHeight);
    const int frameWidth = Renderer->screenWidth, frameHeight = Renderer->screenHeight;
    // glPopAttrib restores the enables, binding, read buffer, clear colour and viewport set below.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    BindFrameTexture(frameWidth, frameHeight);
    glReadBuffer(GL_BACK);
    // This must come before the clear, which would erase the drawn frame.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, frameWidth, frameHeight);
    PlainTexturingState();
    LoadPixelProjection(windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawFitted(fit, frameWidth, frameHeight);
    RestoreMatrices();
    glPopAttrib();
}

// With fit x 320 and factor 2, window x 321 gives 0 and 319 gives -1, where truncation would give
// 0.
void WindowToFrame(int& x, int& y) {
    const FrameFit fit = CurrentFit();
    if (!fit.Moved()) return;
    // Floor division, so that a point left of or above the frame stays outside it.
    auto toFrame = [&](int v, int offset) {
        int d = v - offset;
        return d >= 0 ? d / fit.factor : -((-d + fit.factor - 1) / fit.factor);
    };
    x = toFrame(x, fit.x);
    y = toFrame(y, fit.y);
}

void FrameToWindow(int& x, int& y) {
    const FrameFit fit = CurrentFit();
    if (!fit.Moved()) return;
    // x 700 on a 640-wide frame at fit x 320, factor 2, clamps to 639, giving 1598.
    x = fit.x + std::clamp(x, 0, Renderer->screenWidth - 1) * fit.factor;
    y = fit.y + std::clamp(y, 0, Renderer->screenHeight - 1) * fit.factor;
}

}  // namespace kestrel
