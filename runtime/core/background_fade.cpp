// The cross-fade to a new background: a command whose work is a run of presented frames, so
// it lives beside the frame code.
#include <string>

#include "core/frame.h"
#include "data/data_files_c.h"
#include "gfx2d/render_state.h"
#include "gfx2d/render_state_c.h"
#include "render/renderer_c.h"

namespace kestrel {

namespace {
constexpr double kFadeMs = 1500;
}  // namespace

// Cross-fades from the current screen to the new background over 1.5 seconds.
double LoadBackgroundFaded(const ValueString& path) {
    std::string resolved;
    if (!HaveGlContext() || !ResolveDataFile(ImageShoebox, path.CStr(), resolved)) return 0;
    GrabScreenToBackground(2);
    LoadBackgroundImage(1, resolved.c_str());
    ClearBackground(0);
    ClearColourBuffer();
    double start = RuntimeClockMs();
    for (double t = 0.9; t > 0 && t < 1; t = (start + kFadeMs - RuntimeClockMs()) / kFadeMs) {
        SetAlphaMode(t);
        DrawBackground(2);
        SetAlphaMode(1 - t);
        DrawBackground(1);
        PresentFrame();
    }
    ClearBackground(1);
    ClearBackground(2);
    bool loaded = LoadBackgroundImage(0, resolved.c_str());
    SetAlphaMode(0);
    DrawBackground(0);
    PresentFrame();
    return loaded ? 1 : 0;
}

}  // namespace kestrel
