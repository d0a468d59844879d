// A quick tap (pressed and released between two polls) reads as down until the game has had a
// frame to see it, however slow that frame is; in a wait, where no frames pass, a short time.
#include <gtest/gtest.h>

#include "core/input_c.h"
#include "core/runtime_c.h"
#include "platform/clock.h"

namespace kestrel {
namespace {

void Tap(int code) {
    platform::Event event;
    event.scanCode = code;
    event.type = platform::EventType::KeyDown;
    InputHandleEvent(event);
    event.type = platform::EventType::KeyUp;
    InputHandleEvent(event);
}

TEST(KeyLatch, ATapLastsUntilTheNextFrameEvenWhenTheFrameIsSlow) {
    OpenGLDurudozi renderer;  // no window: only its frame clock is used
    Renderer = &renderer;
    Input = new InputState();
    Core().frameNow = 1000;
    renderer.nextFrameTime = 1016;
    Tap(30);
    PollKeyboard();  // the frame's own poll
    EXPECT_TRUE(KeyDown(30));
    renderer.nextFrameTime = 1032;  // the swap moved the grid on
    platform::SleepFor(250);        // a slow frame
    PollKeyboard();                 // the game looks at its keys
    EXPECT_TRUE(KeyDown(30));
    Core().frameNow = 1300;  // the next frame
    PollKeyboard();
    EXPECT_FALSE(KeyDown(30));

    // In a wait no frame passes: a short time ends the tap.
    Tap(48);
    PollKeyboard();
    EXPECT_TRUE(KeyDown(48));
    platform::SleepFor(250);
    PollKeyboard();
    EXPECT_FALSE(KeyDown(48));
    delete Input;
    Input = nullptr;
    Renderer = nullptr;
}

}  // namespace
}  // namespace kestrel
