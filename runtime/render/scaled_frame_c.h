// The game's frame shown larger than it is drawn: in full screen, which is a desktop-sized
// window rather than a change of the display mode, and in a window enlarged by KESTREL_SCALE.
//
// The game draws at its own size into the bottom-left corner of the back buffer, as it always
// does; just before the swap that corner is copied into a texture and drawn again over the
// whole window, enlarged by the largest whole factor that fits, centred between black bars.
// The mouse is mapped back, so the game sees its own pixels everywhere.
#pragma once

namespace kestrel {

// Where the frame lands in the window.
struct FrameFit {
    int x = 0, y = 0;              // its top-left corner in window pixels
    int width = 0, height = 0;     // its size in window pixels
    int factor = 1;                // the whole-number enlargement
    bool Moved() const { return factor != 1 || x != 0 || y != 0; }
};

// The largest whole factor that fits, centred. A window smaller than the frame, or a frame
// beyond the largest window OpenGL draws, shows it as drawn (factor 1, no offset).
FrameFit FitFrame(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

// KESTREL_SCALE from the environment: a whole factor of 1 to 8; 1 when unset or anything else.
int WindowScaleSetting();
// The window side for a frame side at that factor, kept within the largest window OpenGL draws.
int ScaledWindowSide(int frameSide, int factor);

// Before the swap: the frame drawn again over the whole window when the window is not the
// frame's size. Leaves the OpenGL state as it found it.
void ShowFrameScaled();
// With the window: the texture the enlarged frame is copied into.
void ReleaseScaledFrame(bool glUsable);

// A pointer position in window pixels to the frame pixel under it, and back (to the window
// pixel at the frame pixel's top-left corner).
void WindowToFrame(int& x, int& y);
void FrameToWindow(int& x, int& y);

}  // namespace kestrel
