// Sprite drawing: texture selection for all drawing, sprites at their own size, stretched,
// zoomed, rotated, and frames of animation sheets. Quads are emitted counter-clockwise as
// seen on the screen, since back faces are culled.
#include "base/numbers_c.h"
#include "gfx2d/drawing.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

#include "gfx2d/atlas_c.h"
#include "gfx2d/draw_ops_c.h"
#include "render/gl_functions_c.h"
#include "render/lent_gl_state_c.h"
#include "render/renderer_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"

namespace kestrel {
namespace {

// The slot a sprite number names, or null outside the table, without a context, or when the
// slot holds no picture: an empty slot draws nothing, so what lies beneath stays visible.
const SpriteSlot* DrawableSlot(double number, int& slot) {
    if (!HaveGlContext() || !SlotFromNumber(number, slot)) return nullptr;
    const SpriteSlot* s = &Sprites().slots[slot];
    return s->texture != 0 ? s : nullptr;
}

// Texture coordinate of a picture edge: size / texture size; 0 for an empty slot.
float Fraction(float size, int textureSize) { return textureSize > 0 ? size / textureSize : 0.0f; }

// The texture rectangle of one animation frame; false when the slot has no usable frame size.
struct FrameRect {
    int fw, fh;
    float s0, s1, t0, t1;
};
bool FrameRectangle(const SpriteSlot& s, int frame, FrameRect& r) {
    r.fw = s.frameWidth;
    r.fh = s.frameHeight;
    if (r.fw <= 0 || r.fh <= 0 || s.textureWidth <= 0 || s.textureHeight <= 0) return false;
    int perRow = s.width / r.fw;
    if (perRow <= 0) return false;
    int column = frame % perRow, row = frame / perRow;
    r.s0 = float(r.fw) / s.textureWidth * column;
    r.s1 = r.s0 + float(r.fw) / s.textureWidth;
    r.t0 = (float(s.height) - float(r.fh) * (float(row) + 1)) / s.textureHeight;
    r.t1 = r.t0 + float(r.fh) / s.textureHeight;
    return true;
}

// Binds a slot for a sprite draw with its filters from the smoothing flag.
void BindForSprite(int slot) {
    BindSlot(slot);
    ApplySmoothing(slot);
}

constexpr float kPixelTolerance = 1e-4f;

bool NearWhole(float value) { return std::fabs(value - std::round(value)) < kPixelTolerance; }

// Element (row, column) of projection x model-view, both stored column by column.
float Combined(const GLfloat* projection, const GLfloat* modelview, int row, int column) {
    float sum = 0;
    for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * modelview[column * 4 + k];
    return sum;
}

// Whether drawing units land one to one on window pixels, shifted by whole pixels only (a
// mirror allowed), as the runtime's viewport sets it up; a game's own OpenGL calls may have
// changed that.
bool MapsOntoWholePixels() {
    GLfloat projection[16], modelview[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto m = [&](int row, int column) { return Combined(projection, modelview, row, column); };
    bool affine = std::fabs(m(3, 0)) < kPixelTolerance && std::fabs(m(3, 1)) < kPixelTolerance &&
                  std::fabs(m(3, 3) - 1) < kPixelTolerance;
    bool axisAligned = std::fabs(m(0, 1)) < kPixelTolerance && std::fabs(m(1, 0)) < kPixelTolerance;
    if (!affine || !axisAligned) return false;
    float halfWidth = viewport[2] * 0.5f, halfHeight = viewport[3] * 0.5f;
    return std::fabs(std::fabs(m(0, 0) * halfWidth) - 1) < kPixelTolerance &&
           std::fabs(std::fabs(m(1, 1) * halfHeight) - 1) < kPixelTolerance &&
           NearWhole(viewport[0] + (m(0, 3) + 1) * halfWidth) && NearWhole(viewport[1] + (m(1, 3) + 1) * halfHeight);
}

// How a quad's texels land on pixels: one to one when it has its own size and drawing units map
// onto whole pixels.
enum class Mapping { kOneToOne, kScaled };

// A sprite at its own size on whole pixels is sampled at texel centres, where linear filtering
// gives each texel unchanged; nearest filtering gives the same pixels for less work on a
// software rasteriser.
struct Sampling {
    bool linear;
    Mapping mapping;
};
Sampling SamplingAtOwnSize() {
    bool whole = MapsOntoWholePixels();
    return {Render2D().smoothing && !whole, whole ? Mapping::kOneToOne : Mapping::kScaled};
}
Sampling ScaledSampling() { return {Render2D().smoothing, Mapping::kScaled}; }

// Switching texture units makes Mesa flush the vertices so far, so unit 1 is switched off only
// when it is not known to be off already; every pixel stays the same.
void SetSecondUnit(int secondSlot, bool mipmap) {
    RenderState& state = Render2D();
    bool second = secondSlot >= 0 && secondSlot < kSlotCount;
    if (Gl().glActiveTextureARB && (second || !state.secondUnitOff)) {
        Gl().glActiveTextureARB(GL_TEXTURE1_ARB);
        if (second) {
            const SpriteSlot& s2 = Sprites().slots[secondSlot];
            glBindTexture(GL_TEXTURE_2D, mipmap ? s2.mipmapTexture : s2.texture);
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        Gl().glActiveTextureARB(GL_TEXTURE0_ARB);
        state.secondUnitOff = !second;
    }
}

// The page reproduces what the slot's texture gives for coordinates inside that texture; its
// gutters stand for what GL_REPEAT and filtering reach beyond the edges.
bool InsideTexture(const QuadCorner (&corners)[4]) {
    for (const QuadCorner& c : corners)
        if (!(c.s >= 0 && c.s <= 1 && c.t >= 0 && c.t <= 1)) return false;
    return true;
}

void MoveIntoPage(QuadCorner (&corners)[4], const SpriteSlot& s, const AtlasPlace& place) {
    for (QuadCorner& c : corners) {
        c.s = (float(place.x) + c.s * float(s.textureWidth)) / float(kAtlasPageSide);
        c.t = (float(place.y) + c.t * float(s.textureHeight)) / float(kAtlasPageSide);
    }
}

// Binding the page that is bound already and keeping its filters changes no state, so GL keeps
// gathering quads.
bool BindPageOf(int slot, bool linear, AtlasPlace& place) {
    ReclaimGlState();
    if (!AtlasPlaceOf(slot, place)) return false;
    Render2D().currentSlot = slot;
    SetSecondUnit(-1, false);
    glBindTexture(GL_TEXTURE_2D, place.pageTexture);
    glEnable(GL_TEXTURE_2D);
    UseAtlasFilter(place, linear && !IsFontSlot(slot));
    return true;
}

// Draws a quad of the slot's texture coordinates from its page where it has one, else from its
// own texture. Nearest filtering of a scaled quad picks texels where a sample falls on a texel
// edge, and there the page's coordinates round differently from the texture's: such a quad
// keeps to the slot's own texture.
void DrawSlotQuad(int slot, Sampling sampling, QuadCorner (&&corners)[4]) {
    AtlasPlace place;
    bool pageReproduces = sampling.linear || sampling.mapping == Mapping::kOneToOne;
    if (pageReproduces && InsideTexture(corners) && BindPageOf(slot, sampling.linear, place)) {
        MoveIntoPage(corners, Sprites().slots[slot], place);
    } else {
        BindSlot(slot);
        ApplyFilter(slot, sampling.linear);
    }
    DrawQuad(corners);
}

}  // namespace

bool BindSlotPage(int slot, bool linear, AtlasPlace& place) {
    return (linear || MapsOntoWholePixels()) && BindPageOf(slot, linear, place);
}

// The 2D state is put back first (3D drawing may have it lent), or the binding recorded would
// not be the one GL holds.
void BindSlot(int slot, int secondSlot, bool mipmap) {
    ReclaimGlState();
    Render2D().currentSlot = slot;
    SetSecondUnit(secondSlot, mipmap);
    if (slot < 0 || slot >= kSlotCount) {
        glDisable(GL_TEXTURE_2D);
        return;
    }
    const SpriteSlot& s = Sprites().slots[slot];
    glBindTexture(GL_TEXTURE_2D, mipmap ? s.mipmapTexture : s.texture);
    glEnable(GL_TEXTURE_2D);
}

KeepCurrentSlot::KeepCurrentSlot() {
    ReclaimGlState();
    slot = Render2D().currentSlot;
}
KeepCurrentSlot::~KeepCurrentSlot() { BindSlot(slot); }

namespace {

constexpr uint32_t kKnownFilterCount = 64;  // textures whose filter is remembered, by name

struct KnownFilter {
    uint64_t generation = ~uint64_t(0);
    uint32_t texture = 0;
    GLint filter = 0;
};

KnownFilter knownFilters[kKnownFilterCount];

}  // namespace

// Setting a filter makes Mesa flush the vertices so far, which ends a run of sprites from one
// texture, so a filter already in place is not set again; sprites alternating among several
// textures skip the calls too. What was set is forgotten whenever any texture changes, since a
// deleted texture's name can come back for a new one.
void ApplyFilter(int slot, bool linear) {
    if (slot < 0 || IsFontSlot(slot)) return;
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    uint32_t texture = Sprites().slots[slot].texture;
    uint64_t generation = TextureGeneration();
    KnownFilter& known = knownFilters[texture % kKnownFilterCount];
    if (known.generation == generation && known.texture == texture && known.filter == filter) return;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    known = {generation, texture, filter};
}

void ApplySmoothing(int slot) { ApplyFilter(slot, Render2D().smoothing); }

void DrawQuad(const QuadCorner (&corners)[4]) {
    glBegin(GL_QUADS);
    for (const QuadCorner& c : corners) {
        glTexCoord2f(c.s, c.t);
        glVertex2f(c.x, c.y);
    }
    glEnd();
}

void DrawSpriteAt(int slot, float x, float y) {
    const SpriteSlot& s = Sprites().slots[slot];
    Sampling sampling = SamplingAtOwnSize();
    float w = s.width, h = s.height;
    float S = Fraction(w, s.textureWidth), T = Fraction(h, s.textureHeight);
    x = std::ceil(x);
    y = std::ceil(y);
    DrawSlotQuad(slot, sampling, {{x + w, y, S, T}, {x, y, 0, T}, {x, y + h, 0, 0}, {x + w, y + h, S, 0}});
}

// A negative side flips the quad's turning sense, so the front face is turned with it.
void DrawSpriteStretchedAt(int slot, float x, float y, float width, float height) {
    const SpriteSlot& s = Sprites().slots[slot];
    float S = Fraction(s.width, s.textureWidth), T = Fraction(s.height, s.textureHeight);
    x = std::ceil(x);
    y = std::ceil(y);
    float w = std::ceil(width), h = std::ceil(height);
    Sampling sampling = w == float(s.width) && h == float(s.height) ? SamplingAtOwnSize() : ScaledSampling();
    bool mirrored = (w < 0) != (h < 0);
    if (!mirrored) {
        DrawSlotQuad(slot, sampling, {{x, y + h, 0, 0}, {x + w, y + h, S, 0}, {x + w, y, S, T}, {x, y, 0, T}});
        return;
    }
    BindSlot(slot);
    ApplyFilter(slot, sampling.linear);
    glFrontFace(GL_CW);
    DrawQuad({{x, y + h, 0, 0}, {x + w, y + h, S, 0}, {x + w, y, S, T}, {x, y, 0, T}});
    glFrontFace(GL_CCW);
}

// Rotation about the screen's -z axis turns a positive angle counter-clockwise on the screen.
void DrawSpriteRotoZoomedAt(int slot, float x, float y, float angle, float zoom) {
    const SpriteSlot& s = Sprites().slots[slot];
    BindForSprite(slot);
    int W = s.width, H = s.height;
    float hw = zoom * W * 0.5f, hh = zoom * H * 0.5f;
    float tw = s.textureWidth > 0 ? float(s.textureWidth) : 1.0f;
    float th = s.textureHeight > 0 ? float(s.textureHeight) : 1.0f;
    float sLeft = 0.5f / tw, sRight = (W - 0.5f) / tw, tBottom = 0.5f / th, tTop = (H - 0.5f) / th;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(x + float(W >> 1), y + float(H >> 1), 0);
    glRotatef(angle, 0, 0, -1);
    DrawQuad({{-hw, hh, sLeft, tBottom}, {hw, hh, sRight, tBottom}, {hw, -hh, sRight, tTop},
              {-hw, -hh, sLeft, tTop}});
    glPopMatrix();
}

// A sprite at its own size, top-left corner at (x, y) rounded up.
void DrawSprite(double sprite, double x, double y) {
    SubmitDrawOp({DrawOpKind::Sprite, {sprite, x, y}});
}

void ExecuteSprite(const DrawOp& op) {
    double sprite = op.numbers[0], x = op.numbers[1], y = op.numbers[2];
    int slot = 0;
    if (DrawableSlot(sprite, slot)) DrawSpriteAt(slot, float(x), float(y));
}

// A sprite scaled into a rectangle.
void DrawSpriteStretched(double sprite, double x, double y, double width, double height) {
    SubmitDrawOp({DrawOpKind::SpriteStretched, {sprite, x, y, width, height}});
}

void ExecuteSpriteStretched(const DrawOp& op) {
    const double* n = op.numbers;
    double sprite = n[0], x = n[1], y = n[2], width = n[3], height = n[4];
    int slot = 0;
    if (DrawableSlot(sprite, slot))
        DrawSpriteStretchedAt(slot, float(x), float(y), float(width), float(height));
}

// A sprite scaled about its own centre.
void DrawSpriteZoomed(double sprite, double x, double y, double zoomX, double zoomY) {
    SubmitDrawOp({DrawOpKind::SpriteZoomed, {sprite, x, y, zoomX, zoomY}});
}

void ExecuteSpriteZoomed(const DrawOp& op) {
    const double* n = op.numbers;
    double sprite = n[0], x = n[1], y = n[2], zoomX = n[3], zoomY = n[4];
    int slot = 0;
    const SpriteSlot* s = DrawableSlot(sprite, slot);
    if (!s) return;
    float w = s->width, h = s->height, zx = float(zoomX), zy = float(zoomY);
    DrawSpriteStretchedAt(slot, float(x) - (zx * w - w) * 0.5f, float(y) - (zy * h - h) * 0.5f,
                          zx * w, zy * h);
}

// A sprite turned by angle degrees about its centre.
void DrawSpriteRotated(double sprite, double x, double y, double angle) {
    DrawSpriteRotoZoomed(sprite, x, y, angle, 1);
}

// A sprite turned and scaled about its centre.
void DrawSpriteRotoZoomed(double sprite, double x, double y, double angle, double zoom) {
    SubmitDrawOp({DrawOpKind::SpriteRotoZoomed, {sprite, x, y, angle, zoom}});
}

void ExecuteSpriteRotoZoomed(const DrawOp& op) {
    const double* n = op.numbers;
    double sprite = n[0], x = n[1], y = n[2], angle = n[3], zoom = n[4];
    int slot = 0;
    if (DrawableSlot(sprite, slot))
        DrawSpriteRotoZoomedAt(slot, float(x), float(y), float(angle), float(zoom));
}

namespace {

// A frame at its own size keeps the smoothing flag's filter; the transformation is looked at
// only where the page depends on it.
Sampling FrameSampling() {
    bool linear = Render2D().smoothing;
    return {linear, !linear && MapsOntoWholePixels() ? Mapping::kOneToOne : Mapping::kScaled};
}

// Finds the sheet and the frame of an animation frame; false when it cannot be drawn.
bool FindFrame(double sprite, double frame, int& slot, FrameRect& r) {
    const SpriteSlot* s = DrawableSlot(sprite, slot);
    return s && FrameRectangle(*s, TruncateClampedToInt(frame), r);
}

}  // namespace

// One frame of an animation sheet at its own size.
void DrawAnimFrame(double sprite, double frame, double x, double y) {
    SubmitDrawOp({DrawOpKind::AnimFrame, {sprite, frame, x, y}});
}

void ExecuteAnimFrame(const DrawOp& op) {
    double sprite = op.numbers[0], frame = op.numbers[1], x = op.numbers[2], y = op.numbers[3];
    FrameRect r;
    int slot = 0;
    if (!FindFrame(sprite, frame, slot, r)) return;
    float fx = std::ceil(float(x)), fy = std::ceil(float(y));
    DrawSlotQuad(slot, FrameSampling(),
                 {{fx + r.fw, fy, r.s1, r.t1}, {fx, fy, r.s0, r.t1}, {fx, fy + r.fh, r.s0, r.t0},
                  {fx + r.fw, fy + r.fh, r.s1, r.t0}});
}

// One frame scaled into a rectangle; the far edges reach a tenth of a pixel further so that
// tiles laid side by side leave no gap.
void DrawAnimFrameStretched(double sprite, double frame, double x, double y, double width,
                            double height) {
    SubmitDrawOp({DrawOpKind::AnimFrameStretched, {sprite, frame, x, y, width, height}});
}

void ExecuteAnimFrameStretched(const DrawOp& op) {
    const double* n = op.numbers;
    double sprite = n[0], frame = n[1], x = n[2], y = n[3], width = n[4], height = n[5];
    FrameRect r;
    int slot = 0;
    if (!FindFrame(sprite, frame, slot, r)) return;
    float fx = std::ceil(float(x)), fy = std::ceil(float(y));
    float right = fx + std::ceil(float(width)) + 0.1f, bottom = fy + std::ceil(float(height)) + 0.1f;
    DrawSlotQuad(slot, ScaledSampling(),
                 {{fx, fy, r.s0, r.t1}, {fx, bottom, r.s0, r.t0}, {right, bottom, r.s1, r.t0},
                  {right, fy, r.s1, r.t1}});
}

// One frame turned and scaled about its centre; corners land on whole pixels.
void DrawAnimFrameRotoZoomed(double sprite, double frame, double x, double y, double angle,
                             double zoom) {
    SubmitDrawOp({DrawOpKind::AnimFrameRotoZoomed, {sprite, frame, x, y, angle, zoom}});
}

void ExecuteAnimFrameRotoZoomed(const DrawOp& op) {
    const double* n = op.numbers;
    double sprite = n[0], frame = n[1], x = n[2], y = n[3], angle = n[4], zoom = n[5];
    FrameRect r;
    int slot = 0;
    if (!FindFrame(sprite, frame, slot, r)) return;
    float cx = float(x) + float(r.fw / 2), cy = float(y) + float(r.fh / 2);
    float z = float(zoom);
    float hw = r.fw * (z * 0.5f), hh = r.fh * (z * 0.5f);
    float radians = float(angle) * 0.017453292f;
    float sn = std::sin(radians), cs = std::cos(radians);
    auto corner = [&](float X, float Y, float u, float v) {
        return QuadCorner{std::ceil(cx + X * cs + Y * sn), std::ceil(cy - X * sn + Y * cs), u, v};
    };
    DrawSlotQuad(slot, ScaledSampling(),
                 {corner(-hw, -hh, r.s0, r.t1), corner(-hw, hh, r.s0, r.t0), corner(hw, hh, r.s1, r.t0),
                  corner(hw, -hh, r.s1, r.t1)});
}

}  // namespace kestrel
