// The platform information query: key matching and write-back, the time text on fixed clocks,
// the machine id transformation, battery trees, and OpenGL function answers on a real context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "render/renderer_c.h"
#include "platform/sysinfo.h"
#include "render/gl_registry_c.h"
#include "support/process.h"
#include "system/platform_info.h"
#include "system/platform_info_c.h"

namespace kestrel {
namespace {

// Turns the key into a ValueString and returns the answer's text. Any change GetPlatformInfo makes
// to the key stays in this local copy, so callers see only the answer.
std::string Ask(const std::string& key) {
    ValueString k(key.c_str());
    return GetPlatformInfo(k).CStr();
}

// One key to ask, the answer expected and the text the key must hold after the call, since
// GetPlatformInfo rewrites its argument in place.
struct KeyCase {
    const char* key;
    const char* answer;    // null: not checked here
    const char* keyAfter;  // the caller's key afterwards
};

// Only ASCII letters are upper-cased in the caller's key, which then must match a known key whole.
// " " and "DEVICE " answer NO_DATA. "GLEXT" without its colon is no GL query. An empty key gives
// the platform name while "linux" does not.
TEST(PlatformInfo, KeysAreMatchedInUpperCaseAndWrittenBack) {
    const KeyCase cases[] = {
        {"", "LINUX", ""},
        {"device", "DESKTOP", "DEVICE"},
        {"DeViCe", "DESKTOP", "DEVICE"},
        {" ", "NO_DATA", " "},                     // only the empty key names the platform
        {"DEVICE ", "NO_DATA", "DEVICE "},         // whole-text match
        {"TIM", "NO_DATA", "TIM"},
        {"TIMES", "NO_DATA", "TIMES"},
        {"GLEXT", "NO_DATA", "GLEXT"},             // the prefix needs its colon
        {"linux", "NO_DATA", "LINUX"},
        {"\xE9t\xE9", "NO_DATA", "\xE9T\xE9"},     // bytes above 127 stay as they are
        {"glext:glMadeUp", "0", "GLEXT:GLMADEUP"},
        {"Time", nullptr, "TIME"},
        {"battery", nullptr, "BATTERY"},
        {"id", nullptr, "ID"},
    };
    for (const KeyCase& c : cases) {
        ValueString key(c.key);
        ValueString answer = GetPlatformInfo(key);
        // Time, battery and id answers depend on the machine and clock, so only their key
        // write-back is checked.
        if (c.answer) EXPECT_STREQ(answer.CStr(), c.answer) << "key '" << c.key << "'";
        EXPECT_STREQ(key.CStr(), c.keyAfter) << "key '" << c.key << "'";
    }
}

TEST(PlatformInfo, TimeKeyInAnyCaseGivesTheLocalTimeText) {
    // Year and date fields have no padding. Hour, minute and second are two wide with a leading
    // blank. Seconds run up to 60 to allow a leap second.
    const std::regex format(R"(\d{4}-(1[0-2]|[1-9])-(3[01]|[12]\d|[1-9]) [ 12]\d:[ 1-5]\d:[ 1-6]\d)");
    // The three spellings are asked one after another, so a second may tick between them. A run
    // counts only when all three texts agree, with up to three tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string a = Ask("time"), b = Ask("Time"), c = Ask("TIME");
        // Only the last text is checked against the format. The other two must equal it for the
        // attempt to pass.
        EXPECT_TRUE(std::regex_match(c, format)) << c;
        if (a == b && b == c) return;  // else a second ended between the calls
    }
    ADD_FAILURE() << "the time text differed between key spellings three times";
}

struct TimeCase {
    platform::CalendarTime time;
    const char* text;
};

// CalendarTimeText pads each clock field to two places with a blank and leaves the date bare.
// {2026, 1, 1, 7, 4, 9} thus gives "2026-1-1  7: 4: 9", with two blanks before the hour. A
// five-digit year is kept whole.
TEST(PlatformInfo, TimeTextPadsClockFieldsWithBlanksAndNotTheDate) {
    const TimeCase cases[] = {
        {{2026, 12, 6, 20, 53, 5}, "2026-12-6 20:53: 5"},
        {{2026, 1, 1, 7, 4, 9}, "2026-1-1  7: 4: 9"},
        {{2000, 10, 31, 0, 0, 0}, "2000-10-31  0: 0: 0"},
        {{1999, 2, 28, 23, 59, 60}, "1999-2-28 23:59:60"},  // leap second
        {{10000, 1, 1, 10, 10, 10}, "10000-1-1 10:10:10"},
    };
    for (const TimeCase& c : cases) EXPECT_STREQ(CalendarTimeText(c.time).CStr(), c.text);
}

// The time text from the real clock: the helper program runs with the faketime library
// preloaded. Not through the faketime wrapper: it names a semaphore after its process id, and
// one left behind by a killed run makes a later wrapper with the same id fail.
TEST(PlatformInfo, TimeKeyReadsTheWallClock) {
    const std::string library = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
    // The test is skipped wherever the library is not at exactly this path.
    if (!test::FileExists(library)) GTEST_SKIP() << "faketime is not installed";
    const struct {
        const char* clock;
        const char* text;
    } cases[] = {
        {"2026-12-06 20:53:05", "2026-12-6 20:53: 5\n"},
        {"2026-01-01 07:04:09", "2026-1-1  7: 4: 9\n"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // FAKETIME fixes the wall clock, TZ=UTC makes local time equal that clock, and the
        // monotonic clock is left real. The ASan option stops it from rejecting a preloaded
        // library placed ahead of its runtime. The helper prints each answer with a newline, hence
        // the "\n" in the expected texts.
        test::ChildProcess child({PRINT_PLATFORM_INFO_PATH, "TIME"},
                                 {"LD_PRELOAD=" + library, std::string("FAKETIME=") + c.clock, "TZ=UTC",
                                  "FAKETIME_DONT_FAKE_MONOTONIC=1",
                                  "ASAN_OPTIONS=verify_asan_link_order=0"},  // the library comes first
                                 dir.File("out"));
        // A nonzero code, a timeout (-1) or a signal (-2) fails the case and shows what the helper
        // printed.
        ASSERT_EQ(child.WaitExit(20), 0) << child.Output();
        EXPECT_EQ(child.Output(), c.text);
    }
}

// MachineIdText XORs the serial with 0x5A1C3E77 and writes the four bytes in hex, lowest first.
// For example, 0xFFFFFFFF ^ 0x5A1C3E77 = 0xA5E3C188, which is written "88C1E3A5". The first case
// undoes the mask to show the byte order: it yields 0x12345678, written "78563412".
TEST(PlatformInfo, MachineIdMasksTheSerialAndWritesLowByteFirst) {
    const struct {
        uint32_t serial;
        const char* text;
    } cases[] = {
        {0x12345678u ^ 0x5A1C3E77u, "78563412"},
        {0x5A1C3E77u, "00000000"},
        {0x00FA17EDu, "9A29E65A"},  // the start value: a machine without a serial
        {0xFFFFFFFFu, "88C1E3A5"},
    };
    for (const auto& c : cases) EXPECT_STREQ(MachineIdText(c.serial).CStr(), c.text);
}

TEST(PlatformInfo, MachineIdIsStableAndComesFromTheMachineSerial) {
    // 0xFA17ED is the start value kept when MachineSerial finds no serial, so the expected text
    // holds on any machine.
    uint32_t serial = 0xFA17ED;
    platform::MachineSerial(&serial);
    std::string id = Ask("ID");
    EXPECT_EQ(id, MachineIdText(serial).CStr());
    EXPECT_EQ(Ask("id"), id);
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{8}"))) << id;
}

// MachineSerialFromIdFile reads exactly 32 hex digits in either case, with or without a trailing
// newline. It XORs them as four 32-bit words, so the first case gives 1^2^4^8 = 0xF. On any
// rejection, including an absent file, it returns false and the 0x1234 sentinel must survive
// untouched.
TEST(PlatformInfo, MachineSerialFoldsTheMachineIdFile) {
    test::TempDir dir;
    const struct {
        const char* content;
        bool ok;
        uint32_t serial;
    } cases[] = {
        {"00000001000000020000000400000008\n", true, 0xF},
        {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", true,
         0x3d1219c7u ^ 0xc4c5404au ^ 0xaa1f6d2au ^ 0x48adfda4u},
        {"3D1219C7C4C5404AAA1F6D2A48ADFDA4", true,
         0x3d1219c7u ^ 0xc4c5404au ^ 0xaa1f6d2au ^ 0x48adfda4u},
        {"", false, 0},
        {"uninitialized\n", false, 0},
        {"3d1219c7c4c5404aaa1f6d2a48adfda\n", false, 0},    // 31 digits
        {"3d1219c7c4c5404aaa1f6d2a48adfda4a\n", false, 0},  // 33 digits
        {"3d1219c7-c4c5-404a-aa1f-6d2a48adfd\n", false, 0},
    };
    for (const auto& c : cases) {
        test::WriteFile(dir.File("machine-id"), c.content);
        uint32_t serial = 0x1234;
        EXPECT_EQ(platform::MachineSerialFromIdFile(dir.File("machine-id").c_str(), &serial), c.ok)
            << c.content;
        EXPECT_EQ(serial, c.ok ? c.serial : 0x1234u) << c.content;
    }
    uint32_t serial = 0x1234;
    EXPECT_FALSE(platform::MachineSerialFromIdFile(dir.File("absent").c_str(), &serial));
    EXPECT_EQ(serial, 0x1234u);
}

// A power-supply tree: supplies by name, each with files and contents.
using SupplyFiles = std::vector<std::pair<std::string, std::string>>;

// Builds a throwaway power-supply tree, one folder per supply holding its files, and returns
// BatteryPercentIn's reading of it. The folder is made by a shell line in single quotes, so supply
// names must not contain a quote.
int BatteryOf(const std::vector<std::pair<std::string, SupplyFiles>>& supplies) {
    test::TempDir dir;
    for (const auto& [name, files] : supplies) {
        test::RunCommand("mkdir -p '" + dir.File(name) + "'");
        for (const auto& [file, content] : files) test::WriteFile(dir.File(name + "/" + file), content);
    }
    return platform::BatteryPercentIn(dir.path().c_str());
}

TEST(PlatformInfo, BatteryChargeFromThePowerSupplyTree) {
    const SupplyFiles ac = {{"type", "Mains\n"}, {"online", "1\n"}};
    // 255 stands for "no battery reading": no supplies at all, or only mains.
    EXPECT_EQ(BatteryOf({}), 255);
    EXPECT_EQ(BatteryOf({{"AC", ac}}), 255);
    EXPECT_EQ(BatteryOf({{"AC", ac}, {"BAT0", {{"type", "Battery\n"}, {"capacity", "87\n"}}}}), 87);
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"capacity", "0\n"}}}}), 0);
    // A capacity above 100 is clamped to 100. A negative or non-numeric capacity, or present set
    // to 0, gives 255 instead.
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"capacity", "140\n"}}}}), 100);
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"capacity", "-5\n"}}}}), 255);
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"capacity", "lots\n"}}}}), 255);
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"present", "0\n"}, {"capacity", "50\n"}}}}),
              255);
    // Without a capacity file the charge comes from energy or charge counters.
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"energy_now", "12500000\n"},
                                   {"energy_full", "50000000\n"}}}}), 25);
    // energy_now / energy_full gives the percent, as in 12500000 / 50000000 = 25. A full counter
    // of 0 gives 255 rather than a division.
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"charge_now", "3000\n"},
                                   {"charge_full", "0\n"}}}}), 255);
    // A mouse's battery is not the machine's; two machine batteries are averaged.
    EXPECT_EQ(BatteryOf({{"hid-mouse", {{"type", "Battery\n"}, {"scope", "Device\n"},
                                        {"capacity", "5\n"}}},
                         {"BAT0", {{"type", "Battery\n"}, {"capacity", "40\n"}}}}), 40);
    // Supplies with scope "Device" are left out. Machine batteries are averaged with rounding: (40
    // + 61) / 2 = 50.5 reads as 51.
    EXPECT_EQ(BatteryOf({{"BAT0", {{"type", "Battery\n"}, {"capacity", "40\n"}}},
                         {"BAT1", {{"type", "Battery\n"}, {"capacity", "61\n"}}}}), 51);
    EXPECT_EQ(platform::BatteryPercentIn("/nonexistent/power_supply"), 255);
}

