// velmora's entry settings and main routine.
#include <GL/gl.h>

#include <cmath>

#include "kestrel.h"

namespace kestrel {

const ProjectSettings GameSettings = {
    640,          // screenWidth
    480,          // screenHeight
    0,            // fullscreenAtStart
    60,           // frameRate
    0,            // multisampleSamples
    1,            // hidePointerAtStart
    0,            // debugMode
    "velmora.2",  // title
};

// A slow colour wave until the clock and calendar arrive.
void GameMain() {
    for (;;) {
        double t = GetTimerMs() / 1000.0;
        glClearColor(0.1f, 0.15f + 0.1f * static_cast<float>(std::sin(t)), 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        PresentFrame();
    }
}

}  // namespace kestrel
