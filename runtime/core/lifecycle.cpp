// The runtime's wiring: the links the floors below get from the core, and the window's release
// and reset lists. Start-up and the ending themselves are written out in order in
// RuntimeStartup (startup.cpp) and RuntimeShutdown (ending.cpp).
#include "core/lifecycle_c.h"

#include <cstdlib>
#include <utility>

#include "base/errors.h"
#include "core/frame.h"
#include "core/input.h"
#include "core/input_c.h"
#include "core/program.h"
#include "core/runtime_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/frame_record_c.h"
#include "gfx2d/render_state_c.h"
#include "gfx2d/sprite_table_c.h"
#include "render/frame_steps_c.h"
#include "scene/scene_c.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

bool KeyCharOrButtonDown() { return KeyCharDown() || AnyMouseButton(); }

bool PointerIsShown() { return Input && Input->pointerVisible; }

void ShowPointerFromStep(bool shown) { ShowPointer(shown ? 1 : 0); }

void Resume() { Core().paused = 0; }

// Videos go to the window with the second texture unit off.
void DrawingBackOnScreen() {
    ReturnDrawingToScreen();
    BindSlot(-1);
}

// The scene wears a sprite's picture over the part of the texture the picture covers.
bool SpriteTextureForScene(int slot, SpriteTexture& texture) {
    if (slot < 0 || slot >= kSlotCount) return false;
    const SpriteSlot& sprite = Sprites().slots[slot];
    if (sprite.texture == 0 || sprite.textureWidth <= 0 || sprite.textureHeight <= 0) return false;
    texture.texture = sprite.texture;
    texture.coveredU = double(sprite.width) / sprite.textureWidth;
    texture.coveredV = double(sprite.height) / sprite.textureHeight;
    return true;
}

FrameSteps CoreFrameSteps() {
    FrameSteps steps;
    steps.presentFrame = PresentFrame;
    steps.dispatchEvents = DispatchPendingEvents;
    steps.keyOrButtonDown = KeyCharOrButtonDown;
    steps.pointerShown = PointerIsShown;
    steps.showPointer = ShowPointerFromStep;
    steps.resumeFrames = Resume;
    steps.timerMs = GetTimerMs;
    steps.drawToScreen = DrawingBackOnScreen;
    return steps;
}

}  // namespace

void LinkRuntimeFloors() {
    static bool linked = false;
    if (linked) return;
    linked = true;
    SetProgramEndRoutine(EndProgram);
    InstallFrameSteps(CoreFrameSteps());
    InstallSceneLinks({SpriteTextureForScene, DrawingImmediately});
    SetDebugFlagReader([] { return Core().settings.debugMode != 0; });
    // Registered before any file is opened, so that it runs after the write-backs at exit.
    std::atexit(ReleaseLoadedLibraries);
}

OpenGLDurudozi* NewRenderer() {
    WindowLifecycle lifecycle;
    // The recorded frame goes first: nothing may draw it with the textures about to go.
    lifecycle.release = {ForgetRecordedFrames, ReleaseRenderStateWithWindow, ReleaseSpriteTextures,
                         ReleaseSceneWithWindow};
    lifecycle.reset = {ResetRenderStateForWindow};
    return new OpenGLDurudozi(std::move(lifecycle));
}

}  // namespace kestrel
