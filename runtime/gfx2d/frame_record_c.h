// Frame reuse: with it on, the drawing commands' operations (gfx2d/draw_ops_c.h) are recorded
// instead of drawn, and the frame presentation shows the frame only when it differs from the
// one on the screen. A recorded operation is drawn later by executing it, with the arguments
// its command was given.
//
// What is pending is drawn first, in call order, whenever something needs the pixels or would
// change what a recorded operation draws with:
// - reading pixels back: GetPixel, SaveScreen (ReplayPendingFrame; the frame stays reusable);
// - drawing the record does not see (DrawingImmediately): probing how the colour key looks
//   (GrabSprite without alpha bits, SaveScreen and SaveSprite with a key set), switching
//   drawing to an off-screen surface or back to the screen (UseScreen, CreateScreen on the
//   surface in use, the end of the frame), any drawing command while an off-screen surface is
//   in use, clearing the colour buffer at once (LoadBackground failing, LoadBackgroundFaded),
//   and the window being made or resized;
// - texture changes (TexturesChanging): loading, grabbing (GrabSprite) or clearing a sprite or
//   a font, a new animation frame size (LoadAnimation), the colour key (SetTransparentColour),
//   CreateScreen, loading or grabbing a background, and emptying a background that had a
//   picture (ClearScreen empties background 0);
// - the end of the frame, unless the screen shows this very frame already; switching frame
//   reuse off; and a frame too large to record, which is drawn at once from there on.
#pragma once

#include <cstdint>

namespace kestrel {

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
