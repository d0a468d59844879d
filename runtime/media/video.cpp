// Video playback into the game window: the fit rule, and each decoded picture uploaded into
// one texture and put into the fitted rectangle over black, by a framebuffer blit where the
// context has one, else as a textured quad. (The commands that block on it live beside the
// frame code, since they read keys and buttons.)
#include <GL/gl.h>

#include <cstdint>
#include <memory>

#include "media/media_c.h"
#include "platform/window.h"
#include "render/gl_functions_c.h"

namespace kestrel {

namespace {

VideoCounts lastCounts;
VideoFrameObserver frameObserver = nullptr;
bool blitsDisabled = false;

constexpr int kBytesPerPixel = 4;
// How long one pass of the video loop waits for a picture: also how late a key may be seen.
constexpr double kPictureWaitMs = 10;

int PowerOfTwoAtLeast(int n) {
    int size = 1;
    while (size < n) size *= 2;
    return size;
}

int MaxTextureSize() {
    static GLint size = 0;
    if (size == 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

}  // namespace

// A same-size blit of the texture's framebuffer is a plain copy even on a software renderer,
// where a textured quad is drawn pixel by pixel.
struct VideoBlitter {
    GLuint framebuffer = 0;
    bool usable = false;

    void Load() {
        const GlFunctions& gl = Gl();
        usable = !blitsDisabled && gl.Complete("GL_EXT_framebuffer_object") &&
                 gl.Complete("GL_EXT_framebuffer_blit");
    }
    // The texture as the read framebuffer; when that is incomplete, the quad from then on.
    void Attach(GLuint texture) {
        if (!usable) return;
        const GlFunctions& gl = Gl();
        if (!framebuffer) gl.glGenFramebuffersEXT(1, &framebuffer);
        GLint read = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
        gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebuffer);
        gl.glFramebufferTexture2DEXT(GL_READ_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
        usable = gl.glCheckFramebufferStatusEXT(GL_READ_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
        gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(read));
    }
    // The picture's rows go top down, the window's bottom up.
    void Show(int width, int height, const VideoRect& r, int clientHeight, GLenum filter) {
        const GlFunctions& gl = Gl();
        GLint read = 0, draw = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &read);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &draw);
        gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, framebuffer);
        gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
        gl.glBlitFramebufferEXT(0, 0, width, height, r.x, clientHeight - r.y, r.x + r.width,
                                clientHeight - r.y - r.height, GL_COLOR_BUFFER_BIT, filter);
        gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(read));
        gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, static_cast<GLuint>(draw));
    }
    void Release() {
        const GlFunctions& gl = Gl();
        if (framebuffer && platform::WindowIsOpen() && gl.glDeleteFramebuffersEXT)
            gl.glDeleteFramebuffersEXT(1, &framebuffer);
        framebuffer = 0;
    }
};

namespace {

void DrawTexturedRect(const VideoRect& r, float s1, float t1) {
    float x0 = float(r.x), y0 = float(r.y), x1 = float(r.x + r.width), y1 = float(r.y + r.height);
    const float corners[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, t1}, {x1, y1, s1, t1}, {x1, y0, s1, 0}};
    glBegin(GL_QUADS);
    for (const auto& c : corners) {
        glTexCoord2f(c[2], c[3]);
        glVertex2f(c[0], c[1]);
    }
    glEnd();
}

// The whole window as a plain 2D target; the game's GL state is kept aside until Leave.
void EnterWindowDrawing(int width, int height) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glViewport(0, 0, width, height);
    for (GLenum cap : {GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                       GL_LIGHTING, GL_FOG})
        glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void LeaveWindowDrawing() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

}  // namespace

