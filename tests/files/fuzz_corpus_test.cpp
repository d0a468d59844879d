// Replays the committed key/value and line-record fuzz corpora, so that builds without clang
// check every input that once found a fault.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/files_fuzz.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

TEST(FilesFuzzCorpus, EveryInputKeepsItsRoundTrip) {
    for (auto [kind, holds] : {std::pair{"ini", &fuzz::IniInput}, std::pair{"line", &fuzz::LineInput}}) {
        std::filesystem::path corpus = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus" / kind;
        size_t inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
            std::string bytes = ReadFile(entry.path().string());
            EXPECT_TRUE(holds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << entry.path();
            ++inputs;
        }
        EXPECT_GT(inputs, 0u) << kind;
    }
}

}  // namespace
}  // namespace kestrel::test
