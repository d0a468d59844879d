// Framebuffer-object entry points for the off-screen surfaces, fetched on first use once the
// context names GL_EXT_framebuffer_object.
#pragma once

#include <GL/gl.h>

#include "gfx2d/render_state_c.h"

namespace kestrel {

struct FramebufferEntryPoints {
    void (*glBindRenderbufferEXT)(GLenum, GLuint) = nullptr;
    void (*glDeleteRenderbuffersEXT)(GLsizei, const GLuint*) = nullptr;
    void (*glGenRenderbuffersEXT)(GLsizei, GLuint*) = nullptr;
    void (*glRenderbufferStorageEXT)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void (*glBindFramebufferEXT)(GLenum, GLuint) = nullptr;
    void (*glDeleteFramebuffersEXT)(GLsizei, const GLuint*) = nullptr;
    void (*glGenFramebuffersEXT)(GLsizei, GLuint*) = nullptr;
    GLenum (*glCheckFramebufferStatusEXT)(GLenum) = nullptr;
    void (*glFramebufferTexture2DEXT)(GLenum, GLenum, GLenum, GLuint, GLint) = nullptr;
    void (*glFramebufferRenderbufferEXT)(GLenum, GLenum, GLenum, GLuint) = nullptr;

    bool Complete() const;   // every entry point is there
};

// The entry points for the current context; all null without the extension.
const FramebufferEntryPoints& FramebufferExt();
// Forgets them (the context is going away).
void ForgetFramebufferEntryPoints();
// Deletes a surface's framebuffer and depth buffer (context required) and clears their names.
void DeleteTargetBuffers(RenderTarget& target);
// Tests and production code may force the copy fallback.
void SetFramebuffersDisabled(bool disabled);

}  // namespace kestrel
