// The installed frame steps, each a no-op until the core installs its own.
#include "render/frame_steps_c.h"

#include "render/lent_gl_state_c.h"
#include "render/renderer_c.h"

namespace kestrel {

namespace {
// Value-initialised, so every pointer starts null and each step below does nothing until
// InstallFrameSteps copies a table in.
FrameSteps installed;
}  // namespace

void InstallFrameSteps(const FrameSteps& steps) { installed = steps; }

FrameSteps InstalledFrameSteps() { return installed; }

void PresentFrameStep() {
    if (installed.presentFrame) installed.presentFrame();
}

void DispatchWindowEvents() {
    if (installed.dispatchEvents) installed.dispatchEvents();
}

// The && stops before the call when nothing is installed, so both questions answer false without
// touching a null pointer.
bool KeyOrButtonDown() { return installed.keyOrButtonDown && installed.keyOrButtonDown(); }

bool PointerShown() { return installed.pointerShown && installed.pointerShown(); }

void ShowPointerStep(bool shown) {
    if (installed.showPointer) installed.showPointer(shown);
}

void ResumeFrames() {
    if (installed.resumeFrames) installed.resumeFrames();
}

// Without an installed timer the renderer's clock answers, which is the platform's monotonic clock
// when no renderer exists.
double FrameTimerMs() { return installed.timerMs ? installed.timerMs() : RuntimeClockMs(); }

void DrawToScreen() {
    // A lent 3D state is put back before the window is drawn on, even when no drawToScreen step is
    // installed.
    ReclaimGlState();
    if (installed.drawToScreen) installed.drawToScreen();
}

}  // namespace kestrel
