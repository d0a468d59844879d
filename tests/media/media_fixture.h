// Music and video tests: media made with gst-launch-1.0, and a renderer window whose sound
// goes to GStreamer's null output (so the tests pass on machines without a sound card).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gfx2d/draw_fixture.h"
#include "media/media_c.h"
#include "media/music.h"
#include "support/process.h"

namespace kestrel::test {

constexpr int kToneRate = 44100;
constexpr int kToneBlock = 1024;

// Runs a gst-launch-1.0 pipeline that writes `file`; true when the file has bytes.
inline bool Launch(const std::string& pipeline, const std::string& file) {
    RunCommand("gst-launch-1.0 -q " + pipeline + " >/dev/null 2>&1");
    return !ReadFile(file).empty();
}

// A stereo tone of about `seconds`, through `encoder` (the elements after audioconvert).
inline std::string MakeTone(const TempDir& dir, const std::string& name, double seconds,
                            const std::string& encoder) {
    std::string path = dir.File(name);
    int blocks = static_cast<int>(std::lround(seconds * kToneRate / kToneBlock));
    std::string pipeline = "audiotestsrc num-buffers=" + std::to_string(blocks) +
                           " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! " +
                           encoder + " ! filesink location='" + path + "'";
    EXPECT_TRUE(Launch(pipeline, path)) << pipeline;
    return path;
}

// SMPTE colour bars as Theora in Ogg, 25 pictures a second, with a Vorbis tone as long.
inline std::string MakeClip(const TempDir& dir, const std::string& name, int width, int height,
                            int frames) {
    constexpr int kClipRate = 25;
    std::string path = dir.File(name);
    int blocks = frames * kToneRate / kClipRate / kToneBlock;
    std::string pipeline = "oggmux name=mux ! filesink location='" + path + "' videotestsrc num-buffers=" +
                           std::to_string(frames) + " ! video/x-raw,width=" + std::to_string(width) +
                           ",height=" + std::to_string(height) +
                           ",framerate=25/1 ! videoconvert ! theoraenc ! queue ! mux. audiotestsrc num-buffers=" +
                           std::to_string(blocks) +
                           " samplesperbuffer=1024 ! audioconvert ! vorbisenc ! queue ! mux.";
    EXPECT_TRUE(Launch(pipeline, path)) << pipeline;
    return path;
}

// The error log's lines.
inline std::vector<std::string> LogLines(const std::string& logPath) {
    std::vector<std::string> lines;
    std::string text = ReadFile(logPath);
    for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class MediaWindow : public DrawWindow {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        DrawWindow::SetUp();
    }
    void TearDown() override {
        StopMusic();
        SetVideoFrameObserver(nullptr);
        SetVideoBlitsDisabled(false);
        DrawWindow::TearDown();
    }
    std::vector<std::string> Log() const { return LogLines(dir.File("ErrorLog.txt")); }
};

}  // namespace kestrel::test
