// The runtime's wiring, written out in one place: what the floors below learn of the core at
// the start, and the renderer with the lists of what goes with its window.
#pragma once

#include "render/renderer_c.h"

namespace kestrel {

// First thing in main (and in the test programs' main): the end routine of runtime errors,
// the frame steps, the debug setting and the release of bound libraries at exit.
void LinkRuntimeFloors();

// The renderer, knowing in which order the drawing families let go of the window and set up
// their state again after it is made or resized.
OpenGLDurudozi* NewRenderer();

}  // namespace kestrel
