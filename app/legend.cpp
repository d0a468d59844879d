// DrawHelpLegend: the mouse state for the side panel, and the two legend lines.
#include "game_state.h"

namespace velmora {

using namespace kestrel;

double DrawHelpLegend() {
    SetFont(1);
    MouseState(mouseX, mouseY, mouseLeft, mouseRight);
    SetAlphaMode(0.8);
    PrintText("keyboard:  esc", 2 * font1Width, surfaceHeight - 3 * font1Height);
    PrintText("mouse:     mx, my", 2 * font1Width, surfaceHeight - 2 * font1Height);
    SetAlphaMode(0);
    return 0;
}

}  // namespace velmora