// Exact in integers: the side that limits the scale fills the client area, the other is cut
// down to a whole pixel.
VideoRect FitVideo(int sourceWidth, int sourceHeight, int clientWidth, int clientHeight) {
    VideoRect r;
    if (sourceWidth <= 0 || sourceHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return r;
    int64_t sw = sourceWidth, sh = sourceHeight, cw = clientWidth, ch = clientHeight;
    if (cw * sh <= ch * sw) {
        r.width = clientWidth;
        r.height = static_cast<int>(sh * cw / sw);
    } else {
        r.width = static_cast<int>(sw * ch / sh);
        r.height = clientHeight;
    }
    r.x = (clientWidth - r.width) / 2;
    r.y = (clientHeight - r.height) / 2;
    return r;
}

VideoCounts LastVideoCounts() { return lastCounts; }

void SetVideoFrameObserver(VideoFrameObserver observer) { frameObserver = observer; }

void SetVideoBlitsDisabled(bool disabled) { blitsDisabled = disabled; }

VideoPlayback::VideoPlayback() : blitter(std::make_unique<VideoBlitter>()) {}

VideoPlayback::~VideoPlayback() {
    if (player) lastCounts = {platform::MediaFramesDecoded(player), shown};
    platform::MediaStop(player);
    platform::MediaClose(player);
    blitter->Release();
    if (texture && platform::WindowIsOpen()) {
        GLuint name = texture;
        glDeleteTextures(1, &name);
    }
}

bool VideoPlayback::Open(const std::string& nativePath, const char* clipName) {
    name = clipName ? clipName : "";
    std::string whyNot;
    player = platform::MediaOpen(nativePath.c_str(), true, &whyNot);
    if (!player) LogMediaFailure("video", name.c_str(), whyNot);
    return player != nullptr;
}

void VideoPlayback::FitTo(int width, int height) {
    clientWidth = width;
    clientHeight = height;
    int sourceWidth = 0, sourceHeight = 0;
    platform::MediaVideoSize(player, &sourceWidth, &sourceHeight);
    rect = FitVideo(sourceWidth, sourceHeight, width, height);
}

bool VideoPlayback::Start() {
    blitter->Load();
    return platform::MediaPlay(player);
}

// The last picture may still wait in the sink when the end is reported, so pictures first.
bool VideoPlayback::Advance(bool looped) {
    platform::MediaFrame frame;
    if (platform::MediaTakeFrame(player, &frame, kPictureWaitMs)) {
        Show(frame);
        platform::MediaReleaseFrame(player);
    }
    std::string error;
    switch (platform::MediaPollEvents(player, &error)) {
        case platform::MediaEvent::Failed: LogMediaFailure("video", name.c_str(), error); return false;
        case platform::MediaEvent::Ended:
            return looped && platform::MediaSeekToStart(player) && platform::MediaPlay(player);
        default: return true;
    }
}

// Texture sides stay powers of two, as everywhere in the runtime's drawing. Pictures come in
// the window's byte order (BGRA), so neither the upload nor a blit converts a texel.
bool VideoPlayback::Upload(const platform::MediaFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.width > MaxTextureSize() ||
        frame.height > MaxTextureSize() || frame.stride < frame.width * kBytesPerPixel ||
        frame.stride % kBytesPerPixel != 0)
        return false;
    if (!texture) {
        GLuint made = 0;
        glGenTextures(1, &made);
        texture = made;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    if (frame.width > textureWidth || frame.height > textureHeight) {
        textureWidth = PowerOfTwoAtLeast(frame.width);
        textureHeight = PowerOfTwoAtLeast(frame.height);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        blitter->Attach(texture);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, kBytesPerPixel);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.stride / kBytesPerPixel);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels);
    return true;
}

// At its own size a picture needs no filtering, which a software renderer feels.
void VideoPlayback::PutPicture(const platform::MediaFrame& frame) {
    GLenum filter = rect.width == frame.width && rect.height == frame.height ? GL_NEAREST : GL_LINEAR;
    if (blitter->usable) {
        blitter->Show(frame.width, frame.height, rect, clientHeight, filter);
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    DrawTexturedRect(rect, float(frame.width) / float(textureWidth), float(frame.height) / float(textureHeight));
}

void VideoPlayback::Show(const platform::MediaFrame& frame) {
    EnterWindowDrawing(clientWidth, clientHeight);
    if (rect.x > 0 || rect.y > 0 || rect.width < clientWidth || rect.height < clientHeight) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (Upload(frame)) PutPicture(frame);
    LeaveWindowDrawing();
    ++shown;
    if (frameObserver) frameObserver(shown);
    platform::WindowSwap();
}

}  // namespace kestrel
