// Text values against plain std::string code doing the same work, in one run: splitting the
// clock's time text into fields every frame, and a concatenation-heavy loop that builds lines
// from texts and numbers. Prints the time per operation and the ratios; the last line is
// "values: ours/std = R" over the total time of both parts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "kestrel.h"

namespace {

using Clock = std::chrono::steady_clock;

volatile size_t sink = 0;

template <typename Work>
double NanosecondsPerOp(Work work, int ops) {
    auto start = Clock::now();
    work(ops);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / ops;
}

const char* const kTimeTexts[] = {"2026-12-6 20:53: 5", "2026-1-1  7: 4: 9", "2026-12-31 23:59:59"};
const char* const kWords[] = {"clock", "calendar", "panel", "legend"};

void OursSplit(int ops) {
    kestrel::TextArray fields;
    kestrel::ValueString delimiters("- :");
    kestrel::ValueString texts[3] = {kTimeTexts[0], kTimeTexts[1], kTimeTexts[2]};
    for (int k = 0; k < ops; ++k) {
        double count = kestrel::SplitText(texts[k % 3], fields, delimiters);
        sink = sink + static_cast<size_t>(count) + fields.At(5).Length();
    }
}

void StdSplit(int ops) {
    std::vector<std::string> fields;
    std::string delimiters("- :");
    std::string texts[3] = {kTimeTexts[0], kTimeTexts[1], kTimeTexts[2]};
    for (int k = 0; k < ops; ++k) {
        const std::string& text = texts[k % 3];
        fields.clear();
        size_t at = text.find_first_not_of(delimiters);
        while (at != std::string::npos) {
            size_t end = text.find_first_of(delimiters, at);
            fields.emplace_back(text, at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
        }
        sink = sink + fields.size() + fields.at(5).size();
    }
}

void OursConcat(int ops) {
    kestrel::ValueString words[4] = {kWords[0], kWords[1], kWords[2], kWords[3]};
    for (int k = 0; k < ops; ++k) {
        kestrel::ValueString line("Item ");
        line += k;
        line = line + ": " + words[k & 3] + " / " + words[(k + 1) & 3];
        for (int c = 0; c < 40; ++c) line += ".";
        line += words[(k + 2) & 3];
        sink = sink + line.Length();
    }
}

void StdConcat(int ops) {
    std::string words[4] = {kWords[0], kWords[1], kWords[2], kWords[3]};
    for (int k = 0; k < ops; ++k) {
        std::string line("Item ");
        line += std::to_string(k);
        line = line + ": " + words[k & 3] + " / " + words[(k + 1) & 3];
        for (int c = 0; c < 40; ++c) line += ".";
        line += words[(k + 2) & 3];
        sink = sink + line.size();
    }
}

}  // namespace

int main() {
    // The rounds alternate between the four workloads so that a busy machine slows all of them
    // alike; the best round of each counts.
    const int ops = 100000;
    double oursSplit = 1e300, stdSplit = 1e300, oursConcat = 1e300, stdConcat = 1e300;
    for (int round = 0; round < 15; ++round) {
        oursSplit = std::min(oursSplit, NanosecondsPerOp(OursSplit, ops));
        stdSplit = std::min(stdSplit, NanosecondsPerOp(StdSplit, ops));
        oursConcat = std::min(oursConcat, NanosecondsPerOp(OursConcat, ops));
        stdConcat = std::min(stdConcat, NanosecondsPerOp(StdConcat, ops));
    }
    std::printf("split time text:  ours %7.1f ns  std %7.1f ns  ours/std = %.2f\n", oursSplit,
                stdSplit, oursSplit / stdSplit);
    std::printf("concatenation:    ours %7.1f ns  std %7.1f ns  ours/std = %.2f\n", oursConcat,
                stdConcat, oursConcat / stdConcat);
    std::printf("values: ours/std = %.2f\n", (oursSplit + oursConcat) / (stdSplit + stdConcat));
    return 0;
}
