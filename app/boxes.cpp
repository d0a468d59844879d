// The boxes that the calendar cells and the side panel are made of.
#include "game_state.h"

namespace velmora {

using namespace kestrel;

// Sprite 0 is never loaded, so the polygon is drawn untextured.
void FillGradientBox(double left, double top, double right, double bottom, double topColour,
                     double bottomColour) {
    BeginPolygon(0);
    AddPolygonVertex(left, top, 0, 0, topColour);
    AddPolygonVertex(left, bottom, 0, 0, bottomColour);
    AddPolygonVertex(right, bottom, 0, 0, bottomColour);
    AddPolygonVertex(right, top, 0, 0, topColour);
    EndPolygon();
}

void FrameBox(double left, double top, double right, double bottom, double colour) {
    DrawLine(left, top, left, bottom, colour);
    DrawLine(right, top, right, bottom, colour);
    DrawLine(left, top, right, top, colour);
    DrawLine(left, bottom, right, bottom, colour);
}

}  // namespace velmora
