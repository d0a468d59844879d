// Video playback: a 640x480 clip of 10 s at 30 pictures a second (Theora with a Vorbis tone),
// played by PlayVideo into a 640x480 window, against gst-launch-1.0's playbin playing the same
// clip with ximagesink on the same display. Both send the sound to a null output. Prints the
// pictures decoded and shown and the CPU time of each, and last
// `video: shown/decoded = R, cpu ours/gst = C`.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/media_c.h"
#include "media/music.h"
#include "platform/clock.h"
#include "render/renderer_c.h"

extern char** environ;

using namespace kestrel;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPictures = 300;       // 10 s at 30 a second
constexpr int kToneBlocks = 431;     // 10 s of 1024-sample blocks at 44100 Hz

bool MakeClip(const std::string& path) {
    std::string command =
        "gst-launch-1.0 -q oggmux name=mux ! filesink location='" + path + "' videotestsrc num-buffers=" +
        std::to_string(kPictures) + " horizontal-speed=4 ! video/x-raw,width=" + std::to_string(kWidth) +
        ",height=" + std::to_string(kHeight) +
        ",framerate=30/1 ! videoconvert ! theoraenc ! queue ! mux. audiotestsrc num-buffers=" +
        std::to_string(kToneBlocks) + " samplesperbuffer=1024 ! audioconvert ! vorbisenc ! queue ! mux.";
    return std::system(command.c_str()) == 0;
}

double CpuMsOf(const rusage& usage) {
    return usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 + usage.ru_stime.tv_sec * 1000.0 +
           usage.ru_stime.tv_usec / 1000.0;
}

// CPU time of gst-launch-1.0 playing the clip to an X window; -1 when it could not run.
double ReferenceCpuMs(const std::string& path) {
    std::string uri = "uri=file://" + path;
    const char* argv[] = {"gst-launch-1.0", "-q", "playbin", uri.c_str(), "video-sink=ximagesink",
                          "audio-sink=fakesink", nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return CpuMsOf(usage);
}

}  // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char folder[] = "/tmp/kestrel-bench-video-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    std::string clip = std::string(folder) + "/clip.ogv";
    if (!MakeClip(clip)) {
        std::fprintf(stderr, "video: gst-launch-1.0 could not make the clip\n");
        return 1;
    }
    auto* renderer = new OpenGLDurudozi();
    Renderer = renderer;
    if (!renderer->CreateGLWindow(kWidth, kHeight, 0, 60, 0)) {
        std::fprintf(stderr, "video: no OpenGL window (run under xvfb-run)\n");
        return 1;
    }
    double cpu0 = platform::ProcessCpuMs();
    double wall0 = platform::MonotonicMs();
    double result = PlayVideo(clip.c_str());
    double oursCpu = platform::ProcessCpuMs() - cpu0;
    double oursWall = platform::MonotonicMs() - wall0;
    VideoCounts counts = LastVideoCounts();
    delete renderer;
    Renderer = nullptr;

    double gstCpu = ReferenceCpuMs(clip);
    std::remove(clip.c_str());
    rmdir(folder);
    if (result != 0 || counts.decoded <= 0 || gstCpu <= 0) {
        std::fprintf(stderr, "video: a run failed (PlayVideo %g, %ld decoded, gst cpu %g ms)\n", result,
                     counts.decoded, gstCpu);
        return 1;
    }
    std::printf("ours   %ld decoded, %ld shown, %.0f ms wall, %.0f ms cpu\n", counts.decoded, counts.shown,
                oursWall, oursCpu);
    std::printf("gst    playbin with ximagesink, %.0f ms cpu\n", gstCpu);
    std::printf("video: shown/decoded = %.3f, cpu ours/gst = %.3f\n", double(counts.shown) / counts.decoded,
                oursCpu / gstCpu);
    return 0;
}
