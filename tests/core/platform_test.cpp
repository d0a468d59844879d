// Platform services whose inputs come from outside the program: huge battery counters.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "platform/sysinfo.h"
#include "platform/system.h"
#include "support/process.h"

namespace kestrel {
namespace {

TEST(PlatformBattery, HugeEnergyCountersGiveTheirShare) {
    test::TempDir dir;
    test::RunCommand("mkdir -p '" + dir.File("BAT0") + "'");
    test::WriteFile(dir.File("BAT0/type"), "Battery\n");
    test::WriteFile(dir.File("BAT0/energy_now"), "500000000000000000\n");
    test::WriteFile(dir.File("BAT0/energy_full"), "999999999999999999\n");
    EXPECT_EQ(platform::BatteryPercentIn(dir.path().c_str()), 50);
}

// A large block freed at the top of the heap stays with the process, ready for the next one.
TEST(PlatformMemory, FreedBlocksStayForReuse) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
    platform::KeepFreedMemoryForReuse();
    constexpr size_t kBlock = size_t(16) << 20;
    size_t mappedBefore = mallinfo2().hblkhd;  // blocks others mapped earlier in this process
    void* block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    size_t mapped = mallinfo2().hblkhd - mappedBefore;
    std::free(block);
    EXPECT_EQ(mapped, 0u) << "a 16 MiB block came from its own mapping, not the heap";
    EXPECT_GE(mallinfo2().fordblks, kBlock) << "the freed block was handed back to the system";
}

}  // namespace
}  // namespace kestrel
