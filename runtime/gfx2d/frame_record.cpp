// Frame reuse: switching it on, and the recorder behind it. The drawing commands hand their
// arguments here instead of drawing; whatever must see pixels, or change what a recorded
// command would draw with, first replays what is pending, in call order. At the end of a frame
// the record is compared with the one last shown: equal, on a window that nothing disturbed,
// means the screen already shows this frame.
#include "gfx2d/frame_record_c.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/fonts_c.h"
#include "gfx2d/frame_reuse.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "platform/window.h"
#include "render/renderer_c.h"

namespace kestrel {

namespace frame_record_detail {
bool recordingWanted = false;
}  // namespace frame_record_detail

namespace {

using frame_record_detail::recordingWanted;

uint64_t textureGeneration = 0;

constexpr size_t kMaxNumbers = 6;
// A frame of more commands than this is drawn at once rather than kept twice in memory.
constexpr size_t kMaxRecordedOps = size_t(1) << 18;
constexpr size_t kMaxRecordedBytes = size_t(1) << 24;

struct FrameOp {
    FrameOpKind kind;
    uint32_t bytesAt;
    uint32_t bytesLength;
    uint32_t numberCount;
    double numbers[kMaxNumbers];
};

bool operator==(const FrameOp& a, const FrameOp& b) {
    return a.kind == b.kind && a.bytesAt == b.bytesAt && a.bytesLength == b.bytesLength &&
           a.numberCount == b.numberCount &&
           std::memcmp(a.numbers, b.numbers, sizeof a.numbers) == 0;  // bit for bit, NaN too
}

struct OpList {
    std::vector<FrameOp> ops;
    std::vector<char> bytes;
    void Clear() {
        ops.clear();
        bytes.clear();
    }
    bool operator==(const OpList& other) const { return ops == other.ops && bytes == other.bytes; }
};

struct Recorder {
    bool on = false;
    bool replaying = false;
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

void UpdateRecordingWanted() {
    const Recorder& r = State();
    recordingWanted = r.on && !r.replaying && !r.gaveUp;
}

void Replay(const FrameOp& op, const char* bytes) {
    const double* n = op.numbers;
    switch (op.kind) {
        case FrameOpKind::FrameStart: StartFrameDrawing(); break;
        case FrameOpKind::Background: DrawBackground(int(n[0])); break;
        case FrameOpKind::Clear: ClearScreen(); break;
        case FrameOpKind::AlphaMode: SetAlphaMode(n[0]); break;
        case FrameOpKind::Viewport: SetViewport(n[0], n[1], n[2], n[3]); break;
        case FrameOpKind::Smoothing: SetSmoothing(n[0]); break;
        case FrameOpKind::Sprite: DrawSprite(n[0], n[1], n[2]); break;
        case FrameOpKind::SpriteStretched: DrawSpriteStretched(n[0], n[1], n[2], n[3], n[4]); break;
        case FrameOpKind::SpriteZoomed: DrawSpriteZoomed(n[0], n[1], n[2], n[3], n[4]); break;
        case FrameOpKind::SpriteRotoZoomed: DrawSpriteRotoZoomed(n[0], n[1], n[2], n[3], n[4]); break;
        case FrameOpKind::AnimFrame: DrawAnimFrame(n[0], n[1], n[2], n[3]); break;
        case FrameOpKind::AnimFrameStretched: DrawAnimFrameStretched(n[0], n[1], n[2], n[3], n[4], n[5]); break;
        case FrameOpKind::AnimFrameRotoZoomed: DrawAnimFrameRotoZoomed(n[0], n[1], n[2], n[3], n[4], n[5]); break;
        case FrameOpKind::Point: DrawPoint(n[0], n[1], n[2]); break;
        case FrameOpKind::Line: DrawLine(n[0], n[1], n[2], n[3], n[4]); break;
        case FrameOpKind::Rect: DrawRect(n[0], n[1], n[2], n[3], n[4]); break;
        case FrameOpKind::BeginPolygon: BeginPolygon(n[0]); break;
        case FrameOpKind::PolygonVertex: AddPolygonVertex(n[0], n[1], n[2], n[3], n[4]); break;
        case FrameOpKind::EndPolygon: EndPolygon(); break;
        case FrameOpKind::Text:
            DrawText(int(n[0]), bytes + op.bytesAt, op.bytesLength, float(n[1]), float(n[2]), float(n[3]));
            break;
    }
}

void ReplayPending() {
    Recorder& r = State();
    if (r.replaying || r.replayed == r.frame.ops.size()) return;
    r.replaying = true;
    UpdateRecordingWanted();
    for (; r.replayed < r.frame.ops.size(); ++r.replayed) Replay(r.frame.ops[r.replayed], r.frame.bytes.data());
    r.replaying = false;
    r.backBufferUsed = true;
    UpdateRecordingWanted();
}

void GiveUpThisFrame() {
    ReplayPending();
    Recorder& r = State();
    r.gaveUp = true;
    r.impure = true;
    r.backBufferUsed = true;
    UpdateRecordingWanted();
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

bool frame_record_detail::Record(FrameOpKind kind, std::initializer_list<double> numbers,
                                 const char* bytes, uint32_t length) {
    if (!platform::WindowIsOpen()) return false;
    if (Render2D().currentTarget >= 0) {
        // Drawing into an off-screen surface changes a texture: it happens at once.
        DrawingImmediately();
        return false;
    }
    Recorder& r = State();
    OpList& frame = r.frame;
    if (frame.ops.size() >= kMaxRecordedOps || frame.bytes.size() + length > kMaxRecordedBytes) {
        GiveUpThisFrame();
        return false;
    }
    FrameOp op{};
    op.kind = kind;
    op.numberCount = uint32_t(std::min(numbers.size(), kMaxNumbers));
    std::copy_n(numbers.begin(), op.numberCount, op.numbers);
    if (length > 0) {
        op.bytesAt = uint32_t(frame.bytes.size());
        op.bytesLength = length;
        frame.bytes.insert(frame.bytes.end(), bytes, bytes + length);
    }
    frame.ops.push_back(op);
    return true;
}

void ReplayPendingFrame() {
    if (State().on) ReplayPending();
}

void DrawingImmediately() {
    Recorder& r = State();
    if (!r.on || r.replaying) return;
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
    if (!r.replaying) {
        r.frame.Clear();
        r.replayed = 0;
        r.impure = r.gaveUp = r.backBufferUsed = false;
        r.wholeFrame = r.on;
        r.swapsSeen = platform::WindowSwapCount();
        UpdateRecordingWanted();
    }
    if (RecordFrameOp(FrameOpKind::FrameStart)) return;
    glEnable(GL_BLEND);
    glDisable(GL_BLEND);
    Render2D().globalAlpha = 1;
    glColor4f(1, 1, 1, 1);
    // The background goes under the whole screen whatever viewport the last frame left.
    ResetRenderState(0, 0, 0, 0);
    DrawBackground(0);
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
    UpdateRecordingWanted();
}

}  // namespace kestrel
