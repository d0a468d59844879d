// Frame reuse: switching it on, and the recorder behind it. The drawing commands' operations
// are kept here instead of drawn; whatever must see pixels, or change what a recorded
// operation would draw with, first replays what is pending, in call order. At the end of a
// frame the record is compared with the one last shown: equal, on a window that nothing
// disturbed, means the screen already shows this frame.
#include "gfx2d/frame_record_c.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx2d/draw_ops_c.h"
#include "gfx2d/frame_reuse.h"
#include "gfx2d/render_state_c.h"
#include "platform/window.h"
#include "render/lent_gl_state_c.h"
#include "render/renderer_c.h"

namespace kestrel {

namespace draw_op_detail {
bool recordingFrame = false;
}  // namespace draw_op_detail

namespace {

using draw_op_detail::recordingFrame;

uint64_t textureGeneration = 0;

// A frame of more commands than this is drawn at once rather than kept twice in memory.
constexpr size_t kMaxRecordedOps = size_t(1) << 18;
constexpr size_t kMaxRecordedBytes = size_t(1) << 24;

// A draw operation as kept: its text lies in the list's byte arena.
struct RecordedOp {
    DrawOpKind kind;
    uint32_t bytesAt;
    uint32_t bytesLength;
    double numbers[kMaxDrawOpNumbers];
};

bool operator==(const RecordedOp& a, const RecordedOp& b) {
    return a.kind == b.kind && a.bytesAt == b.bytesAt && a.bytesLength == b.bytesLength &&
           std::memcmp(a.numbers, b.numbers, sizeof a.numbers) == 0;  // bit for bit, NaN too
}

struct OpList {
    std::vector<RecordedOp> ops;
    std::vector<char> bytes;
    void Clear() {
        ops.clear();
        bytes.clear();
    }
    bool operator==(const OpList& other) const { return ops == other.ops && bytes == other.bytes; }
};

struct Recorder {
    bool on = false;
    OpList frame, shown;
    size_t replayed = 0;       // ops of this frame drawn already
    bool wholeFrame = false;   // the record began where the frame began
    bool impure = false;       // something the record does not describe touched this frame
    bool gaveUp = false;       // this frame is too large to record; it draws at once
    bool backBufferUsed = false;
    bool shownValid = false;   // `shown` is what the window shows
    uint64_t swapsSeen = 0;
};

Recorder& State() {
    static Recorder* recorder = new Recorder();
    return *recorder;
}

void UpdateRecordingFrame() {
    const Recorder& r = State();
    recordingFrame = r.on && !r.gaveUp;
}

// The next op is taken before it is drawn, so nothing an executor calls can draw it twice.
void ReplayPending() {
    Recorder& r = State();
    if (r.replayed == r.frame.ops.size()) return;
    while (r.replayed < r.frame.ops.size()) {
        const RecordedOp& kept = r.frame.ops[r.replayed++];
        DrawOp op{kept.kind};
        std::copy_n(kept.numbers, kMaxDrawOpNumbers, op.numbers);
        op.bytes = r.frame.bytes.data() + kept.bytesAt;
        op.length = kept.bytesLength;
        ExecuteDrawOp(op);
    }
    r.backBufferUsed = true;
}

void GiveUpThisFrame() {
    ReplayPending();
    Recorder& r = State();
    r.gaveUp = true;
    r.impure = true;
    r.backBufferUsed = true;
    UpdateRecordingFrame();
}

}  // namespace

// Nothing recorded survives its context.
void ForgetRecordedFrames(bool) {
    ++textureGeneration;
    Recorder& r = State();
    r.frame.Clear();
    r.shown.Clear();
    r.replayed = 0;
    r.shownValid = false;
    r.wholeFrame = false;
}

namespace {

bool Record(const DrawOp& op) {
    if (!platform::WindowIsOpen()) return false;
    if (Render2D().currentTarget >= 0) {
        // Drawing into an off-screen surface changes a texture: it happens at once.
        DrawingImmediately();
        return false;
    }
    Recorder& r = State();
    OpList& frame = r.frame;
    if (frame.ops.size() >= kMaxRecordedOps || frame.bytes.size() + op.length > kMaxRecordedBytes) {
        GiveUpThisFrame();
        return false;
    }
    RecordedOp kept{};
    kept.kind = op.kind;
    std::copy_n(op.numbers, kMaxDrawOpNumbers, kept.numbers);
    if (op.length > 0) {
        kept.bytesAt = uint32_t(frame.bytes.size());
        kept.bytesLength = op.length;
        frame.bytes.insert(frame.bytes.end(), op.bytes, op.bytes + op.length);
    }
    frame.ops.push_back(kept);
    return true;
}

}  // namespace

void draw_op_detail::RecordOrExecute(const DrawOp& op) {
    if (!Record(op)) ExecuteDrawOp(op);
}

void ReplayPendingFrame() {
    ReclaimGlState();
    if (State().on) ReplayPending();
}

void DrawingImmediately() {
    ReclaimGlState();
    Recorder& r = State();
    if (!r.on) return;
    ReplayPending();
    r.impure = true;
    r.backBufferUsed = true;
}

void TexturesChanging() {
    ++textureGeneration;
    DrawingImmediately();
}

uint64_t TextureGeneration() { return textureGeneration; }

namespace {
uint64_t invalidations = 0;
}  // namespace

void InvalidateShownFrame() {
    State().shownValid = false;
    ++invalidations;
}

uint64_t ShownFrameInvalidations() { return invalidations; }

bool FinishRecordedFrame() {
    ReclaimGlState();
    Recorder& r = State();
    if (r.on) {
        if (platform::WindowSwapCount() != r.swapsSeen) r.shownValid = false;
        bool same = r.shownValid && r.wholeFrame && !r.impure && r.frame == r.shown;
        if (same) {
            // The screen shows this frame already; the back buffer starts the next one clear,
            // as after a swap.
            if (r.backBufferUsed) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            r.frame.Clear();
            r.replayed = 0;
            return false;
        }
    }
    ReplayPending();
    r.shownValid = r.on && r.wholeFrame && !r.impure;
    std::swap(r.frame, r.shown);
    r.frame.Clear();
    r.replayed = 0;
    return true;
}

void StartFrameDrawing() {
    Recorder& r = State();
    r.frame.Clear();
    r.replayed = 0;
    r.impure = r.gaveUp = r.backBufferUsed = false;
    r.wholeFrame = r.on;
    r.swapsSeen = platform::WindowSwapCount();
    UpdateRecordingFrame();
    SubmitDrawOp({DrawOpKind::FrameStart});
}

// Background 0 is drawn by its executor, so that a frame start drawn at once records nothing.
void ExecuteFrameStart(const DrawOp&) {
    glEnable(GL_BLEND);
    glDisable(GL_BLEND);
    Render2D().globalAlpha = 1;
    glColor4f(1, 1, 1, 1);
    // The background goes under the whole screen whatever viewport the last frame left.
    ResetRenderState(0, 0, 0, 0);
    ExecuteBackground({DrawOpKind::Background, {0}});
    ResetRenderState(0, 0, 0, 0);
}

// Switched on, the frame in progress is drawn as usual and reuse starts with the next one;
// switched off, what is pending is drawn at once.
void SetFrameReuse(double on) {
    Recorder& r = State();
    bool wanted = on != 0;
    if (wanted == r.on) return;
    if (!wanted) ReplayPending();
    r.on = wanted;
    r.impure = true;
    r.wholeFrame = false;
    r.shownValid = false;
    UpdateRecordingFrame();
}

}  // namespace kestrel
