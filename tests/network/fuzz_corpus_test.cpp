// Replays the committed fuzz corpora of the network's message and search formats, so that
// builds without clang check every input that once found a fault.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/net_fuzz.h"
#include "support/process.h"

namespace kestrel::test {
namespace {

TEST(NetworkFuzzCorpus, EveryInputKeepsTheInvariants) {
    struct Corpus {
        const char* folder;
        bool (*holds)(const uint8_t*, size_t);
    };
    for (Corpus corpus : {Corpus{"message", fuzz::MessageInputHolds}, Corpus{"discovery", fuzz::ReplyInputHolds}}) {
        std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus" / corpus.folder;
        size_t inputs = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::string bytes = ReadFile(entry.path().string());
            EXPECT_TRUE(corpus.holds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << entry.path();
            ++inputs;
        }
        EXPECT_GT(inputs, 0u) << corpus.folder;
    }
}

}  // namespace
}  // namespace kestrel::test
