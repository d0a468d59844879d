// Shared by the system-service tests: helper programs that print where they listen, and a
// game window whose pumped events the test sees, to show that a waiting command keeps pumping.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "platform/window.h"
#include "render/frame_steps_c.h"
#include "render/renderer_c.h"
#include "support/process.h"

namespace kestrel::test {

// A child program that prints "... port N ..." once it listens; killed when the object goes.
class ListeningProcess {
public:
    ListeningProcess(const std::vector<std::string>& argv, const std::string& outputFile)
        : process(argv, {}, outputFile) {
        static const std::regex portPattern("port (\\d+)");
        std::smatch match;
        for (int attempt = 0; attempt < 200 && port == 0; ++attempt) {
            std::string output = process.Output();
            if (std::regex_search(output, match, portPattern)) port = std::stoi(match[1]);
            else SleepSeconds(0.05);
        }
    }
    int port = 0;
    std::string Output() const { return process.Output(); }

private:
    ChildProcess process;
};

// The window a renderer opens on the test display; a close request reaching the pumped event
// queue creates the flag file, which the helper programs wait for.
class PumpedWindow {
public:
    explicit PumpedWindow(const std::string& flagFile) {
        FlagFile() = flagFile;
        renderer = std::make_unique<OpenGLDurudozi>();
        Renderer = renderer.get();
        opened = renderer->CreateGLWindow(64, 48, 0, 60, 0);
        coreSteps = InstalledFrameSteps();
        FrameSteps steps = coreSteps;
        steps.dispatchEvents = [] {
            platform::Event event;
            while (Renderer && Renderer->PumpMessages(event))
                if (event.type == platform::EventType::CloseRequest) WriteFile(FlagFile(), "seen");
        };
        InstallFrameSteps(steps);
        if (opened) windowId = FindWindow(getpid(), 10);
    }
    ~PumpedWindow() {
        InstallFrameSteps(coreSteps);
        renderer.reset();
        Renderer = nullptr;
    }
    bool opened = false;
    std::string windowId;

private:
    static std::string& FlagFile() {
        static std::string file;
        return file;
    }
    std::unique_ptr<OpenGLDurudozi> renderer;
    FrameSteps coreSteps;
};

}  // namespace kestrel::test
