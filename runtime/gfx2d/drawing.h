// Sprite and primitive drawing.
//
// Every command draws at once, in call order (later on top), in pixels from the top-left
// corner of the viewport. Sprites are drawn with the colour (1, 1, 1, global alpha) of the
// alpha mode; sprite numbers, frames and colours are truncated to integers, and a packed
// colour is red + green * 256 + blue * 65536. Primitives in the sprite colour key write
// alpha 0, so a later GrabSprite turns them transparent.
#pragma once

namespace kestrel {

void DrawSprite(double sprite, double x, double y);   // at its own size, corner rounded up
void DrawSpriteStretched(double sprite, double x, double y, double width,
                         double height);              // into a rectangle; negative sides mirror
void DrawSpriteZoomed(double sprite, double x, double y, double zoomX,
                      double zoomY);                  // scaled about its own centre
void DrawSpriteRotated(double sprite, double x, double y, double angle);  // degrees, counter-clockwise
void DrawSpriteRotoZoomed(double sprite, double x, double y, double angle,
                          double zoom);               // rotated and scaled about its centre
void DrawAnimFrame(double sprite, double frame, double x, double y);  // one animation frame
void DrawAnimFrameRotoZoomed(double sprite, double frame, double x, double y, double angle,
                             double zoom);            // one frame rotated and scaled
void DrawAnimFrameStretched(double sprite, double frame, double x, double y, double width,
                            double height);           // one frame into a rectangle
void DrawPoint(double x, double y, double colour);    // one pixel
void DrawLine(double x1, double y1, double x2, double y2, double colour);  // both ends included
void DrawRect(double x, double y, double width, double height, double colour);  // filled
void BeginPolygon(double sprite);                     // new vertex list; -1 = untextured
void AddPolygonVertex(double x, double y, double tx, double ty,
                      double colour);                 // tx, ty in sprite pixels from the top-left
void EndPolygon();                                    // draws the list as a fan; the list is kept
void SetSmoothing(double on);                         // linear (non-zero) or nearest filtering

}  // namespace kestrel
