// Music: stopping it and its volume, and the looping that the frame presentation services.
// (PlayMusic lives beside the frame code, since it touches the pointer and the pause state.)
#include <cmath>

#include "base/log.h"
#include "media/media_c.h"
#include "media/music.h"
#include "render/renderer_c.h"

namespace kestrel {

double MediaLoopEnd = 0;
double MediaVolume = -1;
ValueString MusicPath;

namespace {

constexpr double kVolumeSteps = 1000;  // the volume scale's resolution

platform::MediaPlayer* musicPlayer = nullptr;
std::string musicName;
MediaTimer mediaTimer = RuntimeClockMs;
double loopStart = 0;          // when the music last started from its beginning
bool lengthKnown = false;      // the loop time was set from the music's real length

double MusicLoopLengthMs() {
    double length = platform::MediaLengthMs(musicPlayer);
    lengthKnown = length > 0;
    return length >= kMinMusicLoopMs ? length : kMinMusicLoopMs;
}

void StartLoop() {
    loopStart = mediaTimer();
    MediaLoopEnd = loopStart + MusicLoopLengthMs();
}

// Some formats (MP3) tell their length only once they have played a little.
void LearnLateLength() {
    if (lengthKnown || !(MediaLoopEnd > 0) || !(platform::MediaLengthMs(musicPlayer) > 0)) return;
    MediaLoopEnd = loopStart + MusicLoopLengthMs();
}

// The volume scale has 1000 steps; values outside 0 .. 1 play at its ends.
double PlayerVolume(double volume) {
    if (!(volume > 0)) return 0;
    if (volume >= 1) return 1;
    return std::trunc(volume * kVolumeSteps) / kVolumeSteps;
}

void NoticeMusicFailure() {
    std::string error;
    if (platform::MediaPollEvents(musicPlayer, &error) != platform::MediaEvent::Failed) return;
    LogMediaFailure("music", musicName.c_str(), error);
    platform::MediaClose(musicPlayer);
    musicPlayer = nullptr;
    MediaLoopEnd = 0;
}

}  // namespace

void SetMediaTimer(MediaTimer timer) {
    if (timer) mediaTimer = timer;
}

// Stops and closes the music.
void StopMusic() {
    MediaVolume = -1;
    MediaLoopEnd = 0;
    platform::MediaStop(musicPlayer);
    platform::MediaClose(musicPlayer);
    musicPlayer = nullptr;
}

// Sets the music volume, 1 = full; the same value again does nothing.
void SetMusicVolume(double volume) {
    if (volume == MediaVolume) return;
    MediaVolume = volume;
    SetMusicPlayerVolume(PlayerVolume(volume));
}

void SetMusicPlayerVolume(double volume) { platform::MediaSetVolume(musicPlayer, volume); }

platform::MediaPlayer* MusicPlayer() { return musicPlayer; }

bool StartMusic(const std::string& nativePath, const char* name) {
    platform::MediaClose(musicPlayer);
    musicName = name ? name : "";
    std::string whyNot;
    musicPlayer = platform::MediaOpen(nativePath.c_str(), false, &whyNot);
    if (!musicPlayer) {
        LogMediaFailure("music", musicName.c_str(), whyNot);
        return false;
    }
    platform::MediaSeekToStart(musicPlayer);
    platform::MediaPlay(musicPlayer);
    StartLoop();
    return true;
}

// A stream that ended before its loop time stays silent until then.
void ServiceMediaLoop() {
    if (!musicPlayer) return;
    NoticeMusicFailure();
    if (!musicPlayer) return;
    LearnLateLength();
    if (!(MediaLoopEnd > 0) || mediaTimer() < MediaLoopEnd) return;
    StartLoop();
    platform::MediaSeekToStart(musicPlayer);
    platform::MediaPlay(musicPlayer);
}

void LogMediaFailure(const char* what, const char* name, const std::string& reason) {
    std::string line = std::string("Cannot play ") + what + " \"" + (name ? name : "") + "\": " + reason;
    AppendErrorLogLine(line.c_str());
}

}  // namespace kestrel
