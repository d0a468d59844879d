// Primitive drawing: points, lines and filled rectangles in a packed colour, free polygons
// with per-vertex colour and texture coordinates, and the smoothing switch.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "base/numbers_c.h"
#include "gfx2d/draw_ops_c.h"
#include "gfx2d/drawing.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"

namespace kestrel {
namespace {

// Laid out for vertex arrays: 32 bytes.
struct PolygonVertex {
    float x, y, s, t, red, green, blue, alpha;
};
static_assert(sizeof(PolygonVertex) == 32, "vertex arrays use a 32-byte stride");

// A list nobody ends would grow without bound: beyond this, vertices are dropped.
constexpr size_t kMaxPolygonVertices = size_t(1) << 20;

std::vector<PolygonVertex>& PolygonList() {
    static std::vector<PolygonVertex> list;
    return list;
}

// The lowest byte alpha the alpha test lets through (13 / 255).
constexpr uint8_t kLowestAlphaPassingTheTest = uint8_t(kAlphaTestReference * 255) + 1;
constexpr float kPixelCentreShift = 0.375f;

bool ModelViewIsIdentity() {
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (int i = 0; i < 16; ++i)
        if (m[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
    return true;
}

// Colour and state around a primitive; integer coordinates hit pixel centres inside, shifted
// by 3/8 of a pixel. Changing GL state between draws is costly on a software rasteriser, so a
// run of primitives changes none: the shift goes into the vertices while the model-view is
// the identity (else into the projection), and the alpha test is switched off only for a
// colour it would drop (a faint one, or the key's alpha 0).
class PrimitiveScope {
public:
    explicit PrimitiveScope(int32_t colour) {
        uint8_t alpha = colour == Sprites().spriteColourKey ? 0 : uint8_t(Render2D().globalAlpha * 255);
        if (alpha < kLowestAlphaPassingTheTest) glDisable(GL_ALPHA_TEST);
        glColor4ub(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), alpha);
        BindSlot(-1);
        shift = ModelViewIsIdentity() ? kPixelCentreShift : 0;
        if (shift == 0) {
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glTranslatef(kPixelCentreShift, kPixelCentreShift, 0);
        }
    }
    ~PrimitiveScope() {
        if (shift == 0) {
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
        }
        glMatrixMode(GL_MODELVIEW);
        glColor4f(1, 1, 1, Render2D().globalAlpha);
        glEnable(GL_ALPHA_TEST);
    }
    void Vertex(float x, float y) const { glVertex2f(x + shift, y + shift); }

private:
    float shift;
};

}  // namespace

int32_t ColourFromNumber(double colour) {
    if (colour >= -2147483648.0 && colour < 2147483648.0) return int32_t(colour);
    return -1;
}

void DrawPointAt(float x, float y, int32_t colour) {
    PrimitiveScope scope(colour);
    glBegin(GL_POINTS);
    scope.Vertex(x, y);
    glEnd();
}

// The segment leaves out its last pixel, so a point adds it.
void DrawLineAt(float x1, float y1, float x2, float y2, int32_t colour) {
    PrimitiveScope scope(colour);
    glBegin(GL_LINES);
    scope.Vertex(x1, y1);
    scope.Vertex(x2, y2);
    glEnd();
    glBegin(GL_POINTS);
    scope.Vertex(x2, y2);
    glEnd();
}

// A negative side counts back from the pixel at (x, y), which stays inside.
void DrawRectAt(float x, float y, float width, float height, int32_t colour) {
    if (width < 0) {
        x = x + width + 1;
        width = -width;
    }
    if (height < 0) {
        y = y + height + 1;
        height = -height;
    }
    PrimitiveScope scope(colour);
    glBegin(GL_QUADS);
    scope.Vertex(x, y + height);
    scope.Vertex(x + width, y + height);
    scope.Vertex(x + width, y);
    scope.Vertex(x, y);
    glEnd();
}

// One pixel.
void DrawPoint(double x, double y, double colour) {
    SubmitDrawOp({DrawOpKind::Point, {x, y, colour}});
}

void ExecutePoint(const DrawOp& op) {
    double x = op.numbers[0], y = op.numbers[1], colour = op.numbers[2];
    if (HaveGlContext()) DrawPointAt(float(x), float(y), ColourFromNumber(colour));
}

// A one-pixel line including both end points.
void DrawLine(double x1, double y1, double x2, double y2, double colour) {
    SubmitDrawOp({DrawOpKind::Line, {x1, y1, x2, y2, colour}});
}

void ExecuteLine(const DrawOp& op) {
    const double* n = op.numbers;
    double x1 = n[0], y1 = n[1], x2 = n[2], y2 = n[3], colour = n[4];
    if (HaveGlContext())
        DrawLineAt(float(x1), float(y1), float(x2), float(y2), ColourFromNumber(colour));
}

// A filled rectangle.
void DrawRect(double x, double y, double width, double height, double colour) {
    SubmitDrawOp({DrawOpKind::Rect, {x, y, width, height, colour}});
}

void ExecuteRect(const DrawOp& op) {
    const double* n = op.numbers;
    double x = n[0], y = n[1], width = n[2], height = n[3], colour = n[4];
    if (HaveGlContext())
        DrawRectAt(float(x), float(y), float(width), float(height), ColourFromNumber(colour));
}

// Binds the sprite (a number outside the table: untextured) and empties the vertex list.
void BeginPolygon(double sprite) { SubmitDrawOp({DrawOpKind::BeginPolygon, {sprite}}); }

void ExecuteBeginPolygon(const DrawOp& op) {
    double sprite = op.numbers[0];
    int slot = -1;
    if (!SlotFromNumber(sprite, slot)) slot = -1;
    if (HaveGlContext()) BindSlot(slot);
    else Render2D().currentSlot = slot;
    std::vector<PolygonVertex>& list = PolygonList();
    list.clear();
    list.reserve(8);
}

// Appends a vertex; texture coordinates are sprite pixels from the picture's top-left.
void AddPolygonVertex(double x, double y, double tx, double ty, double colour) {
    SubmitDrawOp({DrawOpKind::PolygonVertex, {x, y, tx, ty, colour}});
}

void ExecutePolygonVertex(const DrawOp& op) {
    const double* n = op.numbers;
    double x = n[0], y = n[1], tx = n[2], ty = n[3], colour = n[4];
    std::vector<PolygonVertex>& list = PolygonList();
    if (list.size() >= kMaxPolygonVertices) return;
    RenderState& state = Render2D();
    PolygonVertex v{};
    v.x = float(TruncateClampedToInt(x));
    v.y = float(TruncateClampedToInt(y));
    if (state.currentSlot >= 0 && state.currentSlot < kSlotCount) {
        const SpriteSlot& s = Sprites().slots[state.currentSlot];
        if (s.textureWidth > 0 && s.textureHeight > 0) {
            v.s = float(tx) / s.textureWidth;
            v.t = (s.height - float(ty)) / s.textureHeight;
        }
    }
    int32_t packed = ColourFromNumber(colour);
    v.red = uint8_t(packed) / 255.0f;
    v.green = uint8_t(packed >> 8) / 255.0f;
    v.blue = uint8_t(packed >> 16) / 255.0f;
    v.alpha = packed == Sprites().spriteColourKey ? 0.0f : state.globalAlpha;
    list.push_back(v);
}

// Draws the list as one triangle fan with smooth colours; the list stays for another draw.
void EndPolygon() { SubmitDrawOp({DrawOpKind::EndPolygon}); }

void ExecuteEndPolygon(const DrawOp&) {
    if (!HaveGlContext()) return;
    RenderState& state = Render2D();
    const std::vector<PolygonVertex>& list = PolygonList();
    bool textured = state.currentSlot >= 0;
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    if (!list.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(PolygonVertex), &list[0].x);
        if (textured) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, sizeof(PolygonVertex), &list[0].s);
        }
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, sizeof(PolygonVertex), &list[0].red);
        // A sprite drawn since BeginPolygon may have left its atlas page bound.
        if (textured) BindSlot(state.currentSlot);
        ApplySmoothing(state.currentSlot);
        glDrawArrays(GL_TRIANGLE_FAN, 0, GLsizei(list.size()));
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
    }
    glShadeModel(GL_FLAT);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, state.globalAlpha);
    glDisable(GL_DITHER);
    glDisable(GL_COLOR_MATERIAL);
}

// Linear filtering of sprites for any non-zero argument, nearest for 0.
void SetSmoothing(double on) { SubmitDrawOp({DrawOpKind::Smoothing, {on}}); }

void ExecuteSmoothing(const DrawOp& op) { Render2D().smoothing = op.numbers[0] != 0; }

}  // namespace kestrel
