// OpenGLDurudozi: the one renderer object. It owns the window, the OpenGL context, the
// full-screen state, the frame clock and the extension entry points. The drawing families
// keep their state beside it and are released through it.
#pragma once

#include <GL/gl.h>

namespace kestrel {

// Extension entry points, null until the context offers their extension.
struct GlExtensions {
    void (*glActiveTextureARB)(GLenum) = nullptr;
    void (*glMultiTexCoord2fARB)(GLenum, GLfloat, GLfloat) = nullptr;
    void (*glClientActiveTextureARB)(GLenum) = nullptr;
    void (*glGenBuffersARB)(GLsizei, GLuint*) = nullptr;
    void (*glBindBufferARB)(GLenum, GLuint) = nullptr;
    void (*glBufferDataARB)(GLenum, long, const void*, GLenum) = nullptr;
    void (*glDeleteBuffersARB)(GLsizei, const GLuint*) = nullptr;
    void* (*glMapBufferARB)(GLenum, GLenum) = nullptr;
    GLboolean (*glUnmapBufferARB)(GLenum) = nullptr;
    void (*glGetBufferParameterivARB)(GLenum, GLenum, GLint*) = nullptr;
    unsigned (*glCreateProgramObjectARB)() = nullptr;
    void (*glDeleteObjectARB)(unsigned) = nullptr;
    unsigned (*glCreateShaderObjectARB)(GLenum) = nullptr;
    void (*glShaderSourceARB)(unsigned, GLsizei, const char**, const GLint*) = nullptr;
    void (*glCompileShaderARB)(unsigned) = nullptr;
    void (*glGetObjectParameterivARB)(unsigned, GLenum, GLint*) = nullptr;
    void (*glAttachObjectARB)(unsigned, unsigned) = nullptr;
    void (*glGetInfoLogARB)(unsigned, GLsizei, GLsizei*, char*) = nullptr;
    void (*glLinkProgramARB)(unsigned) = nullptr;
    void (*glUseProgramObjectARB)(unsigned) = nullptr;
    GLint (*glGetUniformLocationARB)(unsigned, const char*) = nullptr;
    void (*glUniform1fARB)(GLint, GLfloat) = nullptr;
    void (*glUniform1iARB)(GLint, GLint) = nullptr;
};
extern GlExtensions GlExt;

class OpenGLDurudozi {
public:
    OpenGLDurudozi();
    virtual ~OpenGLDurudozi();
    OpenGLDurudozi(const OpenGLDurudozi&) = delete;
    OpenGLDurudozi& operator=(const OpenGLDurudozi&) = delete;

    double ClockMs() const;                  // the runtime's millisecond clock
    bool CreateGLWindow(int width, int height, int bits, int rate, int samples);
    bool EnterFullscreen();                  // false (and windowed) when the mode cannot be had
    bool LeaveFullscreen();
    bool HideGLWindow();
    void ReleaseGLWindow();                  // frees the GL objects and destroys the window
    void SetFrameRate(int rate);             // 1000 / rate, or 2 ms for 0 or less
    bool PumpMessages();                     // dispatches every pending event; always true
    double SwapAndPace();                    // shows the frame on the grid; ms waited + 1

    bool hwnd = false;               // a window exists
    int screenWidth = 0;             // client size; also the full-screen mode size
    int screenHeight = 0;
    int colourBits = 0;
    bool isFullscreen = false;
    int samples = 0;                 // multisample samples in use
    bool contextReady = false;       // a window and a current context exist
    double nextFrameTime = 0;        // earliest clock reading at which the next swap returns
    double frameTimeMs = 0;          // frame period
    bool alphaBits = false;          // the frame buffer was asked for alpha bits

private:
    bool OpenWindowWithSamples(int width, int height);
    void WarnIfSoftwareRenderer();
    void LoadExtensions();
    void WaitForGridPoint();
};

// Drawing families register here what the renderer must release with its window.
using ReleaseHook = void (*)(bool contextReady);
void AddRenderReleaseHook(ReleaseHook hook);

// The renderer's clock reading, for code that has no renderer at hand.
double RuntimeClockMs();

}  // namespace kestrel
