// Replays the committed fuzz corpora through every reader, so that each input that once
// found a fault keeps being checked without clang.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/gfx2d_fuzz.h"
#include "support/process.h"

namespace kestrel {
namespace {

TEST(FuzzCorpus, EveryInputKeepsTheReadersConsistent) {
    int inputs = 0;
    for (const char* kind : {"bmp", "png", "shoebox"}) {
        std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus" / kind;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string bytes = test::ReadFile(entry.path().string());
            auto data = reinterpret_cast<const uint8_t*>(bytes.data());
            EXPECT_TRUE(fuzz::BmpInput(data, bytes.size())) << entry.path();
            EXPECT_TRUE(fuzz::PngInput(data, bytes.size())) << entry.path();
            EXPECT_TRUE(fuzz::ShoeboxInput(data, bytes.size())) << entry.path();
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace kestrel
