// Draw operations: a drawing command as data. Each command builds one from its arguments
// exactly as it received them and submits it; with frame reuse on, the operations of a frame
// are kept and executed later. The executor converts and checks the arguments (a command
// checks beforehand only what decides whether there is anything to record), so an operation
// draws the same pixels whenever it is executed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/lent_gl_state_c.h"

// Every kind with the function that executes it.
#define KESTREL_DRAW_OP_KINDS(X)                          \
    X(FrameStart, ExecuteFrameStart)                      \
    X(Background, ExecuteBackground)                      \
    X(Clear, ExecuteClear)                                \
    X(AlphaMode, ExecuteAlphaMode)                        \
    X(Viewport, ExecuteViewport)                          \
    X(Smoothing, ExecuteSmoothing)                        \
    X(Sprite, ExecuteSprite)                              \
    X(SpriteStretched, ExecuteSpriteStretched)            \
    X(SpriteZoomed, ExecuteSpriteZoomed)                  \
    X(SpriteRotoZoomed, ExecuteSpriteRotoZoomed)          \
    X(AnimFrame, ExecuteAnimFrame)                        \
    X(AnimFrameStretched, ExecuteAnimFrameStretched)      \
    X(AnimFrameRotoZoomed, ExecuteAnimFrameRotoZoomed)    \
    X(Point, ExecutePoint)                                \
    X(Line, ExecuteLine)                                  \
    X(Rect, ExecuteRect)                                  \
    X(BeginPolygon, ExecuteBeginPolygon)                  \
    X(PolygonVertex, ExecutePolygonVertex)                \
    X(EndPolygon, ExecuteEndPolygon)                      \
    X(Text, ExecuteText)

namespace kestrel {

enum class DrawOpKind : uint32_t {
#define KESTREL_DRAW_OP_KIND(kind, executor) kind,
    KESTREL_DRAW_OP_KINDS(KESTREL_DRAW_OP_KIND)
#undef KESTREL_DRAW_OP_KIND
};

constexpr size_t kMaxDrawOpNumbers = 6;

struct DrawOp {
    DrawOpKind kind;
    double numbers[kMaxDrawOpNumbers] = {};  // the arguments in call order; the rest stay 0
    const char* bytes = nullptr;             // a text, borrowed from the caller
    uint32_t length = 0;
};

#define KESTREL_DRAW_OP_EXECUTOR(kind, executor) void executor(const DrawOp& op);
KESTREL_DRAW_OP_KINDS(KESTREL_DRAW_OP_EXECUTOR)
#undef KESTREL_DRAW_OP_EXECUTOR

// Draws the operation now. Inline, so that a command's own kind picks its executor at compile
// time.
inline void ExecuteDrawOp(const DrawOp& op) {
    switch (op.kind) {
#define KESTREL_DRAW_OP_CASE(kind, executor) \
    case DrawOpKind::kind: executor(op); break;
        KESTREL_DRAW_OP_KINDS(KESTREL_DRAW_OP_CASE)
#undef KESTREL_DRAW_OP_CASE
    }
}

namespace draw_op_detail {
extern bool recordingFrame;  // reuse on and the frame not given up: the fast test of every submit
void RecordOrExecute(const DrawOp& op);  // executes what cannot be recorded
}  // namespace draw_op_detail

// Records the operation when the frame is being recorded, else draws it now. Either way the 2D
// state is back first: a recorded operation must not slip behind 3D drawn after it.
inline void SubmitDrawOp(const DrawOp& op) {
    ReclaimGlState();
    if (draw_op_detail::recordingFrame) draw_op_detail::RecordOrExecute(op);
    else ExecuteDrawOp(op);
}

}  // namespace kestrel
