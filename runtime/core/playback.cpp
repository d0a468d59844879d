// Starting music and playing video: the media commands that reach into the pointer, the pause
// state, the keys and the event pump, so they live beside the frame code.
#include <string>

#include "base/errors.h"
#include "core/frame.h"
#include "core/input.h"
#include "core/input_c.h"
#include "core/runtime_c.h"
#include "data/data_files_c.h"
#include "gfx2d/drawing_c.h"
#include "gfx2d/render_state_c.h"
#include "media/media_c.h"
#include "media/music.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace kestrel {

namespace {

constexpr double kKeyWaitPassMs = 5;  // the wait for keys and buttons to be let go

// Loop times are measured on the game's timer.
[[maybe_unused]] const bool mediaTimed = (SetMediaTimer(GetTimerMs), true);

bool PointerVisible() { return Input && Input->pointerVisible; }

bool KeyOrButtonDown() { return KeyCharDown() || AnyMouseButton(); }

// So the key or click that started the video does not stop it at once.
void WaitForKeysAndButtonsUp() {
    while (KeyOrButtonDown()) {
        Renderer->PumpMessages();
        platform::SleepFor(kKeyWaitPassMs);
    }
}

void RunVideo(VideoPlayback& video, bool looped) {
    for (;;) {
        if (KeyOrButtonDown()) return;
        ServiceMediaLoop();
        Renderer->PumpMessages();
        if (!video.Advance(looped)) return;
    }
}

double PlayClip(const ValueString& file, bool looped) {
    std::string resolved;
    if (!ResolveDataFile(DataShoebox, file.CStr(), resolved) || !Renderer || !Renderer->OwnsWindow())
        return kErrorFileAccess;
    // The pictures go to the window with the second texture unit off; every other GL setting
    // of the game's drawing is kept across the video.
    ReturnDrawingToScreen();
    BindSlot(-1);
    VideoPlayback video;
    if (!video.Open(resolved, file.CStr())) return 0;
    int width = 0, height = 0;
    platform::WindowGetSize(&width, &height);
    video.FitTo(width, height);
    WaitForKeysAndButtonsUp();
    if (video.Start()) RunVideo(video, looped);
    return 0;
}

}  // namespace

// Starts the file as looping music; a file that is not found stops the music and says nothing.
void PlayMusic(const ValueString& file) {
    StopMusic();
    MusicPath = file;
    std::string resolved;
    if (!ResolveDataFile(DataShoebox, file.CStr(), resolved)) return;
    MusicPath = resolved.c_str();
    bool pointerWasVisible = PointerVisible();
    ShowPointer(0);
    StartMusic(resolved, file.CStr());
    ShowPointer(pointerWasVisible ? 1 : 0);
    if (MediaVolume != 1) {
        MediaVolume = 1;
        SetMusicPlayerVolume(1);
    }
    Paused = 0;
    // The mouse passes through the shared level and back to being taken.
    if (!PointerVisible()) {
        ShowPointer(1);
        ShowPointer(0);
    }
}

// Plays a clip once over the window; 0, or 3 when the file is not found.
double PlayVideo(const ValueString& file) { return PlayClip(file, false); }

// Plays a clip again and again until a key or a mouse button; 0, or 3 when not found.
double PlayVideoLooped(const ValueString& file) { return PlayClip(file, true); }

}  // namespace kestrel
