// Platform media: a player for one music file or video clip. The backend decodes on threads of
// its own; everything here is called from the game thread and waits only a bounded time.
//
// Sound goes to the default output device; without one (or when SDL_AUDIODRIVER names the
// dummy or disk driver) it goes to a null output that still keeps time, so positions advance
// and ends arrive as they would with sound.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel::platform {

struct MediaPlayer;  // one open file, from MediaOpen until MediaClose

// The newest decoded picture: BGRA bytes (the byte order of an X11 or OpenGL window, so it
// reaches the screen without a conversion), top row first. Valid until MediaReleaseFrame,
// the next MediaTakeFrame or MediaClose of its player.
struct MediaFrame {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes from one row to the next
};

enum class MediaEvent { None, Ended, Failed };

// Opens a file and prepares it paused at its start. Pictures are decoded only when withVideo.
// Null when the file cannot be played, with the reason in *whyNot (naming the missing decoder
// when the backend knows it).
MediaPlayer* MediaOpen(const char* path, bool withVideo, std::string* whyNot);
void MediaClose(MediaPlayer* player);            // stops and frees; null is allowed
bool MediaPlay(MediaPlayer* player);             // plays on from where it stands
bool MediaPause(MediaPlayer* player);
void MediaStop(MediaPlayer* player);             // stops and lets go of the output; Play restarts
bool MediaSeekToStart(MediaPlayer* player);      // back to the start, done when it returns
double MediaPositionMs(MediaPlayer* player);     // -1 when not known
double MediaLengthMs(MediaPlayer* player);       // -1 when not known (yet)
void MediaSetVolume(MediaPlayer* player, double volume);  // linear, 0 .. 1
bool MediaVideoSize(MediaPlayer* player, int* width, int* height);  // false without pictures
// True when a new picture came, waiting for one up to waitMs (so a playback loop need not poll).
bool MediaTakeFrame(MediaPlayer* player, MediaFrame* frame, double waitMs);
// Gives the picture back as soon as it is used: the decoder may need it for the next one.
void MediaReleaseFrame(MediaPlayer* player);
long MediaFramesDecoded(MediaPlayer* player);    // pictures decoded so far, shown or not
// The first end or failure reported since the last call; *error tells why a player failed.
MediaEvent MediaPollEvents(MediaPlayer* player, std::string* error);

}  // namespace kestrel::platform
