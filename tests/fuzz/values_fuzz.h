// One fuzz input through the text conversions game data flows through (TextToNumber,
// NumberToText, FormatNumber, ReplaceText, SplitText), each checked against a plain
// reference or its stated bounds. Shared by the libFuzzer target and by the corpus replay test.
//
// An input is four texts separated by NUL bytes (a text, a search text, a replacement and a
// delimiter set), then number bytes: a width byte, a decimals byte and up to 8 doubles of 8 bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "values/arrays.h"
#include "values/conversion.h"
#include "values/strings.h"

namespace kestrel::fuzz {

constexpr int kFieldCount = 4;
constexpr size_t kMaxNumbers = 8;  // more only slow each input down
constexpr size_t kMaxFormatted = 511;
constexpr size_t kMaxNumberText = 31;
constexpr double kRoundsPastLargest = 1.7976931345e308;  // 10 digits give 1.797693135e+308
// Bytes a reference replacement may shuffle before it is left out as too slow for fuzzing.
constexpr size_t kReferenceReplaceBudget = size_t(1) << 20;

struct TextInput {
    std::string field[kFieldCount];  // text, search text, replacement, delimiters
    int width = 0;
    int decimals = 0;
    std::vector<double> numbers;
};

inline TextInput SplitTextInput(const uint8_t* data, size_t size) {
    TextInput input;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::string& field : input.field) {
        size_t nul = rest.find('\0');
        field = std::string(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    if (rest.size() >= 2) {
        input.width = static_cast<int8_t>(rest[0]);
        input.decimals = static_cast<uint8_t>(rest[1]);
        rest.remove_prefix(2);
    }
    while (rest.size() >= sizeof(double) && input.numbers.size() < kMaxNumbers) {
        double x;
        std::memcpy(&x, rest.data(), sizeof x);
        input.numbers.push_back(x);
        rest.remove_prefix(sizeof x);
    }
    return input;
}

inline bool SameNumber(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The longest leading decimal number after white space, read by the C library.
inline double ReferenceNumber(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    int digits = 0;
    for (; IsDigit(*p); ++p) ++digits;
    if (*p == '.')
        for (++p; IsDigit(*p); ++p) ++digits;
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

inline bool TextToNumberHolds(const std::string& text) {
    return SameNumber(TextToNumber(text.c_str()), ReferenceNumber(text));
}

// The %.10g text of the C library, and for a finite number its value read back within half a
// unit of the tenth significant digit (and the rounding of that reading). Within that half
// unit of the largest double the text names a number beyond it, which reads as infinite.
inline bool NumberToTextHolds(double x) {
    ValueString text = NumberToText(x);
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.10g", x);
    if (text.Length() > kMaxNumberText || std::strcmp(text.CStr(), printed) != 0) return false;
    if (NumberTextLength(x) != text.Length()) return false;
    if (!std::isfinite(x)) return true;
    double back = TextToNumber(text);
    if (!SameNumber(back, std::strtod(printed, nullptr))) return false;
    if (std::isinf(back)) return std::signbit(back) == std::signbit(x) && std::fabs(x) >= kRoundsPastLargest;
    double slack = 5e-10 * std::fabs(x) + 2 * (std::nextafter(std::fabs(x), INFINITY) - std::fabs(x));
    return std::fabs(back - x) <= slack;
}

// The C library's "%<width>.<decimals>f" where the command takes the numbers as they are, cut
// to 511 characters; for a finite value that fits, the text reads back as the value rounded.
inline bool FormatNumberHolds(double width, double decimals, double x) {
    ValueString text = FormatNumber(width, decimals, x);
    if (text.Length() > kMaxFormatted) return false;
    double w = std::trunc(width), d = std::trunc(decimals);
    if (!(std::fabs(w) <= kMaxFormatted && d >= 0 && d <= kMaxFormatted)) return true;
    int size = std::snprintf(nullptr, 0, "%*.*f", int(w), int(d), x);
    std::string expected(size_t(size) + 1, '\0');
    std::snprintf(&expected[0], expected.size(), "%*.*f", int(w), int(d), x);
    expected.resize(std::min(size_t(size), kMaxFormatted));
    if (expected != text.CStr()) return false;
    if (!std::isfinite(x) || size_t(size) >= kMaxFormatted) return true;
    double back = TextToNumber(text);
    double slack = 0.5 * std::pow(10.0, -d) + 2 * (std::nextafter(std::fabs(x), INFINITY) - std::fabs(x));
    return std::fabs(back - x) <= slack;
}

// Replacement as the command is defined, one occurrence at a time: after a replacement that
// changes the length the search goes on findLen - 1 bytes before the end of the replacement.
inline std::string ReferenceReplace(std::string text, const std::string& find, const std::string& with) {
    if (find.empty()) return text;
    size_t pos = 0;
    for (;;) {
        size_t at = text.find(find, pos);
        if (at == std::string::npos) return text;
        if (find.size() == with.size()) {
            text.replace(at, with.size(), with);
            pos = at + with.size();
        } else {
            text = text.substr(0, at) + with + text.substr(at + find.size());
            int64_t next = int64_t(at) + int64_t(with.size()) - int64_t(find.size()) + 1;
            pos = next > 0 ? size_t(next) : 0;
        }
    }
}

inline bool ReplaceTextHolds(const std::string& text, const std::string& find, const std::string& with) {
    ValueString source(text.c_str());
    ValueString result = ReplaceText(source, ValueString(find.c_str()), ValueString(with.c_str()));
    if (source.CStr() != text) return false;
    // Every replacement takes at least one byte of the text.
    if (result.Length() > text.size() * (1 + with.size())) return false;
    size_t work = text.size() * text.size() * (1 + with.size());
    return work > kReferenceReplaceBudget || ReferenceReplace(text, find, with) == result.CStr();
}

inline std::vector<std::string> ReferenceTokens(const std::string& text, const std::string& delimiters) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : text) {
        if (delimiters.find(c) == std::string::npos) {
            token += c;
        } else if (!token.empty()) {
            tokens.push_back(token);
            token.clear();
        }
    }
    if (!token.empty()) tokens.push_back(token);
    return tokens;
}

inline bool ArrayHolds(TextArray& array, double count, const std::vector<std::string>& tokens) {
    if (count != double(tokens.size()) || ArrayDimension(array, 0) != count) return false;
    for (size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k] != array.At(int(k)).CStr()) return false;
    return true;
}

// Split into a fresh array, again into the same array with other delimiters, and with the
// text itself an element of the array being filled.
inline bool SplitTextHolds(const std::string& text, const std::string& delimiters) {
    ValueString source(text.c_str());
    ValueString set(delimiters.c_str());
    TextArray array;
    if (!ArrayHolds(array, SplitText(source, array, set), ReferenceTokens(text, delimiters)))
        return false;
    if (!ArrayHolds(array, SplitText(source, array, ValueString(" ")), ReferenceTokens(text, " ")))
        return false;
    if (source.CStr() != text) return false;
    DimTextArray(array, 1);
    array.At(0) = source;
    return ArrayHolds(array, SplitText(array.At(0), array, set), ReferenceTokens(text, delimiters));
}

inline bool TextInputHolds(const uint8_t* data, size_t size) {
    TextInput input = SplitTextInput(data, size);
    const std::string& text = input.field[0];
    if (!TextToNumberHolds(text) || !NumberToTextHolds(TextToNumber(text.c_str()))) return false;
    if (!ReplaceTextHolds(text, input.field[1], input.field[2])) return false;
    if (!SplitTextHolds(text, input.field[3])) return false;
    for (double x : input.numbers)
        if (!NumberToTextHolds(x) || !FormatNumberHolds(input.width, input.decimals, x) ||
            !FormatNumberHolds(x, x, x))
            return false;
    return true;
}

}  // namespace kestrel::fuzz
