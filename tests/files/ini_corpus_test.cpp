// Replays the key/value fuzzer's seed corpus, so builds without clang check it too.
#include <gtest/gtest.h>

#include <filesystem>

#include "ini_roundtrip.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

TEST(IniCorpusTest, EverySeedRoundTrips) {
    std::filesystem::path corpus = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/files/fuzz_corpus/ini";
    size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::string bytes = ReadFile(entry.path().string());
        EXPECT_TRUE(IniRoundTripHolds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            << entry.path();
        ++seeds;
    }
    EXPECT_GT(seeds, 0u);
}

}  // namespace
}  // namespace kestrel::test
