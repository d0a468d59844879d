// Substrings, searching, replacing (with its overlap rule) and splitting into text arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kestrel.h"
#include "values/strings_c.h"

namespace kestrel {
namespace {

std::vector<std::string> Elements(TextArray& array) {
    std::vector<std::string> out;
    // Reads size0 elements through At. CStr stops each copy at the first zero byte.
    for (int k = 0; k < array.size0; ++k) out.emplace_back(array.At(k).CStr());
    return out;
}

TEST(MidText, PositionsAndCounts) {
    struct Case { const char* text; double start, count; const char* expected; };
    // Start is zero-based and both numbers are truncated, so (1.7, 2.9) acts as (1, 2) and gives
    // "el". A start at or past the length, or below 0, gives the empty text, as does a count under
    // 1. A huge count stops at the end of the text.
    const Case cases[] = {
        {"hello", 1, 3, "ell"},
        {"hello", 3, 10, "lo"},
        {"hello", 0, 5, "hello"},
        {"hello", 1.7, 2.9, "el"},       // both truncated
        {"hello", 4, 1, "o"},
        {"hello", 5, 1, ""},
        {"hello", -1, 2, ""},
        {"hello", 2, 0, ""},
        {"hello", 2, -1, ""},
        {"hello", 2, 0.5, ""},
        {"hello", 1e300, 1, ""},
        {"hello", 1, 1e300, "ello"},
        {"", 0, 3, ""},
    };
    for (const Case& c : cases) {
        ValueString result = MidText(c.text, c.start, c.count);
        EXPECT_STREQ(result.CStr(), c.expected) << c.text << " " << c.start << " " << c.count;
        EXPECT_EQ(result.Length(), std::strlen(c.expected));
    }
}

TEST(MidText, NotANumberGivesTheEmptyText) {
    EXPECT_STREQ(MidText("hello", std::nan(""), 2).CStr(), "");
    EXPECT_STREQ(MidText("hello", 1, std::nan("")).CStr(), "");
}

TEST(FindText, AllFourPairings) {
    struct Case { const char* haystack; const char* needle; double expected; };
    // Results are zero-based offsets or -1, and matching is case-sensitive. An empty needle
    // matches at 0, even in the empty text.
    const Case cases[] = {
        {"abcabc", "ca", 2}, {"abc", "abcd", -1}, {"", "", 0}, {"abc", "", 0},
        {"", "a", -1}, {"abcabc", "abc", 0}, {"aaab", "aab", 1}, {"ABC", "b", -1},
    };
    for (const Case& c : cases) {
        ValueString h(c.haystack), n(c.needle);
        // Each case is run through all four pairings of ValueString and C string for the haystack
        // and the needle.
        EXPECT_EQ(FindText(h, n), c.expected) << c.haystack << " / " << c.needle;
        EXPECT_EQ(FindText(h, c.needle), c.expected);
        EXPECT_EQ(FindText(c.haystack, n), c.expected);
        EXPECT_EQ(FindText(c.haystack, c.needle), c.expected);
    }
    // A null haystack with an empty needle still gives 0.
    EXPECT_EQ(FindText(static_cast<const char*>(nullptr), ""), 0);
}

TEST(FindText, UsesTheValueLengthNotStaleBytes) {
    ValueString text("abcdef");
    text.TruncateAt(2);  // the buffer still holds "cdef" after the terminator
    // The search must stop at Length: the stale bytes "cd" lie past the terminator.
    EXPECT_EQ(FindText(text, "cd"), -1);
}

TEST(ReplaceText, EveryOccurrenceIncludingOverlapsWithTheReplacement) {
    struct Case { const char* text; const char* find; const char* replacement; const char* expected; };
    const Case cases[] = {
        {"a.b.c", ".", "--", "a--b--c"},
        {"aaa", "a", "b", "bbb"},
        {"abb", "ab", "xya", "xyxya"},     // the replacement's tail and the next byte match again
        {"abbb", "ab", "xa", "xabb"},      // equal lengths: the replacement is not searched again
        {"hello", "zz", "y", "hello"},
        {"hello", "", "y", "hello"},       // empty search text changes nothing
        {"aXbXc", "X", "", "abc"},
        {"aabcbc", "abc", "", ""},         // a shorter replacement can form a match before it
        {"abcX", "abc", "", "X"},          // ... without reading before the text's start
        {"", "a", "b", ""},
        {"aaaa", "aa", "a", "a"},
        {"2026-12-6", "-", "/", "2026/12/6"},
    };
    for (const Case& c : cases) {
        ValueString text(c.text);
        ValueString result = ReplaceText(text, c.find, c.replacement);
        EXPECT_STREQ(result.CStr(), c.expected) << c.text << " / " << c.find << " / " << c.replacement;
        EXPECT_EQ(result.Length(), std::strlen(c.expected));
        // The input ValueString is left unchanged, since the result is a new value.
        EXPECT_STREQ(text.CStr(), c.text) << "the given text is left alone";
    }
}

// The replacement loop written out directly: rebuild the text around every match and search
// again from findLen - 1 bytes before the end of the replacement (never before the start).
std::string ReplaceStepByStep(std::string text, const std::string& find, const std::string& rep) {
    // An empty search text would match everywhere, so it returns the text as it is.
    if (find.empty()) return text;
    size_t pos = 0;
    for (;;) {
        size_t at = text.find(find, pos);
        if (at == std::string::npos) return text;
        text = text.substr(0, at) + rep + text.substr(at + find.size());
        // With equal lengths the search goes on right after the replacement, so the replacement is
        // never searched again.
        if (find.size() == rep.size()) {
            pos = at + rep.size();
        } else {
            // Signed arithmetic keeps a short replacement from wrapping size_t: for "abc" to "" at
            // 0, next is 0 + 0 - 3 + 1 = -2, which is clamped to 0.
            long long next = static_cast<long long>(at + rep.size()) - find.size() + 1;
            pos = next < 0 ? 0 : static_cast<size_t>(next);
        }
    }
}

TEST(ReplaceText, AgreesWithTheStepByStepLoopOnRandomTexts) {
    // A fixed seed makes every failure reproducible. Texts over just "a" and "b" make overlapping
    // matches frequent.
    std::mt19937 random(2026);
    auto randomText = [&](int maxLength) {
        // The length is chosen from 0 to maxLength, then each byte is set to a or b.
        std::string text(random() % (maxLength + 1), 'a');
        for (char& c : text) c = "ab"[random() % 2];
        return text;
    };
    for (int k = 0; k < 20000; ++k) {
        std::string text = randomText(12), find = randomText(4), rep = randomText(5);
        ValueString result = ReplaceText(text.c_str(), find.c_str(), rep.c_str());
        ASSERT_EQ(std::string(result.CStr()), ReplaceStepByStep(text, find, rep))
            << "text " << text << " find " << find << " replacement " << rep;
    }
}

TEST(SplitText, TokensBetweenDelimiterRuns) {
    struct Case { const char* text; const char* delimiters; std::vector<std::string> expected; };
    // Tokens are the stretches between runs of delimiter bytes, so leading, trailing and repeated
    // delimiters make no empty tokens. With no delimiters the whole text is one token. Empty text,
    // or text of delimiters only, gives no tokens and leaves the array with no dimensions.
    const Case cases[] = {
        {"2026-12-6 20:53: 5", "- :", {"2026", "12", "6", "20", "53", "5"}},
        {"2026-1-1  7: 4: 9", "- :", {"2026", "1", "1", "7", "4", "9"}},
        {"a,b,,c", ",", {"a", "b", "c"}},
        {" 7:05: 9", " :", {"7", "05", "9"}},
        {",,,", ",", {}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {",abc,", ",", {"abc"}},
        {"\xE9x\xE9y", "\xE9", {"x", "y"}},  // bytes above 127 are delimiters like any other
    };
    for (const Case& c : cases) {
        TextArray array;
        ValueString text(c.text);
        double count = SplitText(text, array, c.delimiters);
        EXPECT_EQ(count, c.expected.size()) << c.text;
        EXPECT_EQ(Elements(array), c.expected) << c.text;
        EXPECT_EQ(array.dimensions, c.expected.empty() ? 0 : 1);
        EXPECT_STREQ(text.CStr(), c.text);
    }
}

TEST(SplitText, ReusedArrayLosesOldTokens) {
    TextArray array;
    SplitText("a b c d e f g", array, " ");
    EXPECT_EQ(SplitText("x y", array, " "), 2);
    EXPECT_EQ(Elements(array), (std::vector<std::string>{"x", "y"}));
    // Two tokens fit in 64 slots. The five elements left over from the earlier split must be
    // emptied, not kept.
    EXPECT_EQ(array.capacity, 64);
    for (int k = 2; k < array.capacity; ++k) EXPECT_EQ(array.data[k].Length(), 0u) << k;
    EXPECT_EQ(SplitText("", array, " "), 0);
    EXPECT_EQ(array.size0, 0);
}

TEST(SplitText, TextMayBeAnElementOfTheTargetArray) {
    TextArray array;
    // 100 elements use a 128-slot block, but three tokens need only 64. The text that is split
    // lives in that old block, and it must still be read correctly while the array is rebuilt.
    DimTextArray(array, 100);  // splitting gives this block up for one of 64
    array.At(0) = "a b c";
    EXPECT_EQ(SplitText(array.At(0), array, " "), 3);
    EXPECT_EQ(Elements(array), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(array.capacity, 64);
    EXPECT_EQ(SplitText(array.At(1), array, " "), 1);  // the same block is kept this time
    EXPECT_EQ(Elements(array), (std::vector<std::string>{"b"}));
}

TEST(SplitText, ManyTokensGrowTheListAndTheArray) {
    std::string text;
    for (int k = 0; k < 1000; ++k) text += std::to_string(k) + ",";
    TextArray array;
    ASSERT_EQ(SplitText(text.c_str(), array, ","), 1000);
    // 1000 tokens round up to the next multiple of 64, which is 1024. The checks at 511 and 512
    // straddle the first block of the token list.
    EXPECT_EQ(array.capacity, 1024);
    EXPECT_STREQ(array.At(0).CStr(), "0");
    EXPECT_STREQ(array.At(511).CStr(), "511");
    EXPECT_STREQ(array.At(512).CStr(), "512");
    EXPECT_STREQ(array.At(999).CStr(), "999");
}

TEST(TokenList, GrowthRule) {
    TokenList list;
    EXPECT_EQ(list.Capacity(), 0);
    struct Step { int count; int capacity; };
    // Capacities expected by the table: 0 before any Add, 512 from the first token up to 512
    // tokens, 640 from 513 to 639 tokens, and 768 at 640 tokens.
    const Step steps[] = {{1, 512}, {511, 512}, {512, 512}, {513, 640}, {639, 640}, {640, 768}};
    for (const Step& step : steps) {
        while (list.Count() < step.count) list.Add(list.Count(), 1);
        EXPECT_EQ(list.Capacity(), step.capacity) << step.count;
    }
    // Each token was added with its own index as its start, so this shows that growing the list
    // kept every earlier entry.
    for (int k = 0; k < list.Count(); ++k) ASSERT_EQ(list[k].start, static_cast<uint32_t>(k));
}

}  // namespace
}  // namespace kestrel
