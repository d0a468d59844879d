// Framebuffer objects for the off-screen surfaces, used where the context names
// GL_EXT_framebuffer_object and all of its entry points were found.
#pragma once

#include "gfx2d/render_state_c.h"

namespace kestrel {

// Deletes a surface's framebuffer and depth buffer (context required) and clears their names.
void DeleteTargetBuffers(RenderTarget& target);
// Tests and production code may force the copy fallback.
void SetFramebuffersDisabled(bool disabled);

}  // namespace kestrel
