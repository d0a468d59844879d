// The OpenGL extension entry points the runtime uses, listed once. Each row names the
// extension that must be present, the return type, the entry point and its parameters; the
// table of pointers and the loader are both made from this list.
#pragma once

#include <GL/gl.h>

#include <string_view>

#define KESTREL_GL_FUNCTIONS(X)                                                              \
    X(GL_ARB_multitexture, void, glActiveTextureARB, (GLenum))                               \
    X(GL_ARB_multitexture, void, glMultiTexCoord2fARB, (GLenum, GLfloat, GLfloat))           \
    X(GL_ARB_multitexture, void, glClientActiveTextureARB, (GLenum))                         \
    X(GL_ARB_multitexture, void, glGenBuffersARB, (GLsizei, GLuint*))                        \
    X(GL_ARB_multitexture, void, glBindBufferARB, (GLenum, GLuint))                          \
    X(GL_ARB_multitexture, void, glBufferDataARB, (GLenum, long, const void*, GLenum))       \
    X(GL_ARB_multitexture, void, glDeleteBuffersARB, (GLsizei, const GLuint*))               \
    X(GL_ARB_multitexture, void*, glMapBufferARB, (GLenum, GLenum))                          \
    X(GL_ARB_multitexture, GLboolean, glUnmapBufferARB, (GLenum))                            \
    X(GL_ARB_multitexture, void, glGetBufferParameterivARB, (GLenum, GLenum, GLint*))        \
    X(GL_ARB_fragment_program, unsigned, glCreateProgramObjectARB, ())                       \
    X(GL_ARB_fragment_program, void, glDeleteObjectARB, (unsigned))                          \
    X(GL_ARB_fragment_program, unsigned, glCreateShaderObjectARB, (GLenum))                  \
    X(GL_ARB_fragment_program, void, glShaderSourceARB,                                      \
      (unsigned, GLsizei, const char**, const GLint*))                                       \
    X(GL_ARB_fragment_program, void, glCompileShaderARB, (unsigned))                         \
    X(GL_ARB_fragment_program, void, glGetObjectParameterivARB, (unsigned, GLenum, GLint*))  \
    X(GL_ARB_fragment_program, void, glAttachObjectARB, (unsigned, unsigned))                \
    X(GL_ARB_fragment_program, void, glGetInfoLogARB, (unsigned, GLsizei, GLsizei*, char*))  \
    X(GL_ARB_fragment_program, void, glLinkProgramARB, (unsigned))                           \
    X(GL_ARB_fragment_program, void, glUseProgramObjectARB, (unsigned))                      \
    X(GL_ARB_fragment_program, GLint, glGetUniformLocationARB, (unsigned, const char*))      \
    X(GL_ARB_fragment_program, void, glUniform1fARB, (GLint, GLfloat))                       \
    X(GL_ARB_fragment_program, void, glUniform1iARB, (GLint, GLint))                         \
    X(GL_EXT_framebuffer_object, void, glBindRenderbufferEXT, (GLenum, GLuint))              \
    X(GL_EXT_framebuffer_object, void, glDeleteRenderbuffersEXT, (GLsizei, const GLuint*))   \
    X(GL_EXT_framebuffer_object, void, glGenRenderbuffersEXT, (GLsizei, GLuint*))            \
    X(GL_EXT_framebuffer_object, void, glRenderbufferStorageEXT,                             \
      (GLenum, GLenum, GLsizei, GLsizei))                                                    \
    X(GL_EXT_framebuffer_object, void, glBindFramebufferEXT, (GLenum, GLuint))               \
    X(GL_EXT_framebuffer_object, void, glDeleteFramebuffersEXT, (GLsizei, const GLuint*))    \
    X(GL_EXT_framebuffer_object, void, glGenFramebuffersEXT, (GLsizei, GLuint*))             \
    X(GL_EXT_framebuffer_object, GLenum, glCheckFramebufferStatusEXT, (GLenum))              \
    X(GL_EXT_framebuffer_object, void, glFramebufferTexture2DEXT,                            \
      (GLenum, GLenum, GLenum, GLuint, GLint))                                               \
    X(GL_EXT_framebuffer_object, void, glFramebufferRenderbufferEXT,                         \
      (GLenum, GLenum, GLenum, GLuint))                                                      \
    X(GL_EXT_framebuffer_blit, void, glBlitFramebufferEXT,                                   \
      (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))

namespace kestrel {

// Extension entry points, null until the context names their extension.
struct GlFunctions {
#define KESTREL_GL_POINTER(extension, result, name, parameters) result(*name) parameters = nullptr;
    KESTREL_GL_FUNCTIONS(KESTREL_GL_POINTER)
#undef KESTREL_GL_POINTER

    // Every entry point listed for `extension` is there (false for an extension not listed).
    bool Complete(std::string_view extension) const;
};

// The entry points of the renderer's context; all null while it has no window.
const GlFunctions& Gl();
// The renderer loads them once its window is made, and forgets them when it is released.
void LoadGlFunctions();
void ForgetGlFunctions();

// `name` is a whole word of a space-separated extension list (which may start or end with
// spaces); an empty name never is.
bool ExtensionListHas(std::string_view list, std::string_view name);

}  // namespace kestrel
