// Render state and screen surfaces.
//
// The viewport, clearing, the alpha mode, the background picture drawn at the start of every
// frame, copying parts of the screen into sprites or the background, reading a pixel back,
// and off-screen surfaces that send drawing into a sprite. Alpha mode, smoothing, viewport
// and off-screen surface last until the end of the frame in which they are set.
#pragma once

#include "values/value_string.h"

namespace kestrel {

void ClearScreen();                                   // drops the background, clears to black
void SetAlphaMode(double mode);                       // 0 off, > 0 additive, < 0 transparency
void SetViewport(double x, double y, double width, double height);  // 0 sides: whole screen
void GetScreenSize(double& width, double& height);    // drawing surface size in pixels
double LoadBackground(const ValueString& path);       // background picture, drawn at once; 1 or 0
double LoadBackgroundFaded(const ValueString& path);  // new background, 1.5 s cross-fade; 1 or 0
void GrabBackground();                                // the whole screen becomes the background
void GrabSprite(double sprite, double x, double y, double width,
                double height);                       // a screen rectangle into a sprite
double GetPixel(double x, double y);                  // packed colour of a back-buffer pixel
void CreateScreen(double target, double sprite, double width,
                  double height);                     // off-screen surface 0 .. 31 into a sprite
void UseScreen(double target);                        // draw into a surface; negative: the screen

}  // namespace kestrel
