// Freed memory between frames: kept for reuse, and what lies free goes back to the system once
// a minute at a frame's end, measured by the process's resident memory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/frame.h"
#include "gfx2d/draw_fixture.h"
#include "platform/system.h"

namespace kestrel::test {
namespace {

constexpr size_t kBlock = 8 << 10;  // below every size the allocator maps on its own
constexpr size_t kFreed = 32 << 20;
constexpr size_t kMostOfIt = 24 << 20;
constexpr double kMinute = 60000;

size_t ResidentBytes() {
    size_t pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return resident * size_t(sysconf(_SC_PAGESIZE));
}

// Touches kFreed bytes of small blocks and frees them again; a block kept after them holds them
// away from the heap's top, so only a give-back in the middle of the heap can return them.
// Answers the kept block.
void* TouchAndFreeBelowAKeptBlock() {
    std::vector<void*> blocks(kFreed / kBlock);
    for (void*& b : blocks) std::memset(b = std::malloc(kBlock), 1, kBlock);
    void* kept = std::malloc(kBlock);
    for (void* b : blocks) std::free(b);
    return kept;
}

using FreedMemory = DrawWindow;

TEST_F(FreedMemory, GoesBackToTheSystemOnceAMinuteAtAFramesEnd) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
    platform::KeepFreedMemoryForReuse();
    const struct {
        const char* when;
        double sinceLastGiveBack;
        bool givenBack;
    } cases[] = {
        {"a minute after the last", kMinute + 1, true},
        {"within the minute", kMinute / 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        PresentFrame();
        void* kept = TouchAndFreeBelowAKeptBlock();
        Core().memoryGivenBackMs = RuntimeClockMs() - c.sinceLastGiveBack;
        size_t before = ResidentBytes();
        PresentFrame();
        size_t after = ResidentBytes();
        std::free(kept);
        if (c.givenBack) EXPECT_GE(before, after + kMostOfIt) << before << " -> " << after;
        else EXPECT_LT(before, after + kMostOfIt / 4) << before << " -> " << after;
    }
}

}  // namespace
}  // namespace kestrel::test
