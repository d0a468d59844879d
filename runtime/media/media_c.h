// Music and video internals: the music's state that the frame presentation services, and the
// video playback that the video commands drive.
//
// Loop times are on the game's timer (GetTimerMs, through the frame steps).
#pragma once

#include <memory>
#include <string>

#include "platform/media.h"
#include "values/value_string.h"

namespace kestrel {

constexpr double kMinMusicLoopMs = 500;   // shorter music still loops only this often

struct MusicState {
    double loopEnd = 0;             // when the music starts again; 0 or less = no looping
    double volume = -1;             // the last volume given to the music; -1 = none since the stop
    ValueString path;               // the current music file, resolved when it was found
    platform::MediaPlayer* player = nullptr;  // null while no music is open
    std::string name;               // as the game gave it, for the error log
    double loopStart = 0;           // when the music last started from its beginning
    bool lengthKnown = false;       // the loop time was set from the music's real length
};
MusicState& Music();

// Restarts the music from its beginning once its loop end has come, and notices a music that
// failed while playing (logged, then closed). Run every frame, in every pause step and wait.
void ServiceMediaLoop();

// Opens a file as the music and plays it from the start, the loop end set from its length.
// False, after one log line naming `name`, when it cannot be played.
bool StartMusic(const std::string& nativePath, const char* name);
void SetMusicPlayerVolume(double volume);   // the player's volume (when music plays), 0 .. 1

// One line in the error log: `what` ("music", "video") named `name` cannot be played.
void LogMediaFailure(const char* what, const char* name, const std::string& reason);

// The video's place in the window: the clip scaled to fit with its shape kept, centred.
struct VideoRect {
    int x = 0, y = 0, width = 0, height = 0;
};
VideoRect FitVideo(int sourceWidth, int sourceHeight, int clientWidth, int clientHeight);

struct VideoCounts {
    long decoded = 0;   // pictures the decoder delivered
    long shown = 0;     // pictures drawn and swapped to the window
};
VideoCounts LastVideoCounts();   // of the last video played to its end or stop

// Called after a picture is drawn and before it is shown, with the count shown so far.
using VideoFrameObserver = void (*)(long shown);
void SetVideoFrameObserver(VideoFrameObserver observer);
// Tests may force the textured quad that contexts without framebuffer blits get.
void SetVideoBlitsDisabled(bool disabled);

struct VideoBlitter;

// A clip played into the window: each new picture uploaded into one texture and put into the
// fitted rectangle, black around it, then swapped. The GL state is left as it was found.
class VideoPlayback {
public:
    VideoPlayback();
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    bool Open(const std::string& nativePath, const char* name);  // false after a log line
    void FitTo(int clientWidth, int clientHeight);
    bool Start();
    // Waits a little for the next picture and shows it; at the end starts again when looped.
    // False once the clip has ended, or failed (logged).
    bool Advance(bool looped);

private:
    void Show(const platform::MediaFrame& frame);
    bool Upload(const platform::MediaFrame& frame);
    void PutPicture(const platform::MediaFrame& frame);

    platform::MediaPlayer* player = nullptr;
    std::string name;
    VideoRect rect;
    int clientWidth = 0, clientHeight = 0;
    unsigned texture = 0;
    int textureWidth = 0, textureHeight = 0;
    std::unique_ptr<VideoBlitter> blitter;
    long shown = 0;
};

}  // namespace kestrel