// The BATTERY key answers BatteryPercent's number as decimal text, so it is 0 to 100 or 255, with
// no leading zeros.
TEST(PlatformInfo, BatteryKeyAnswersAPercentOr255) {
    std::string answer = Ask("BATTERY");
    ASSERT_TRUE(std::regex_match(answer, std::regex("0|[1-9]\\d?|100|255"))) << answer;
    EXPECT_EQ(answer, std::to_string(platform::BatteryPercent()));
}

struct ProvidedCase {
    const char* name;
    int version;
    bool core;
    const char* extensions;
    bool provided;
};

// Versions are written major*10+minor, so 13 is 1.3. A function counts as provided by its version
// (legacy functions only outside the core profile) or by an extension named whole within the
// space-bracketed list. A longer extension name that merely starts the same does not count. An EXT
// name needs its own extension, not the ARB one.
TEST(GlFunctionTable, FunctionsAreProvidedByVersionProfileOrExtension) {
    const ProvidedCase cases[] = {
        {"glBegin", 11, false, " ", true},
        {"glBegin", 45, false, " ", true},
        {"glBegin", 45, true, " ", false},            // gone from the core profile
        {"glActiveTexture", 12, false, " ", false},
        {"glActiveTexture", 13, false, " ", true},
        {"glBindFramebuffer", 21, false, " ", false},
        {"glBindFramebuffer", 21, false, " GL_ARB_framebuffer_object ", true},
        {"glBindFramebuffer", 21, false, " GL_ARB_framebuffer_object_extra ", false},
        {"glBindFramebuffer", 30, false, " ", true},
        {"glBindFramebufferEXT", 45, false, " GL_ARB_framebuffer_object ", false},
        {"glBindFramebufferEXT", 11, false, " GL_ARB_x GL_EXT_framebuffer_object ", true},
        {"glGetPointerv", 33, true, " ", false},      // back in the core profile with 4.3
        {"glGetPointerv", 43, true, " ", true},
        {"glGetPointerv", 33, true, " GL_KHR_debug ", true},
        {"glSpecializeShader", 45, false, " ", false},
        {"glSpecializeShader", 46, false, " ", true},
        {"glSpecializeShader", 45, false, " GL_ARB_gl_spirv ", false},  // offers the ARB name only
        {"glSpecializeShaderARB", 11, false, " GL_ARB_gl_spirv ", true},
    };
    for (const ProvidedCase& c : cases) {
        const GlFunctionEntry* entry = FindGlFunction(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        // The facts are filled in by hand, so this runs without any GL context.
        GlContextFacts context;
        context.version = c.version;
        context.coreProfile = c.core;
        context.extensions = c.extensions;
        EXPECT_EQ(GlFunctionProvided(*entry, context), c.provided)
            << c.name << " on " << c.version << (c.core ? " core" : "") << c.extensions;
    }
}

// Lookup is exact and case-sensitive. Names with trailing blanks, GLX and WGL names and a null
// pointer all find nothing.
TEST(GlFunctionTable, UnknownNamesAreNotFound) {
    for (const char* name : {"", "glMadeUpFunctionXYZ", "glbegin", "GLBEGIN", "glBegin ",
                             "glXSwapIntervalEXT", "wglSwapIntervalEXT", "gl"})
        EXPECT_EQ(FindGlFunction(name), nullptr) << name;
    EXPECT_EQ(FindGlFunction(nullptr), nullptr);
    // The ends of the table are reachable by the search.
    EXPECT_NE(FindGlFunction("glAccum"), nullptr);
    EXPECT_NE(FindGlFunction("glWriteMaskEXT"), nullptr);
}

TEST(PlatformInfo, GlFunctionsWithoutAContextAnswer0) {
    // With no current context even a real function answers "0".
    EXPECT_EQ(Ask("GLEXT:glActiveTexture"), "0");
    EXPECT_EQ(Ask("GLEXT:glMadeUpFunctionXYZ"), "0");
}

class PlatformInfoGl : public ::testing::Test {
protected:
    // With no display the test skips. TearDown still runs then and deletes a null renderer, which
    // does nothing.
    void SetUp() override {
        if (!test::HaveDisplay()) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        renderer = new OpenGLDurudozi();
        ASSERT_TRUE(renderer->CreateGLWindow(64, 64, 0, 60, 0));
    }
    void TearDown() override { delete renderer; }

    // The error log of window creation goes to this folder and not the shared temp directory.
    test::TempTmpdir dir;
    OpenGLDurudozi* renderer = nullptr;
};

// The function name after "GLEXT:" is looked up in the caller's original case, though the key
// itself is upper-cased. A blank after the colon or a GLX name answers "0".
TEST_F(PlatformInfoGl, AnswersFollowTheContextNotTheDriversStubs) {
    const struct {
        const char* key;
        const char* answer;
    } cases[] = {
        {"GLEXT:glActiveTexture", "1"},
        {"glext:glBindFramebuffer", "1"},         // the prefix in any case
        {"GLEXT:glBindFramebufferEXT", "1"},      // GL_EXT_framebuffer_object
        {"GLEXT:glBegin", "1"},                   // compatibility profile
        {"GLEXT:glMadeUpFunctionXYZ", "0"},
        {"GLEXT:GLACTIVETEXTURE", "0"},           // the name keeps the caller's case
        {"GLEXT:", "0"},
        {"GLEXT: glActiveTexture", "0"},
        {"GLEXT:glXSwapIntervalEXT", "0"},        // not an OpenGL function
    };
    for (const auto& c : cases) EXPECT_EQ(Ask(c.key), c.answer) << c.key;
}

TEST_F(PlatformInfoGl, FunctionsOfMissingVersionsAndExtensionsAnswer0) {
    GlContextFacts context;
    // The real context's version, profile and extensions, as used by the GLEXT answers.
    ASSERT_TRUE(CurrentGlContextFacts(&context));
    EXPECT_GE(context.version, 13);
    // Functions this context lacks although the driver hands out an entry point for them.
    int checked = 0;
    for (const char* name : {"glSpecializeShader", "glBeginPerfQueryINTEL",
                             "glTexturePageCommitmentEXT", "glCreateSyncFromCLeventARB"}) {
        const GlFunctionEntry* entry = FindGlFunction(name);
        ASSERT_NE(entry, nullptr) << name;
        // Functions this context does provide prove nothing here and are skipped. For the rest,
        // the answer must be "0" even where the driver hands out an entry point.
        if (GlFunctionProvided(*entry, context)) continue;
        EXPECT_EQ(Ask(std::string("GLEXT:") + name), "0") << name;
        ++checked;
    }
    // Passes only if at least one of the four names was missing from this context and so actually
    // checked.
    EXPECT_GT(checked, 0) << "this context offers every function tried";
}

}  // namespace
}  // namespace kestrel
