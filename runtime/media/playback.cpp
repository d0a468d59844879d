// Starting music and playing video: the media commands that pass the pointer and the pause
// state through the frame steps, and keep the window answered while a clip plays.
#include <string>

#include "base/errors.h"
#include "data/data_files_c.h"
#include "media/media_c.h"
#include "media/music.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/frame_steps_c.h"
#include "render/renderer_c.h"

namespace kestrel {

namespace {

constexpr double kKeyWaitPassMs = 5;  // the wait for keys and buttons to be let go

// So the key or click that started the video does not stop it at once.
void WaitForKeysAndButtonsUp() {
    while (KeyOrButtonDown()) {
        DispatchWindowEvents();
        platform::SleepFor(kKeyWaitPassMs);
    }
}

void RunVideo(VideoPlayback& video, bool looped) {
    for (;;) {
        if (KeyOrButtonDown()) return;
        ServiceMediaLoop();
        DispatchWindowEvents();
        if (!video.Advance(looped)) return;
    }
}

double PlayClip(const ValueString& file, bool looped) {
    std::string resolved;
    if (!ResolveDataFile(DataShoebox, file.CStr(), resolved) || !Renderer || !Renderer->OwnsWindow())
        return kErrorFileAccess;
    // The pictures go to the window with the second texture unit off; every other GL setting
    // of the game's drawing is kept across the video.
    DrawToScreen();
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
    MusicState& music = Music();
    music.path = file;
    std::string resolved;
    if (!ResolveDataFile(DataShoebox, file.CStr(), resolved)) return;
    music.path = resolved.c_str();
    bool pointerWasShown = PointerShown();
    ShowPointerStep(false);
    StartMusic(resolved, file.CStr());
    ShowPointerStep(pointerWasShown);
    if (music.volume != 1) {
        music.volume = 1;
        SetMusicPlayerVolume(1);
    }
    ResumeFrames();
    // The mouse passes through the shared level and back to being taken.
    if (!PointerShown()) {
        ShowPointerStep(true);
        ShowPointerStep(false);
    }
}

// Plays a clip once over the window; 0, or 3 when the file is not found.
double PlayVideo(const ValueString& file) { return PlayClip(file, false); }

// Plays a clip again and again until a key or a mouse button; 0, or 3 when not found.
double PlayVideoLooped(const ValueString& file) { return PlayClip(file, true); }

}  // namespace kestrel
