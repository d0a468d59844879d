// Off-screen surfaces: drawing sent into a sprite's texture through a framebuffer object, or,
// without one, drawn in the top-left corner of the back buffer and copied into the sprite
// when the surface is left (the screen part underneath is saved and put back).
#include <GL/gl.h>
#include <GL/glext.h>

#include <new>
#include <string_view>
#include <vector>

#include "base/numbers_c.h"
#include "gfx2d/atlas_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/framebuffers_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"
#include "render/gl_functions_c.h"

namespace kestrel {
namespace {

constexpr std::string_view kFramebufferObject = "GL_EXT_framebuffer_object";

bool framebuffersDisabled = false;

// The context names the extension and every one of its entry points was found.
bool FramebuffersUsable() {
    return !framebuffersDisabled && HaveGlContext() && Gl().Complete(kFramebufferObject);
}

bool HasFramebufferObject(const RenderTarget& t) { return t.width != 0 || t.height != 0; }

// Attaches the sprite's texture and the depth buffer to the bound framebuffer.
void AttachBuffers(const GlFunctions& fb, const RenderTarget& t) {
    fb.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 Sprites().slots[t.sprite].texture, 0);
    fb.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                    GL_RENDERBUFFER_EXT, t.depthBuffer);
}

// A framebuffer with a depth buffer of the texture's size; kept only when it is complete.
void MakeFramebuffer(RenderTarget& t, int textureWidth, int textureHeight) {
    if (!FramebuffersUsable()) return;
    const GlFunctions& fb = Gl();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    fb.glGenFramebuffersEXT(1, &t.framebuffer);
    fb.glGenRenderbuffersEXT(1, &t.depthBuffer);
    fb.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, t.depthBuffer);
    fb.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, textureWidth, textureHeight);
    fb.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    fb.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.framebuffer);
    AttachBuffers(fb, t);
    bool complete = fb.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    fb.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, GLuint(previous));
    if (complete) {
        t.width = textureWidth;
        t.height = textureHeight;
    } else {
        DeleteTargetBuffers(t);
    }
}

// A zero-filled texture of the surface's size in the sprite slot.
bool MakeSurfaceTexture(int slot, int width, int height, int textureWidth, int textureHeight) {
    ClearSlot(slot);
    std::vector<uint8_t> zeros;
    try {
        zeros.assign(size_t(textureWidth) * size_t(textureHeight) * 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    KeepCurrentSlot keep;
    SpriteSlot& s = Sprites().slots[slot];
    GLuint created = 0;
    glGenTextures(1, &created);
    s.texture = created;
    glBindTexture(GL_TEXTURE_2D, created);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, zeros.data());
    s.textureWidth = int16_t(textureWidth);
    s.textureHeight = int16_t(textureHeight);
    s.width = int16_t(width);
    s.height = int16_t(height);
    return true;
}

// Ends drawing into the active surface; the copy fallback keeps what was drawn and puts the
// saved screen part back.
void LeaveTarget() {
    RenderState& state = Render2D();
    if (state.currentTarget < 0) return;
    const RenderTarget& t = state.renderTargets[state.currentTarget];
    if (HasFramebufferObject(t)) {
        if (!FramebuffersUsable()) return;
        const GlFunctions& fb = Gl();
        fb.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        fb.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        return;
    }
    // Only the surface's own rectangle is blanked: the screen beyond it was never saved.
    const SpriteSlot& s = Sprites().slots[t.sprite];
    GrabSpriteRect(t.sprite, 0, 0, s.width, s.height);
    DrawRectAt(0, 0, s.width, s.height, 0);
    DrawSpriteAt(kScratchSlot, 0, 0);
}

}  // namespace

void SetFramebuffersDisabled(bool disabled) { framebuffersDisabled = disabled; }

void DeleteTargetBuffers(RenderTarget& t) {
    if (FramebuffersUsable()) {
        const GlFunctions& fb = Gl();
        if (t.framebuffer) fb.glDeleteFramebuffersEXT(1, &t.framebuffer);
        if (t.depthBuffer) fb.glDeleteRenderbuffersEXT(1, &t.depthBuffer);
    }
    t.framebuffer = t.depthBuffer = 0;
    t.width = t.height = 0;
}

void ReturnDrawingToScreen() {
    RenderState& state = Render2D();
    if (state.currentTarget < 0) return;
    DrawingImmediately();
    LeaveTarget();
    ResetRenderState(0, 0, 0, 0);
    state.currentTarget = -1;
}

// Off-screen surface `target` (0 .. 31) drawing into the sprite, which gets an empty picture
// of the given size.
void CreateScreen(double target, double sprite, double width, double height) {
    int n = TruncateClampedToInt(target), slot = 0;
    int w = TruncateClampedToInt(width), h = TruncateClampedToInt(height);
    if (n < 0 || n >= kRenderTargets || !SlotFromNumber(sprite, slot) || !HaveGlContext()) return;
    int maxSize = MaxSlotTextureSide();
    if (w < 1 || h < 1 || w > maxSize || h > maxSize) return;
    TexturesChanging();
    RenderState& state = Render2D();
    if (state.currentTarget == n) ReturnDrawingToScreen();
    int textureWidth = TextureSide(w), textureHeight = TextureSide(h);
    RenderTarget& t = state.renderTargets[n];
    DeleteTargetBuffers(t);
    t.sprite = -1;
    if (!MakeSurfaceTexture(slot, w, h, textureWidth, textureHeight)) return;
    t.sprite = slot;
    MakeFramebuffer(t, textureWidth, textureHeight);
}

// Sends drawing to surface n; a negative n returns to the screen.
void UseScreen(double target) {
    int n = TruncateClampedToInt(target);
    RenderState& state = Render2D();
    if (n < 0) {
        ReturnDrawingToScreen();
        return;
    }
    if (n >= kRenderTargets || !HaveGlContext() || state.renderTargets[n].sprite < 0) return;
    DrawingImmediately();
    ReturnDrawingToScreen();
    state.currentTarget = n;
    const RenderTarget& t = state.renderTargets[n];
    const SpriteSlot& s = Sprites().slots[t.sprite];
    if (HasFramebufferObject(t) && FramebuffersUsable()) {
        AtlasKeepOut(t.sprite);
        const GlFunctions& fb = Gl();
        fb.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.framebuffer);
        AttachBuffers(fb, t);
        ResetRenderState(0, 0, s.width, s.height);
        glViewport(0, 0, s.width, s.height);
        return;
    }
    ResetRenderState(0, 0, s.width, s.height);
    GrabSpriteRect(kScratchSlot, 0, 0, s.width, s.height);
    DrawRectAt(0, 0, s.width, s.height, Sprites().spriteColourKey);
    DrawSpriteAt(t.sprite, 0, 0);
}

}  // namespace kestrel
