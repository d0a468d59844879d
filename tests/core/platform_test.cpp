// Platform services whose inputs come from outside the program: huge battery counters.
#include <gtest/gtest.h>

#include "platform/sysinfo.h"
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

}  // namespace
}  // namespace kestrel
