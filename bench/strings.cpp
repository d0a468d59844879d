// Text value benchmark: append-heavy work through ValueString against the same work with
// std::string in the same run. Each case runs seven times per side, taking turns; the fastest run of each side counts.
// The last line gives the geometric mean of the per-case ratios.
//
// Cases: building lines from one-character raw texts; building lines from short text values;
// building lines from character codes (CharText temporaries); concatenating temporaries in a
// loop (text + number + text); reassigning and appending numbers.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kestrel.h"

using kestrel::ValueString;

namespace {

volatile size_t Sink = 0;

// Fastest of seven runs for each side, the two sides taking turns so that both see the same
// machine load.
void BestMs(size_t (*ours)(), size_t (*reference)(), double& oursMs, double& referenceMs) {
    oursMs = referenceMs = 1e300;
    for (int run = 0; run < 7; ++run) {
        for (int side = 0; side < 2; ++side) {
            auto start = std::chrono::steady_clock::now();
            Sink = Sink + (side == 0 ? ours() : reference());
            std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            double& best = side == 0 ? oursMs : referenceMs;
            if (took.count() < best) best = took.count();
        }
    }
}

const char* const Letters[26] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                 "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
const char* const Words[8] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy dog"};

constexpr int Lines = 400;
constexpr int LineChars = 2000;

size_t OursChars() {
    size_t total = 0;
    for (int l = 0; l < Lines; ++l) {
        ValueString line;
        for (int i = 0; i < LineChars; ++i) line += Letters[(i + l) % 26];
        total += line.Length();
    }
    return total;
}

size_t StdChars() {
    size_t total = 0;
    for (int l = 0; l < Lines; ++l) {
        std::string line;
        for (int i = 0; i < LineChars; ++i) line += Letters[(i + l) % 26];
        total += line.size();
    }
    return total;
}

size_t OursPieces() {
    std::vector<ValueString> words(Words, Words + 8);
    ValueString space(" ");
    size_t total = 0;
    for (int l = 0; l < Lines; ++l) {
        ValueString line;
        for (int i = 0; i < 400; ++i) {
            line += words[(i + l) & 7];
            line += space;
        }
        total += line.Length();
    }
    return total;
}

size_t StdPieces() {
    std::vector<std::string> words(Words, Words + 8);
    std::string space(" ");
    size_t total = 0;
    for (int l = 0; l < Lines; ++l) {
        std::string line;
        for (int i = 0; i < 400; ++i) {
            line += words[(i + l) & 7];
            line += space;
        }
        total += line.size();
    }
    return total;
}

size_t OursCodes() {
    size_t total = 0;
    for (int l = 0; l < Lines / 4; ++l) {
        ValueString line;
        for (int i = 0; i < LineChars; ++i) line += kestrel::CharText(65 + (i + l) % 26);
        total += line.Length();
    }
    return total;
}

size_t StdCodes() {
    size_t total = 0;
    for (int l = 0; l < Lines / 4; ++l) {
        std::string line;
        for (int i = 0; i < LineChars; ++i) line += std::string(1, static_cast<char>(65 + (i + l) % 26));
        total += line.size();
    }
    return total;
}

size_t OursTemporaries() {
    ValueString name("player"), out;
    size_t total = 0;
    for (int i = 0; i < 200000; ++i) {
        out = "name=" + name + ", score=" + i + ";";
        total += out.Length();
    }
    return total;
}

size_t StdTemporaries() {
    std::string name("player"), out;
    size_t total = 0;
    for (int i = 0; i < 200000; ++i) {
        out = "name=" + name + ", score=" + std::to_string(i) + ";";
        total += out.size();
    }
    return total;
}

// The reference formats numbers the same way (%.10g), so both sides print identical texts.
std::string StdNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

size_t OursNumbers() {
    ValueString line;
    size_t total = 0;
    for (int i = 0; i < 100000; ++i) {
        line = "t=";
        line += i * 0.25;
        line += " n=";
        line += i;
        total += line.Length();
    }
    return total;
}

size_t StdNumbers() {
    std::string line;
    size_t total = 0;
    for (int i = 0; i < 100000; ++i) {
        line = "t=";
        line += StdNumber(i * 0.25);
        line += " n=";
        line += std::to_string(i);
        total += line.size();
    }
    return total;
}

struct Case {
    const char* name;
    size_t (*ours)();
    size_t (*reference)();
};

}  // namespace

int main() {
    const Case cases[] = {
        {"chars", OursChars, StdChars},
        {"pieces", OursPieces, StdPieces},
        {"char codes", OursCodes, StdCodes},
        {"temporaries", OursTemporaries, StdTemporaries},
        {"numbers", OursNumbers, StdNumbers},
    };
    double logSum = 0;
    int count = 0;
    for (const Case& c : cases) {
        if (c.ours() != c.reference()) {
            std::printf("%s: results differ\n", c.name);
            return 1;
        }
        double ours, reference;
        BestMs(c.ours, c.reference, ours, reference);
        double ratio = ours / reference;
        std::printf("%-12s ours %8.3f ms  std %8.3f ms  ratio %.3f\n", c.name, ours, reference, ratio);
        logSum += std::log(ratio);
        ++count;
    }
    std::printf("strings: ours/std = %.3f\n", std::exp(logSum / count));
    return 0;
}
