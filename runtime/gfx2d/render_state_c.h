// The 2D drawing state beside the renderer: viewport, global alpha, smoothing, the bound
// slot, the background surfaces and the off-screen surfaces, and the operations the frame
// presentation, start-up and the other drawing families use.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrel {

constexpr int kBackgroundSurfaces = 8;
constexpr int kBackgroundTiles = 8;     // tiles per side of a background surface
constexpr int kRenderTargets = 32;
constexpr float kAlphaTestReference = 0.05f;  // the alpha test drops fragments of this alpha or less

// A tiled picture; tiles are indexed [column][row].
struct BackgroundSurface {
    uint32_t tileTexture[kBackgroundTiles][kBackgroundTiles] = {};
    int tileTextureWidth[kBackgroundTiles][kBackgroundTiles] = {};
    int tileTextureHeight[kBackgroundTiles][kBackgroundTiles] = {};
    int tileUsedWidth[kBackgroundTiles][kBackgroundTiles] = {};
    int tileUsedHeight[kBackgroundTiles][kBackgroundTiles] = {};
    int columns = 0;   // 0 = empty surface
    int rows = 0;
};

// An off-screen surface drawing into a sprite's texture.
struct RenderTarget {
    uint32_t framebuffer = 0;
    uint32_t depthBuffer = 0;
    int width = 0;     // both 0: no framebuffer object, the copy fallback is used
    int height = 0;
    int sprite = -1;   // -1 = never created
};

struct RenderState {
    int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float globalAlpha = 0;
    bool smoothing = true;
    int currentSlot = -1;      // slot bound by the last drawing command; -1 = texturing off
    bool secondUnitOff = false;  // texture unit 1 is known to be off (unknown after a reset)
    BackgroundSurface backgroundSurfaces[kBackgroundSurfaces];
    RenderTarget renderTargets[kRenderTargets];
    int currentTarget = -1;    // -1 = the screen
    std::vector<uint8_t> grabBuffer;  // read-back block of GrabSprite
};

RenderState& Render2D();

// Size of the drawing surface: the renderer's, or the window's when there is no renderer.
void ScreenSize(int& width, int& height);
// True while a window with a GL context exists.
bool HaveGlContext();

// Viewport (w or h of 0 or less: the whole screen), projection and the 2D GL state.
void ResetRenderState(int x, int y, int width, int height);
// Draws a background surface over the viewport, from its top-left corner.
void DrawBackground(int surface);
// Deletes a surface's tile textures and empties it.
void ClearBackground(int surface);
// Loads a picture file (path used as given) into a surface in tiles; false leaves it empty.
bool LoadBackgroundImage(int surface, const char* path);
// Copies the whole screen into a surface.
void GrabScreenToBackground(int surface);
// Copies a screen rectangle (top-left based window pixels) into a sprite slot.
void GrabSpriteRect(int slot, int x, int y, int width, int height);
// How the sprite colour key looks once drawn; false when no key is set.
bool ProbeKeyColour(uint8_t& red, uint8_t& green, uint8_t& blue);
// Clears the colour buffer of the current drawing target, when there is a context.
void ClearColourBuffer();
// Ends the active off-screen surface (if any) and returns drawing to the screen.
void ReturnDrawingToScreen();
// With the window: the background surfaces and render targets let go (their GL objects deleted
// while `glUsable`).
void ReleaseRenderStateWithWindow(bool glUsable);
// Once the window is made or resized: the 2D state set up again for it.
void ResetRenderStateForWindow();

}  // namespace kestrel
