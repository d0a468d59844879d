// Replays the committed fuzz corpus of the text conversions, so that builds without clang
// check every input that once found a fault.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/values_fuzz.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

TEST(TextFuzzCorpus, EveryInputMatchesTheReferences) {
    std::filesystem::path corpus = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus/text";
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::string bytes = ReadFile(entry.path().string());
        EXPECT_TRUE(fuzz::TextInputHolds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
            << entry.path();
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

}  // namespace
}  // namespace kestrel::test
