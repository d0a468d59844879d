// Joysticks on a virtual device: count and names, axes scaled and limited, the hat as
// directions, JoystickState, rumble, and numbers without a device.
#include <gtest/gtest.h>

#include "core/input.h"
#include "core/input_c.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/window.h"

namespace kestrel {
namespace {

// Records what the virtual pad's rumble callback last received, so tests can count calls and read
// the strengths it was given.
struct Rumble {
    int calls = 0;
    unsigned low = 0, high = 0;
};

class VirtualPad : public ::testing::Test {
protected:
    // The pad is attached before InitInput so the input layer sees it at start-up, and TearDown
    // undoes the two steps in reverse order.
    void SetUp() override {
        platform::VirtualJoystickSpec spec;
        spec.name = "Kestrel Test Pad \xC3\xA4";  // UTF-8 a-umlaut
        // A lambda with no captures converts to a plain function pointer, so its state arrives
        // through spec.user, which points at the fixture's rumble field.
        spec.rumble = [](void* user, unsigned low, unsigned high) {
            auto* r = static_cast<Rumble*>(user);
            ++r->calls;
            r->low = low;
            r->high = high;
        };
        spec.user = &rumble;
        pad = platform::JoystickAttachVirtual(spec);
        ASSERT_GE(pad, 0);
        InitInput(false);
    }
    void TearDown() override {
        ReleaseInput();
        platform::JoystickDetachVirtual(pad);
    }
    int pad = -1;
    Rumble rumble;
};

TEST_F(VirtualPad, CountAndNamesWithEmptyTextOutsideTheRange) {
    ASSERT_EQ(JoystickCount(), 1);
    EXPECT_STREQ(JoystickName(0).CStr(), "Kestrel Test Pad \xE4");
    EXPECT_STREQ(JoystickName(0.9).CStr(), "Kestrel Test Pad \xE4");
    // Index 0.9 still names pad 0, so the index is truncated, while -1, 1 (one past the only pad)
    // and huge values of either sign give empty text.
    for (double n : {-1.0, 1.0, 10.0, 1e300, -1e300})
        EXPECT_EQ(JoystickName(n).Length(), 0u) << n;
}

TEST_F(VirtualPad, AxesAreScaledAndLimited) {
    // Expected values are the raw value over 32767: 16384 gives about 0.50002, inside the 1e-4
    // tolerance, and -32768 would fall just below -1.
    const int values[6] = {32767, -32768, 16384, -16384, 0, 8192};
    for (int a = 0; a < 6; ++a) platform::JoystickSetVirtualAxis(pad, a, values[a]);
    EXPECT_DOUBLE_EQ(JoyX(0), 1);
    EXPECT_DOUBLE_EQ(JoyY(0), -1) << "-32768 is limited to -1";
    EXPECT_NEAR(JoyZ(0), 0.5, 1e-4);
    EXPECT_NEAR(JoyRotX(0), -0.5, 1e-4);
    EXPECT_DOUBLE_EQ(JoyRotY(0), 0);
    EXPECT_NEAR(JoyRotZ(0), 0.25, 1e-4);
}

TEST_F(VirtualPad, HatGivesDirections) {
    const struct {
        int degrees;
        double x, y;
    } cases[] = {
        {-1, 0, 0}, {0, 0, -1}, {9000, 1, 0}, {18000, 0, 1}, {27000, -1, 0},
        {4500, 1, -1}, {13500, 1, 1}, {22500, -1, 1}, {31500, -1, -1},
    };
    for (const auto& c : cases) {
        platform::JoystickSetVirtualHat(pad, 0, c.degrees);
        EXPECT_EQ(JoyHatX(0), c.x) << c.degrees;
        EXPECT_EQ(JoyHatY(0), c.y) << c.degrees;
    }
}

TEST_F(VirtualPad, JoystickStateGivesFullDeflectionsAndRawButtons) {
    // Starting every output at 9 shows that each one is written by the call.
    double x = 9, y = 9, b1 = 9, b2 = 9;
    JoystickState(x, y, b1, b2);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(b1, 0);
    // -30000 on axis 0 reads as a full -1 while 29999 on axis 1 reads as 0, and pressing button
    // index 1 shows in b2 as 128.
    platform::JoystickSetVirtualAxis(pad, 0, -30000);
    platform::JoystickSetVirtualAxis(pad, 1, 29999);
    platform::JoystickSetVirtualButton(pad, 1, true);
    JoystickState(x, y, b1, b2);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 128);
}

TEST_F(VirtualPad, ForceFeedbackRumblesWithTheStrengthLimited) {
    // A strength of 0.5 becomes 0xFFFF/2, 7 is limited to 0xFFFF, and devices 1 and -1 do not
    // exist, so the call count stays at 2.
    JoyForceFeedback(0, 0.5, 90, 200);
    EXPECT_EQ(rumble.calls, 1);
    EXPECT_EQ(rumble.low, 0xFFFFu / 2);
    JoyForceFeedback(0, 7, 0, 200);
    EXPECT_EQ(rumble.high, 0xFFFFu);
    JoyForceFeedback(1, 1, 0, 200);   // no such device: nothing
    JoyForceFeedback(-1, 1, 0, 200);
    EXPECT_EQ(rumble.calls, 2);
}

// The game may never read the pad again: pumping events alone must end the rumble on time.
TEST_F(VirtualPad, TimedRumbleEndsWhileOnlyEventsArePumped) {
    ASSERT_TRUE(platform::WindowOpen({}));
    JoyForceFeedback(0, 1, 0, 50);
    ASSERT_EQ(rumble.calls, 1);
    // The rumble is over once a second callback sets high back to 0, and the loop gives up after
    // 2000 ms.
    for (double start = platform::MonotonicMs(); rumble.high != 0 && platform::MonotonicMs() - start < 2000;) {
        platform::PumpEvents();
        platform::SleepFor(5);
    }
    platform::WindowClose();
    EXPECT_EQ(rumble.calls, 2);
    EXPECT_EQ(rumble.high, 0u);
}

TEST(Joysticks, NumbersWithoutADeviceReadAsZero) {
    InitInput(false);
    int count = static_cast<int>(JoystickCount());
    // The list covers -1, the first index past the last device and NaN.
    for (double n : {-1.0, static_cast<double>(count), 0.0 / 0.0}) {
        EXPECT_EQ(JoyX(n), 0);
        EXPECT_EQ(JoyHatY(n), 0) << "a missing device is not a hat pointing up";
    }
    ReleaseInput();
    EXPECT_EQ(JoystickCount(), 0);
    EXPECT_EQ(JoyY(0), 0);
    double x = 1, y = 1, b1 = 1, b2 = 1;
    JoystickState(x, y, b1, b2);
    EXPECT_EQ(x + y + b1 + b2, 0);
}

}  // namespace
}  // namespace kestrel
