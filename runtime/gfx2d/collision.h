// Pixel-exact sprite collision.
//
// Two sprites placed at screen positions touch when at least one screen pixel is covered by
// a not fully transparent texel of each. Positions are truncated to whole pixels; sprites
// that only share an edge do not touch. The alpha of each sprite is read from OpenGL the
// first time it takes part in a test and kept until the slot is loaded or cleared again.
#pragma once

namespace kestrel {

double SpriteCollision(double sprite1, double x1, double y1, double sprite2, double x2,
                       double y2);                    // 1 when they touch, else 0
double AnimCollision(double sprite1, double frame1, double x1, double y1, double sprite2,
                     double frame2, double x2, double y2);  // the same for animation frames

}  // namespace kestrel
