// Frame reuse: with it on, the drawing commands record the frame instead of drawing it, and
// the frame presentation shows it only when it differs from the frame on the screen. A
// recorded command is replayed later by calling the same command again, so a record is the
// command's kind and its arguments as given.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace kestrel {

enum class FrameOpKind : uint32_t {
    FrameStart, Background, Clear, AlphaMode, Viewport, Smoothing,
    Sprite, SpriteStretched, SpriteZoomed, SpriteRotoZoomed,
    AnimFrame, AnimFrameStretched, AnimFrameRotoZoomed,
    Point, Line, Rect, BeginPolygon, PolygonVertex, EndPolygon, Text
};

namespace frame_record_detail {
extern bool recordingWanted;  // reuse on and not replaying: the fast test of every command
bool Record(FrameOpKind kind, std::initializer_list<double> numbers, const char* bytes,
            uint32_t length);
}  // namespace frame_record_detail

// Records the command when the frame is being recorded; true tells the caller not to draw.
inline bool RecordFrameOp(FrameOpKind kind, std::initializer_list<double> numbers = {},
                          const char* bytes = nullptr, uint32_t length = 0) {
    return frame_record_detail::recordingWanted &&
           frame_record_detail::Record(kind, numbers, bytes, length);
}

// Before reading pixels: replays what is pending.
void ReplayPendingFrame();
// Before drawing that is not recorded (or GL calls the record cannot see): replays what is
// pending, and the frame can no longer stand for the picture on the screen.
void DrawingImmediately();
// Before a texture, a slot's frame size or the colour key changes: as DrawingImmediately, since
// what was recorded before must still be drawn with the old content.
void TexturesChanging();
// Counts the calls of TexturesChanging (and windows released): what is known about a texture
// name holds only while this stays the same.
uint64_t TextureGeneration();
// The picture on the screen may be lost or stale (exposed, resized, focus, full screen).
void InvalidateShownFrame();
// How often InvalidateShownFrame was called: lets a test tell a frame that was disturbed from
// outside (another program's window taking the focus) from one that was not.
uint64_t ShownFrameInvalidations();

// At the end of a frame: replays the record when it must be shown and answers whether to
// swap; false means the screen already shows this very frame.
bool FinishRecordedFrame();
// Starts the next frame: blending off, background 0 under the whole screen, state reset.
void StartFrameDrawing();
// With the window: nothing recorded survives its context.
void ForgetRecordedFrames(bool glUsable);

}  // namespace kestrel
