// The OpenGL extension entry points the runtime uses, listed once. Each row names the
// extension that must be present, the return type, the entry point and its parameters; the
// table of pointers and the loader are both made from this list.
#pragma once

#include <GL/gl.h>

#define KESTREL_GL_EXTENSION_FUNCTIONS(X)                                                    \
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
    X(GL_ARB_fragment_program, void, glUniform1iARB, (GLint, GLint))

namespace kestrel {

// Extension entry points, null until the context names their extension.
struct GlExtensions {
#define KESTREL_GL_POINTER(extension, result, name, parameters) result(*name) parameters = nullptr;
    KESTREL_GL_EXTENSION_FUNCTIONS(KESTREL_GL_POINTER)
#undef KESTREL_GL_POINTER
};
extern GlExtensions GlExt;

}  // namespace kestrel
