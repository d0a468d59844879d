// The main of every test program. Death tests re-run the test program instead of forking it,
// which keeps X11 and GL state out of the children.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
