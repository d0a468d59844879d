// Music: stopping it and its volume, and the looping that the frame presentation services.
// (Starting it is in playback.cpp, beside the video.)
#include <cmath>

#include "base/log.h"
#include "media/media_c.h"
#include "media/music.h"
#include "render/frame_steps_c.h"

namespace kestrel {

MusicState& Music() {
    static MusicState* state = new MusicState();
    return *state;
}

namespace {

constexpr double kVolumeSteps = 1000;  // the volume scale's resolution

double MusicLoopLengthMs() {
    MusicState& music = Music();
    double length = platform::MediaLengthMs(music.player);
    music.lengthKnown = length > 0;
    return length >= kMinMusicLoopMs ? length : kMinMusicLoopMs;
}

void StartLoop() {
    MusicState& music = Music();
    music.loopStart = FrameTimerMs();
    music.loopEnd = music.loopStart + MusicLoopLengthMs();
}

// Some formats (MP3) tell their length only once they have played a little.
void LearnLateLength() {
    MusicState& music = Music();
    if (music.lengthKnown || !(music.loopEnd > 0) || !(platform::MediaLengthMs(music.player) > 0)) return;
    music.loopEnd = music.loopStart + MusicLoopLengthMs();
}

// The volume scale has 1000 steps; values outside 0 .. 1 play at its ends.
double PlayerVolume(double volume) {
    if (!(volume > 0)) return 0;
    if (volume >= 1) return 1;
    return std::trunc(volume * kVolumeSteps) / kVolumeSteps;
}

void NoticeMusicFailure() {
    MusicState& music = Music();
    std::string error;
    if (platform::MediaPollEvents(music.player, &error) != platform::MediaEvent::Failed) return;
    LogMediaFailure("music", music.name.c_str(), error);
    platform::MediaClose(music.player);
    music.player = nullptr;
    music.loopEnd = 0;
}

}  // namespace

// Stops and closes the music.
void StopMusic() {
    MusicState& music = Music();
    music.volume = -1;
    music.loopEnd = 0;
    platform::MediaStop(music.player);
    platform::MediaClose(music.player);
    music.player = nullptr;
}

// Sets the music volume, 1 = full; the same value again does nothing.
void SetMusicVolume(double volume) {
    if (volume == Music().volume) return;
    Music().volume = volume;
    SetMusicPlayerVolume(PlayerVolume(volume));
}

void SetMusicPlayerVolume(double volume) { platform::MediaSetVolume(Music().player, volume); }

bool StartMusic(const std::string& nativePath, const char* name) {
    MusicState& music = Music();
    platform::MediaClose(music.player);
    music.name = name ? name : "";
    std::string whyNot;
    music.player = platform::MediaOpen(nativePath.c_str(), false, &whyNot);
    if (!music.player) {
        LogMediaFailure("music", music.name.c_str(), whyNot);
        return false;
    }
    platform::MediaSeekToStart(music.player);
    platform::MediaPlay(music.player);
    StartLoop();
    return true;
}

// A stream that ended before its loop time stays silent until then.
void ServiceMediaLoop() {
    MusicState& music = Music();
    if (!music.player) return;
    NoticeMusicFailure();
    if (!music.player) return;
    LearnLateLength();
    if (!(music.loopEnd > 0) || FrameTimerMs() < music.loopEnd) return;
    StartLoop();
    platform::MediaSeekToStart(music.player);
    platform::MediaPlay(music.player);
}

void LogMediaFailure(const char* what, const char* name, const std::string& reason) {
    std::string line = std::string("Cannot play ") + what + " \"" + (name ? name : "") + "\": " + reason;
    AppendErrorLogLine(line.c_str());
}

}  // namespace kestrel
